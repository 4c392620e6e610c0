// The fixed texts of the main window, TForm1: its caption and buttons, its
// lower memo with no file waiting, the note when it is closed during an
// install, the reason it gives Windows for holding off a shutdown, the
// items it adds to its system menu, and what the look before an install
// adds: its question, the lower memo's notes and the completion box's
// count. The system's own texts stay exactly as they are; what is new comes
// after them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_texts.h"

namespace velmora {

inline constexpr char16_t kFormCaption[] = u"Velmora5.0";
inline constexpr const auto& kButton1Text = kOrvaneName;
inline constexpr const auto& kButton2Text = kDzhName;
inline constexpr char16_t kButton3Text[] = u"一键安装";

// The window's lower memo at start-up when no file waits: 19 blanks and 35
// hyphens, then the notice with 5 blanks before it and 1 after.
inline constexpr char16_t kNoWaitingFilesRule[] = u"                   -----------------------------------";
inline constexpr char16_t kNoWaitingFilesNotice[] = u"     没有待导入的文件，请制作自定义数据 ";

// Added to the lower memo when the window is closed during an install, which
// is not broken off: the window closes by itself once the install has ended.
inline constexpr char16_t kClosingNote[] = u"正在完成本次安装，安装结束后窗口自动关闭……";

// Shown by Windows when it is shut down or the user logs off during an
// install.
inline constexpr char16_t kShutdownBlockReason[] = u"正在安装数据，请等安装结束后再关机。";

// The system-menu items (their ids are in main_window_ids.h).
inline constexpr char16_t kUndoMenuText[] = u"撤销上次安装…";
inline constexpr char16_t kHistoryMenuText[] = u"安装记录…";
inline constexpr char16_t kStockMenuText[] = u"查看股票…";
inline constexpr char16_t kCheckMenuText[] = u"检查源文件…";

// The question before an install into a folder setting without its
// program's own folder (t0002, userdata): yes installs there all the same,
// no (the default) writes nothing.
inline constexpr char16_t kProgramFolderCaption[] = u"安装前检查";
// The question: the look's finding for each such setting (naming the line,
// the path, what is missing and what to do), then whether to install there
// all the same.
std::u16string ProgramFolderQuestion(const std::vector<std::u16string>& findings);

// The lower memo's notes after the waiting files: a heading naming how many
// files will not install as their names suggest, then one line per finding.
std::u16string FileFindingsHeading(size_t files);
// The completion box's line after the summary, when there are such files.
std::u16string FileFindingsCountLine(size_t files);

}  // namespace velmora
