// The fixed texts of the 检查源文件 window beyond those of every tool
// window (tool_window_texts.h); the report itself is the engine's
// (check/check_report.h), shared with `velmora-install check`.
#pragma once

namespace velmora {

inline constexpr char16_t kCheckCaption[] = u"检查源文件";
inline constexpr char16_t kRecheckButtonText[] = u"重新检查";
inline constexpr char16_t kCheckRunningText[] = u"正在检查源文件……";
// The worker is busy with an install or another window's work.
inline constexpr char16_t kCheckBusyText[] =
    u"正在安装或进行另一项工作，现在不能检查。结束后请按“重新检查”。";
// Below the view when the check stopped; the error box says why.
inline constexpr char16_t kCheckFailedText[] = u"检查没有完成，原因见错误提示。";

}  // namespace velmora
