// The fixed texts of the 改正数值 window beyond those of every tool window
// (tool_window_texts.h); what it shows of a dry run and of a correction is
// the engine's (check/install_look_texts.h).
#pragma once

namespace velmora {

inline constexpr char16_t kCorrectButtonText[] = u"改正";
inline constexpr char16_t kCorrectRefreshButtonText[] = u"重新查看";
// Above the dry run's findings.
inline constexpr char16_t kCorrectPreviewHeading[] =
    u"按源文件文件夹里现在的源文件，“改正”会把已有日期中和源文件不同的数值改为源文件的数值"
    u"（和 velmora-install correct all 一样，记入安装记录，可以撤销）。下面是会改动的内容，现在还没有改动任何文件：";
inline constexpr char16_t kCorrectNothingText[] =
    u"没有需要改正的数值：记录文件中已有日期的数值都和源文件相同。";
// Below the findings: "以下 2 个文件不会按预期安装，……", then a line for each.
inline constexpr char16_t kCorrectLeftOutBefore[] = u"以下 ";
inline constexpr char16_t kCorrectLeftOutAfter[] =
    u" 个文件不会按预期安装，上面没有算上它们，“改正”也不读它们（和安装前检查时选“否”一样），"
    u"改好名字后再安装或改正：";
inline constexpr char16_t kCorrectRunningText[] = u"正在查看哪些数值会改正……";
inline constexpr char16_t kCorrectingText[] = u"正在改正……";
// The worker is busy with an install or another window's work.
inline constexpr char16_t kCorrectBusyText[] =
    u"正在安装或进行另一项工作，现在不能查看。结束后请按“重新查看”。";
inline constexpr char16_t kCorrectFailedText[] = u"没有完成，原因见错误提示。";

}  // namespace velmora
