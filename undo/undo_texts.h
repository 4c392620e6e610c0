// The fixed texts of undo: the question, the outcome, each refusal and
// why a file cannot be taken back. The texts are the system's own and stay
// exactly as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/location_file.h"
#include "os/result.h"

namespace velmora {

inline constexpr char16_t kNothingToUndoText[] = u"没有可以撤销的安装";

// "第 3 次安装（2026-12-23 20:14:30，all）"
std::u16string UndoEntryTitle(int number, std::u16string_view time, std::u16string_view command);

// "从 2 个记录文件收回 4 条记录，改回 1 个数值，删除 1 个文本副本"
std::u16string UndoAmountText(uint64_t files, uint64_t records, uint64_t values, uint64_t copies);
std::u16string UndoQuestionText(std::u16string_view title, std::u16string_view amount);
std::u16string UndoDryRunText(std::u16string_view title, std::u16string_view amount);
std::u16string UndoDoneText(std::u16string_view title, std::u16string_view amount);

// The refusal, followed by one line per file changed since and why.
std::u16string UndoRefusedText(std::u16string_view title);
// The same when each file named could only not be opened or read:
// "没有撤销第 1 次安装（…），没有改动任何文件：以下文件打不开".
std::u16string UndoFilesUnreadableText(std::u16string_view title);

// After an undo that could not finish.
inline constexpr char16_t kUndoRunAgainText[] =
    u"。撤销没有完成，请排除原因后再运行一次撤销，它会接着完成";
std::u16string UndoFileFailedMessage(std::u16string_view path, const Error& error);

// Why a record file cannot be taken back.
inline constexpr char16_t kUndoFileGoneReason[] = u"文件已不存在";
std::u16string UndoFileUnreadableReason(const Error& error);
inline constexpr char16_t kUndoBytesChangedReason[] = u"安装追加的记录已被改动";
std::u16string UndoLengthChangedReason(uint64_t now, uint64_t before, uint64_t after);
std::u16string UndoValueChangedReason(uint64_t offset);
inline constexpr char16_t kUndoCopyChangedReason[] = u"文本副本在安装后被改动过";

// Undo of a chosen install, and what it refuses.
std::u16string UndoNoSuchInstallText(int number);
std::u16string UndoAlreadyTakenBackText(std::u16string_view title);
std::u16string UndoChangedNothingText(std::u16string_view title);

// The entry's folders are not the location file's: one line per folder.
std::u16string UndoFoldersDifferText(std::u16string_view title);
std::u16string UndoFolderDifferenceLine(FolderSetting setting, std::u16string_view journaled,
                                        std::u16string_view now);

// The entry names paths where no install writes: one line per path.
std::u16string UndoStrayPathsText(std::u16string_view title);
// After such a path that reaches its place through a link.
inline constexpr char16_t kUndoLinkedPathReason[] = u"（经过链接，指向所设文件夹以外）";

// A later install changed the same record files: one line per install.
std::u16string UndoLaterInstallText(std::u16string_view title);
// How many of a later install's record files its line names; then a count.
inline constexpr size_t kNamedLaterInstallFiles = 3;
// "第 4 次安装（…）：D:\…\1_600000.dat、D:\…\0_000001.dat 等 50 个记录文件"
std::u16string UndoLaterInstallLine(std::u16string_view later_title,
                                    const std::vector<std::u16string>& paths);
inline constexpr char16_t kUndoLaterInstallCorrectHint[] =
    u"如果只是要改正数值（例如某天的数值装错了），不必撤销：改好源文件后用系统菜单的“改正数值…”"
    u"（或 velmora-install correct all），已有日期的数值会改为源文件的数值，这次改正也可以撤销";

// Files left as they were by an undo that did the rest, one line each after it.
std::u16string UndoPartlyDoneText(std::u16string_view title, std::u16string_view amount);
inline constexpr char16_t kUndoRunAgainAfterText[] =
    u"以上文件在撤销时正被其他程序改动，没有改动它们；这次安装还没有完全撤销。请关闭看盘软件等程序后再运行一次撤销，它会接着完成能完成的部分";

// After an undo of an entry that is damaged or that its install did not end.
inline constexpr char16_t kUndoDamagedEntryText[] =
    u"注意：这次安装的安装记录已损坏（最后一部分没有完整写入磁盘或被改动过），只撤销了记录中能核对的改动；记录损坏处之后的改动无法得知，没有撤销";
inline constexpr char16_t kUndoUnfinishedEntryText[] =
    u"注意：这次安装没有正常结束（被中断、断电或磁盘已满），已撤销安装记录中记下的全部改动";

// A text copy a later install wrote again, left in place.
std::u16string UndoCopyKeptLine(std::u16string_view path);

// Undo: a record file the install never wrote to (it was stopped or failed
// before it), which another program has made longer since: left as it is,
// a line of the outcome.
std::u16string UndoForeignGrowthLine(std::u16string_view path, uint64_t bytes);
// Undo: a record file the install made empty and never wrote to, left
// because another program has written into it.
std::u16string UndoMadeFileKeptLine(std::u16string_view path, uint64_t bytes);

// Undo's refusal names at most this many files, then how many more.
inline constexpr size_t kUndoRefusalsShown = 100;
std::u16string UndoMoreRefusalsLine(uint64_t more);

// A dry run's lines, one per file it would change: "删除 D:\…\1_600000.dat",
// "恢复为 800 字节 D:\…", "删除文本副本 D:\…\DZH_5abc.txt".
std::u16string UndoRemoveLine(std::u16string_view path);
std::u16string UndoRestoreLine(std::u16string_view path, uint64_t length);
std::u16string UndoRemoveCopyLine(std::u16string_view path);

}  // namespace velmora
