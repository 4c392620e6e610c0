// The fixed texts of the main window's own windows (安装记录, 查看股票,
// 检查源文件): their common buttons, the clipboard's refusal and the
// save-as dialog for CSV. Each window's own texts follow below, one block
// per window.
#pragma once

namespace velmora {

inline constexpr char16_t kCopyButtonText[] = u"复制";
inline constexpr char16_t kCloseButtonText[] = u"关闭";
// When another program holds the clipboard.
inline constexpr char16_t kClipboardBusyText[] = u"无法复制到剪贴板：剪贴板正被另一个程序使用，请稍后再试。";

// The save-as dialog for a table as CSV.
inline constexpr char16_t kSaveCsvTitle[] = u"另存为 CSV";
inline constexpr char16_t kCsvFilterName[] = u"CSV 文件 (*.csv)";
inline constexpr char16_t kAllFilesFilterName[] = u"所有文件 (*.*)";

// The 检查源文件 window.
inline constexpr char16_t kCheckCaption[] = u"检查源文件";
inline constexpr char16_t kRecheckButtonText[] = u"重新检查";
inline constexpr char16_t kCheckRunningText[] = u"正在检查源文件……";
// The worker is busy with an install or another window's work.
inline constexpr char16_t kCheckBusyText[] =
    u"正在安装或进行另一项工作，现在不能检查。结束后请按“重新检查”。";
// Below the view when the check stopped; the error box says why.
inline constexpr char16_t kCheckFailedText[] = u"检查没有完成，原因见错误提示。";

}  // namespace velmora
