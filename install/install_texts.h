// The fixed texts of an install: the completion box and the notices, the
// wait for another install, the summary, the journal, and undo and
// history. The texts are the system's own and stay exactly as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/location_file.h"
#include "install/import_progress.h"
#include "os/result.h"
#include "records/install_summary.h"

namespace velmora {

inline constexpr char16_t kInstalledText[] =
    u"数据安装完毕。注意，同一日期下导入第一个数据！";
inline constexpr char16_t kInstalledCaption[] = u"重要提示";
inline constexpr char16_t kNoOrvaneFilesNotice[] =
    u"没有导入的文件，请先制作Orvane自定义数据";
inline constexpr char16_t kNoDzhFilesNotice[] =
    u"没有导入的文件，请先制作DZH自定义数据";

// Shown on the console and in the window while an install waits.
inline constexpr char16_t kWaitingForInstallText[] = u"另一个安装正在进行，等待中…";

// Printed by the check when an install runs beside it.
inline constexpr char16_t kInstallRunningNotice[] =
    u"注意：另一个安装正在进行，检查的结果可能随之改变";

// The refusal after waiting `limit` in vain.
std::u16string AnotherInstallRunningMessage(std::chrono::milliseconds limit);

// The system refused the install lock for a reason other than another
// install holding it: `error` is the OS layer's, which names the lock folder
// or file and why (os/lock_texts.h).
std::u16string InstallLockFailedMessage(const Error& error);

// The names the summary and the journal give the two imports.
inline constexpr char16_t kOrvaneImportLabel[] = u"Orvane";
inline constexpr char16_t kDzhImportLabel[] = u"大智慧";

// One paragraph for `label` (a program's name or a source file's):
// "Orvane：新增 2,500 条记录（1,000 个文件）；已有日期跳过 12 条，其中 3 条数值不同",
// saying plainly when nothing new went in; `failed`: the command stopped at
// a failure, so nothing new is not "every day is there already".
std::u16string SummaryText(std::u16string_view label, const InstallCounts& counts,
                           bool failed = false);

// The counts of the summary's source file `index`; `failed`: the command
// stopped at a failure, in its last source file.
std::u16string SourceFileSummaryText(const InstallSummary& summary, size_t index, bool failed);

// How many dates of the records added a summary names one by one; with
// more, the first and the last.
inline constexpr size_t kDaysNamedOneByOne = 5;

// The days of the records added, or nothing when none was:
// "Orvane：新增 2024-02-05 的记录（50 只股票）",
// "Orvane：新增 3 个日期的记录：2024-02-05（50 只股票）、…",
// "Orvane：新增 25 个日期的记录，从 2024-01-02 到 2024-02-05".
std::u16string DaysAddedText(const InstallSummary& summary);

// The days skipped with another value than the record file held, by name
// (source file, stock, date, both values), then how many more; nothing
// when there was none.
std::u16string DifferentDaysText(const InstallSummary& summary);
// The days a source file gave twice for one stock, the same way.
std::u16string RepeatedDaysText(const InstallSummary& summary);
// The lines installed with a code that is not six digits or a market digit
// that is not 0 or 1: the first few by source file, line and record file,
// then how many more.
std::u16string OddCodesText(const InstallSummary& summary);

// The whole summary, one line each: the days added, the counts, the days
// skipped with another value, the days given twice.
std::u16string InstallSummaryText(const InstallSummary& summary, bool failed = false);

// One value `correct` overwrote: "改正 D:\…\1_600000.dat 2017-08-07：12.5 → 1.25".
std::u16string CorrectedValueLine(const NamedDay& day, RecordKeyKind keys);
// After the first kNamedCorrections of them.
std::u16string MoreCorrectedText(uint64_t more);

// A dry run of an install or `correct`: before its outcomes, and in place of
// each command's completion text, which it never shows.
inline constexpr char16_t kDryRunHeading[] =
    u"试运行：下面是这次会装入和改正的内容，没有改动任何文件";
// "试运行：Orvane 将会新增 2 条记录（1 个文件），改正 1 个数值；没有改动任何文件"
std::u16string DryRunOutcomeText(std::u16string_view label, const InstallCounts& counts);

// What a running command is doing, as one line above the progress bar:
// "Orvane：正在读取源文件“5abc.txt”（第 1 个，共 3 个），已读 65,536 行；已新增 2,500 条记录".
std::u16string ActivityText(const InstallActivity& activity);

// The comment at the head of every journal entry, for the person reading it.
inline constexpr char16_t kJournalExplanation[] =
    u"# 这是 Velmora 的安装记录，每次安装（和每次撤销）一个文件，供 velmora-install undo 和 history 使用，请勿修改。\n"
    u"# 记录文件 行：新建或已有、安装前长度、安装后长度（字节）、追加的每条记录的摘要（每条 8 位十六进制数）、路径。\n"
    u"# 改写 行（correct）：位置、日期、原数值、新数值（单精度位模式）。数值不同 行：日期、保留的数值、跳过的数值、路径。\n";

// How the journal keeps its steps whole, after the lines above.
inline constexpr char16_t kJournalStepsExplanation[] =
    u"# 开始 行：这个源文件的第几个记录文件开始写入（它前面的都已写完）；写完 行：这个源文件的记录文件都已写完。新建记录文件 行：安装马上要新建的记录文件。"
    u"校验 行：它前面这一段的摘要，用来发现没有写完或被改动的记录。字段里的控制字符和 % 写成 %XX。\n";

// The journal cannot be begun: the install does not start.
std::u16string JournalNotStartedMessage(std::u16string_view path, const Error& error);

// The journal cannot be continued: the install stops before the next change.
std::u16string JournalStoppedMessage(std::u16string_view path, std::u16string_view reason);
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

// A later install changed the same record files: one line per install,
// then how to change values without taking installs back.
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

}  // namespace velmora
