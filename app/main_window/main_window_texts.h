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

// The system-menu items (their ids are in main_window_ids.h), each with
// an access key none of the system's own items (R M S N X C) takes.
inline constexpr char16_t kUndoMenuText[] = u"撤销上次安装(&U)…";
inline constexpr char16_t kHistoryMenuText[] = u"安装记录(&H)…";
inline constexpr char16_t kStockMenuText[] = u"查看股票(&G)…";
inline constexpr char16_t kCheckMenuText[] = u"检查源文件(&J)…";
inline constexpr char16_t kCorrectMenuText[] = u"改正数值(&Z)…";
inline constexpr char16_t kTableMenuText[] = u"整理表格(&B)…";
inline constexpr char16_t kSeriesMenuText[] = u"删除此系列(&E)…";
// The look before an install, when tables wait in the data folder: 是
// opens 整理表格 (and writes nothing), 否 installs the other files.
inline constexpr char16_t kTablesWaitingHeading[] =
    u"数据文件夹里有等待整理的表格，安装不会把它们当作源文件装入（.csv 不会被读取，.txt 表格会让安装在第一行停下）：";
inline constexpr char16_t kTablesWaitingQuestion[] =
    u"选“是”打开“整理表格”窗口，先看一看再整理成源文件（这一步什么也不写）；\n"
    u"选“否”不管这些表格，照常安装其他源文件。";
inline constexpr char16_t kOpenDataFolderMenuText[] = u"打开数据文件夹(&D)";
inline constexpr char16_t kOpenLocationFileMenuText[] = u"打开位置文件(&L)";
// When the shell cannot open them; the path follows.
inline constexpr char16_t kOpenFailedCaption[] = u"打开";
inline constexpr char16_t kNoDataFolderText[] =
    u"数据文件夹不存在，请在股软位置.ini 第 8 行写上数据文件夹（以 \\ 结尾）：";
inline constexpr char16_t kOpenFailedText[] = u"无法打开：";

// Files dropped on the window: the question before one replaces a file of
// the same name in the data folder ("数据文件夹里已有“5abc.txt”……"), the
// box that names what was not copied, and the refusal while an install or
// a job runs.
inline constexpr char16_t kDropCaption[] = u"放入数据文件";
std::u16string DropReplaceQuestion(std::u16string_view name);
std::u16string DropKeptText(std::u16string_view name);
inline constexpr char16_t kDropBusyText[] = u"正在安装或进行其他操作，请等它结束后再拖入文件。";
inline constexpr char16_t kDropNotCopiedHeading[] = u"以下文件没有放入数据文件夹：";

// A waiting file the last install read, after its name in the lower memo.
inline constexpr char16_t kInstalledFileMark[] = u"  （已安装）";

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
