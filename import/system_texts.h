// Every fixed text of the system, and the functions that build its
// messages: what the window and the console installer show, the refusals
// that are the system's own, and the platform's wording of the errors the
// imports report. The texts are the system's own and stay exactly as they
// are, blanks included.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/install_summary.h"
#include "os/result.h"

namespace velmora {

enum class FolderSetting;  // config/location_file.h

// ---- the location file ----------------------------------------------------

inline constexpr char16_t kLocationFileName[] = u"股软位置.ini";
// Shown when the location file does not exist.
inline constexpr char16_t kLocationMissingText[] = u"股票软件安装位置信息不存在！";
inline constexpr char16_t kLocationMissingCaption[] =
    u"\"股软位置.ini\"  格式 : D:\\Orvane";
// A location file with too few lines: "List index out of bounds (5)", with
// the 0-based index of the line that is missing.
std::u16string IndexOutOfBoundsMessage(int index);
// The refusal of an empty folder setting, naming the location file's line.
// `location_file` is the file the settings were read from, as it is named
// to the user.
std::u16string EmptySettingMessage(FolderSetting setting,
                                   std::u16string_view location_file = kLocationFileName);
// A setting on a line that the location file, of `line_count` lines, lacks.
std::u16string MissingSettingLineMessage(FolderSetting setting, std::u16string_view location_file,
                                         size_t line_count);
// The settings of a location file that does not exist.
std::u16string MissingLocationFileMessage(std::u16string_view location_file);
// A folder setting that names no folder: likely a typo. Nothing is created.
std::u16string MissingFolderMessage(FolderSetting setting, std::u16string_view location_file,
                                    std::u16string_view folder);
// The check's warning for an install folder without its program's own
// subfolder (t0002, userdata): likely the wrong folder, still allowed.
std::u16string UnlikelyInstallFolderWarning(FolderSetting setting,
                                            std::u16string_view location_file,
                                            std::u16string_view folder);
// The subfolder each charting program has in its install folder.
inline constexpr char16_t kOrvaneOwnFolder[] = u"t0002";
inline constexpr char16_t kDzhOwnFolder[] = u"userdata";

// ---- the completion box and the memo notices ------------------------------

inline constexpr char16_t kInstalledText[] =
    u"数据安装完毕。注意，同一日期下导入第一个数据！";
inline constexpr char16_t kInstalledCaption[] = u"重要提示";
inline constexpr char16_t kNoOrvaneFilesNotice[] =
    u"没有导入的文件，请先制作Orvane自定义数据";
inline constexpr char16_t kNoDzhFilesNotice[] =
    u"没有导入的文件，请先制作DZH自定义数据";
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

// ---- one install at a time ------------------------------------------------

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

// ---- file errors ----------------------------------------------------------

enum class FileVerb { kOpen, kCreate, kRead };

// `Cannot open file "path". reason`, with the OS error's code and its
// message as the reason.
Error FileError(FileVerb verb, std::u16string_view path, const Error& os_error);

// The platform's message for a text file that cannot be opened, created,
// read or written: "The specified file was not found" (2), "Too many open
// files" (4), "File access denied" (5), else "I/O error %d".
std::u16string InOutErrorMessage(int code);

// The message of a text file at `path` that cannot be opened (kOpen) or
// created (kCreate): one that is not a regular file is named with what it
// is, as record files are (FileError: "Cannot open file "…". 不是普通文件，
// 而是…"); any other error is InOutErrorMessage of its code.
std::u16string TextFileMessage(FileVerb verb, std::u16string_view path, const Error& os_error);

// ---- values that do not convert -------------------------------------------

std::u16string InvalidIntegerMessage(std::u16string_view text);  // "'%s' is not a valid integer value"
std::u16string InvalidFloatMessage(std::u16string_view text);    // "... floating point value"
inline constexpr char16_t kFloatOverflowText[] = u"Floating point overflow";
std::u16string InvalidDateMessage(std::u16string_view day_text);  // "'%s' is not a valid date"

// ---- the system's own refusals during an import ---------------------------

inline constexpr char16_t kMarketFieldLabel[] = u"市场代码";
inline constexpr char16_t kCodeFieldLabel[] = u"股票代码";
// A market digit or code that would make a record file name reach outside
// its stock's folder.
std::u16string UnsafeFileNameMessage(std::u16string_view source_file, int line_number,
                                     std::u16string_view field_label,
                                     std::u16string_view field);
std::u16string BrokenRecordFileMessage(std::u16string_view path, uint64_t size);
std::u16string IncompleteWriteMessage(std::u16string_view path, const Error& error);
std::u16string TornRecordFileMessage(std::u16string_view path, const Error& error);
std::u16string UnclosedRecordFileMessage(std::u16string_view path, const Error& error);
std::u16string ChangedRecordFileMessage(std::u16string_view path);
// Another program changed the record file during the append, and the new
// records that went in behind its bytes could not be taken out again.
std::u16string ChangedRecordFileKeptMessage(std::u16string_view path, const Error& error);
// The reason given when a write took fewer bytes than it was given.
inline constexpr char16_t kShortWriteText[] = u"写入的字节数少于应写的字节数，磁盘可能已满";

// ---- source file names and the paths built from them -----------------------

// Why a listed source file name is refused before anything is made for it.
enum class NameRefusal {
  kNotText,    // bytes that are not text (shown as \xHH)
  kSeparator,  // a "\" or "/", which would lead outside the folders
  kDotSeries,  // the DZH series would be "." or ".."
  kControl,    // a control character: a line end, a tab ... (shown as \n, \t, \xHH)
};
std::u16string RefusedSourceNameMessage(NameRefusal why, std::u16string_view shown_name);
// A built path that would leave its configured folder.
std::u16string OutsideFolderMessage(std::u16string_view path, std::u16string_view folder);

// ---- the check's wording --------------------------------------------------

// "记录文件 ... 不是8的整数倍" as the check words it: the install would stop
// at this file.
std::u16string CheckBrokenRecordFileMessage(std::u16string_view path, uint64_t size);
// A market digit or code that an import refuses as a file-name part.
std::u16string CheckUnsafeFileNameMessage(std::u16string_view field_label,
                                          std::u16string_view field);
// The check's last line.
std::u16string CheckSummaryText(uint64_t files, uint64_t accepted_lines, uint64_t skipped_lines,
                                uint64_t problems);

// ---- the check's warnings -------------------------------------------------

// Before a warning's message where the check prints it.
inline constexpr char16_t kCheckWarningPrefix[] = u"警告：";
// A day the record file holds with another value than the line's: the
// install skips the line's value.
std::u16string DifferentValueWarning(std::u16string_view path, std::u16string_view date,
                                     float kept, float skipped);
// Numbered source files (in list order) that install into one user folder.
std::u16string SharedUserFolderWarning(const std::vector<std::u16string>& names,
                                       std::u16string_view user_folder);
// A source file of `lines` lines, none through the line gate.
std::u16string NoAcceptedLineWarning(uint64_t lines);
inline constexpr char16_t kEmptyValueWarning[] = u"数值为空，将按 0 安装";
// What the line warnings only counted are, for UntoldWarningsLine.
inline constexpr char16_t kDifferentValueKind[] = u"已有不同数值、安装会跳过";
inline constexpr char16_t kEmptyValueKind[] = u"数值为空、将按 0 安装";
// The line warnings of one kind a source file has beyond those told.
std::u16string UntoldWarningsLine(uint64_t untold, std::u16string_view kind);
// After the check's last line when there are warnings.
std::u16string CheckWarningsCountText(uint64_t warnings);

// ---- the summary, the install journal, undo and history -------------------

// The names the summary and the journal give the two imports.
inline constexpr char16_t kOrvaneImportLabel[] = u"Orvane";
inline constexpr char16_t kDzhImportLabel[] = u"大智慧";
// One paragraph for `label` (a program's name or a source file's):
// "Orvane：新增 2,500 条记录（1,000 个文件）；已有日期跳过 12 条，其中 3 条数值不同",
// saying plainly when nothing new went in.
std::u16string SummaryText(std::u16string_view label, const InstallCounts& counts);

// The comment at the head of every journal entry, for the person reading it.
inline constexpr char16_t kJournalExplanation[] =
    u"# 这是 Velmora 的安装记录，每次安装（和每次撤销）一个文件，供 velmora-install undo 和 history 使用，请勿修改。\n"
    u"# 记录文件 行：新建或已有、安装前长度、安装后长度（字节）、追加字节的 SHA-256、路径。\n"
    u"# 改写 行（correct）：位置、日期、原数值、新数值（单精度位模式）。数值不同 行：日期、保留的数值、跳过的数值、路径。\n";
// How the journal keeps its steps whole, after the lines above.
inline constexpr char16_t kJournalStepsExplanation[] =
    u"# 分块 行：追加超过 512 字节时，每 512 字节一段的摘要。校验 行：它前面这一段的摘要，用来发现没有写完或被改动的记录。字段里的控制字符和 % 写成 %XX。\n";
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
// A later install changed the same record files: one line per install.
std::u16string UndoLaterInstallText(std::u16string_view title);
std::u16string UndoLaterInstallLine(std::u16string_view later_title, std::u16string_view path);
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

}  // namespace velmora
