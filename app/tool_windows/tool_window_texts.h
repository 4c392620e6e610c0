// The fixed texts the main window's own windows (安装记录, 查看股票,
// 检查源文件) share: their common buttons, the clipboard's refusal, the
// save-as dialog for CSV and the undo's boxes. Each window's own texts are
// in its own texts header.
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

// The boxes that take back an install (window_undo.h), from the system
// menu and from the history window alike.
inline constexpr char16_t kUndoCaption[] = u"撤销上次安装";
// For an install chosen in the history: "撤销第 3 次安装".
inline constexpr char16_t kUndoChosenCaptionBefore[] = u"撤销第 ";
inline constexpr char16_t kUndoChosenCaptionAfter[] = u" 次安装";
// After an undo, when its source files still wait in the data folder.
inline constexpr char16_t kMoveUndoneSourcesQuestion[] =
    u"要把它们（连同 DZH_ 副本）移到数据文件夹里的“已撤销”文件夹，名字前加上今天的日期，以后不再安装吗？";
inline constexpr char16_t kMoveUndoneSourcesBusy[] =
    u"另一个安装或任务正在进行，源文件没有移动，还在数据文件夹里：等它结束后，用 velmora-install undo 编号 --move-sources 移走，或自己把它们移到数据文件夹里的“已撤销”文件夹。";

}  // namespace velmora
