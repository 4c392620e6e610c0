/*
 * Words the messages for installs, checks and undo from values the caller has already worked out.
 * Nothing here tests whether a message is true, so the caller must pick the one that matches the
 * state the files are in. Several texts are pieces: UndoEntryTitle and UndoAmountText supply
 * phrases that other undo texts set into their sentences, and some texts end where a list is to
 * follow. FileError alone returns an Error instead of text.
 */
#include "import/system_texts.h"

#include "config/location_file.h"
#include "import/day_record_text.h"
#include "os/unicode.h"

namespace velmora {
namespace {

// The text goes in unescaped, so a quote inside it shows as it is. The 2 extra characters reserved
// are the surrounding quotes.
std::u16string Quoted(std::u16string_view text, std::u16string_view rest) {
  std::u16string message;
  message.reserve(text.size() + rest.size() + 2);
  message += u'\'';
  message += text;
  message += u'\'';
  message += rest;
  return message;
}

}  // namespace

std::u16string IndexOutOfBoundsMessage(int index) {
  return u"List index out of bounds (" + NumberToUtf16(index) + u")";
}

namespace {

// Any setting other than the first two is described as the source folder, so a new setting needs
// its own branch here.
const char16_t* SettingMeaning(FolderSetting setting) {
  return setting == FolderSetting::kOrvaneDir ? u"Orvane的安装文件夹"
         : setting == FolderSetting::kDzhDir  ? u"大智慧的安装文件夹"
                                              : u"自定义数据（源文件）所在的文件夹";
}

std::u16string InQuotes(std::u16string_view text) {
  return u"\"" + std::u16string(text) + u"\"";
}

// Begins with the full stop that closes the sentence before it, so the text it is added to must
// end without one. It also says that no data was installed, which limits it to failures found
// before the first change.
constexpr char16_t kNothingInstalled[] = u"。本次没有导入任何数据";

}  // namespace

std::u16string EmptySettingMessage(FolderSetting setting, std::u16string_view location_file) {
  const std::u16string number = NumberToUtf16(LocationLineNumber(setting));
  return InQuotes(location_file) + u" 的第 " + number + u" 行是空的。请在第 " + number +
         u" 行填写" + SettingMeaning(setting) + kNothingInstalled;
}

// For a file that ends before the setting's line; EmptySettingMessage covers a line that is there
// but blank.
std::u16string MissingSettingLineMessage(FolderSetting setting, std::u16string_view location_file,
                                         size_t line_count) {
  const std::u16string number = NumberToUtf16(LocationLineNumber(setting));
  // The line numbers 4, 6 and 8 are spelled out in the text below, while the number of the missing
  // line comes from LocationLineNumber. The two have to agree.
  return InQuotes(location_file) + u" 只有 " + NumberToUtf16(line_count) + u" 行，没有第 " +
         number + u" 行（" + SettingMeaning(setting) +
         u"）。位置文件的第 4、6、8 行分别是Orvane的安装文件夹、大智慧的安装文件夹和自定义数据所在的文件夹" +
         kNothingInstalled;
}

std::u16string MissingLocationFileMessage(std::u16string_view location_file) {
  return u"位置文件 " + InQuotes(location_file) + u" 不存在" + kNothingInstalled;
}

std::u16string MissingFolderMessage(FolderSetting setting, std::u16string_view location_file,
                                    std::u16string_view folder) {
  const std::u16string number = NumberToUtf16(LocationLineNumber(setting));
  std::u16string hint;
  // Each hint continues the request to correct the line, so it brings its own bracket or comma.
  // Only the source folder's hint offers creating the folder; the other two say what the program's
  // own folder contains.
  switch (setting) {
    case FolderSetting::kOrvaneDir:
      hint = u"（应是Orvane自己的安装文件夹，里面有 t0002 文件夹）";
      break;
    case FolderSetting::kDzhDir:
      hint = u"（应是大智慧自己的安装文件夹，里面有 userdata 文件夹）";
      break;
    case FolderSetting::kSourceDir:
      hint = u"，或者建立这个文件夹并把自定义数据文件放进去";
      break;
  }
  return InQuotes(location_file) + u" 第 " + number + u" 行的" + SettingMeaning(setting) + u" " +
         InQuotes(folder) + u" 不存在，可能是写错了。请改正第 " + number + u" 行" + hint +
         kNothingInstalled;
}

// A warning, not a refusal: the text says the install still goes to this folder, so
// kNothingInstalled is left off.
std::u16string UnlikelyInstallFolderWarning(FolderSetting setting,
                                            std::u16string_view location_file,
                                            std::u16string_view folder) {
  // Everything but kOrvaneDir is worded as the DZH folder, so kSourceDir must not be passed.
  const bool orvane = setting == FolderSetting::kOrvaneDir;
  return InQuotes(location_file) + u" 第 " + NumberToUtf16(LocationLineNumber(setting)) +
         u" 行的文件夹 " + InQuotes(folder) + u" 里没有 " +
         (orvane ? kOrvaneOwnFolder : kDzhOwnFolder) + u" 文件夹，它可能不是" +
         (orvane ? u"Orvane" : u"大智慧") + u"的安装文件夹（仍会安装到这里）";
}

std::u16string AnotherInstallRunningMessage(std::chrono::milliseconds limit) {
  // The cast drops part seconds: 1999 ms becomes 1 second. Whole minutes are shown as minutes, so
  // 120 seconds reads as 2 minutes but 90 stays 90 seconds; the lower limit of 60 keeps a zero
  // wait from reading as 0 minutes.
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  const std::u16string waited = seconds >= 60 && seconds % 60 == 0
                                    ? NumberToUtf16(seconds / 60) + u" 分钟"
                                    : NumberToUtf16(seconds) + u" 秒";
  return u"另一个安装仍在进行（已等待 " + waited +
         u"），本次安装没有开始，没有改动任何文件。请等另一个安装结束后重新安装";
}

std::u16string InstallLockFailedMessage(const Error& error) {
  return u"无法取得安装锁：" + error.message +
         u"。本次安装没有开始，没有改动任何文件。请排除这个原因后重新安装";
}

// The system's error code is passed on unchanged, so a caller can still branch on it after the
// message has gained the verb and the path.
Error FileError(FileVerb verb, std::u16string_view path, const Error& os_error) {
  const char16_t* what = verb == FileVerb::kOpen     ? u"Cannot open file \""
                         : verb == FileVerb::kCreate ? u"Cannot create file \""
                                                     : u"Cannot read file \"";
  std::u16string message = what;
  message += path;
  message += u"\". ";
  message += os_error.message;
  return Error{os_error.code, std::move(message)};
}

std::u16string TextFileMessage(FileVerb verb, std::u16string_view path, const Error& os_error) {
  // Only kErrorNotRegularFile gets a message with the path. For other codes the text depends on
  // the code alone, and the verb, the path and the system's own message are not used.
  if (os_error.code != kErrorNotRegularFile) return InOutErrorMessage(os_error.code);
  return FileError(verb, path, os_error).message;
}

// The name is inserted as given, so the caller must already have made it fit to show. The first
// three reasons are worded exactly as in SourceNameRefusal, and a change of wording belongs in
// both places.
std::u16string RefusedSourceNameMessage(NameRefusal why, std::u16string_view shown_name) {
  const char16_t* what = u"";
  switch (why) {
    case NameRefusal::kNotText:
      what = u"不是可以显示的文字（无法解码的字节写成 \\x 加两位十六进制数），请给此文件改一个名字";
      break;
    case NameRefusal::kSeparator:
      what = u"含有路径分隔符（\\ 或 /），会写到所设的文件夹以外";
      break;
    case NameRefusal::kDotSeries:
      what = u"去掉 .txt 后是 \".\" 或 \"..\"，不能用作大智慧的数据文件夹名";
      break;
    case NameRefusal::kControl:
      what = u"含有换行符、制表符等控制字符（写成 \\n、\\r、\\t 或 \\x 加两位十六进制数），请给此文件改一个名字";
      break;
  }
  return u"源文件名 \"" + std::u16string(shown_name) + u"\" " + what + u"。此文件未导入，导入已停止";
}

std::u16string OutsideFolderMessage(std::u16string_view path, std::u16string_view folder) {
  return u"路径 \"" + std::u16string(path) + u"\" 不在所设的文件夹 \"" + std::u16string(folder) +
         u"\" 之内，没有写入。导入已停止";
}

// A code without a case of its own is shown as its number, so every code yields some text.
std::u16string InOutErrorMessage(int code) {
  switch (code) {
    case kErrorFileNotFound:
      return u"The specified file was not found";
    case kErrorTooManyOpenFiles:
      return u"Too many open files";
    case kErrorAccessDenied:
      return u"File access denied";
    default:
      return u"I/O error " + NumberToUtf16(code);
  }
}

std::u16string InvalidIntegerMessage(std::u16string_view text) {
  return Quoted(text, u" is not a valid integer value");
}

std::u16string InvalidFloatMessage(std::u16string_view text) {
  return Quoted(text, u" is not a valid floating point value");
}

std::u16string InvalidDateMessage(std::u16string_view day_text) {
  return Quoted(day_text, u" is not a valid date");
}

std::u16string UnsafeFileNameMessage(std::u16string_view source_file, int line_number,
                                     std::u16string_view field_label,
                                     std::u16string_view field) {
  return u"源文件 \"" + std::u16string(source_file) + u"\" 第 " + NumberToUtf16(line_number) +
         u" 行的" + std::u16string(field_label) + u" \"" + std::u16string(field) +
         u"\" 含有文件名中不允许的字符（\\ / : * ? \" < > | 或控制字符），导入已停止";
}

// Reports a size the caller found to be no multiple of 8, such as 20. It states that the file was
// not changed, so it belongs before any write to it.
std::u16string BrokenRecordFileMessage(std::u16string_view path, uint64_t size) {
  return u"记录文件 \"" + std::u16string(path) + u"\" 的长度为 " + NumberToUtf16(size) +
         u" 字节，不是8的整数倍，文件可能已损坏。导入已停止，此文件未作任何改动";
}

// Promises that the old content is back, so it may be used only after the cut to the old length
// succeeded, as in CutBack. The error is the one that stopped the write.
std::u16string IncompleteWriteMessage(std::u16string_view path, const Error& error) {
  return u"写入记录文件 \"" + std::u16string(path) + u"\" 未能完成（" + error.message +
         u"）。此文件已恢复为写入前的内容，导入已停止";
}

// Here CutBack passes the error of the failed restore (reading the size or truncating), not that
// of the write which came first.
std::u16string TornRecordFileMessage(std::u16string_view path, const Error& error) {
  return u"写入记录文件 \"" + std::u16string(path) + u"\" 未能完成，也未能恢复为写入前的长度（" +
         error.message + u"）。请检查磁盘后重新导入";
}

std::u16string UnclosedRecordFileMessage(std::u16string_view path, const Error& error) {
  return u"记录文件 \"" + std::u16string(path) + u"\" 写入后未能正常关闭（" + error.message +
         u"），新记录可能没有完整保存。请检查磁盘后重新导入";
}

// AppendNewRecords uses this when the length differs before the write, and also after it has cut
// its own records off again. In both cases the new records are not in the file.
std::u16string ChangedRecordFileMessage(std::u16string_view path) {
  return u"记录文件 \"" + std::u16string(path) +
         u"\" 在导入期间被其他程序改动，本次新记录没有写入此文件。请关闭其他程序后重新导入";
}

// The counterpart for records that could not be taken out again: they lie behind what another
// program wrote, and the error tells why they stayed.
std::u16string ChangedRecordFileKeptMessage(std::u16string_view path, const Error& error) {
  return u"记录文件 \"" + std::u16string(path) +
         u"\" 在导入期间被其他程序改动，本次的新记录写在了其他程序写入的内容之后，未能再去掉（" +
         error.message + u"）。请关闭其他程序，检查此文件后重新导入";
}

// The check's wording of BrokenRecordFileMessage: it says an install would stop at this file, not
// that one has stopped.
std::u16string CheckBrokenRecordFileMessage(std::u16string_view path, uint64_t size) {
  return u"记录文件 \"" + std::u16string(path) + u"\" 的长度为 " + NumberToUtf16(size) +
         u" 字节，不是8的整数倍，文件可能已损坏，安装会在此文件停止";
}

// Unlike UnsafeFileNameMessage, this names neither the source file nor the line.
std::u16string CheckUnsafeFileNameMessage(std::u16string_view field_label,
                                          std::u16string_view field) {
  return std::u16string(field_label) + u" \"" + std::u16string(field) +
         u"\" 含有文件名中不允许的字符（\\ / : * ? \" < > | 或控制字符），安装会在此行停止";
}

std::u16string CheckSummaryText(uint64_t files, uint64_t accepted_lines, uint64_t skipped_lines,
                                uint64_t problems) {
  return u"检查完毕：源文件 " + NumberToUtf16(files) + u" 个，接受 " +
         NumberToUtf16(accepted_lines) + u" 行，跳过 " + NumberToUtf16(skipped_lines) +
         u" 行（不足8个字符或第3个字符不是数字），发现 " + NumberToUtf16(problems) + u" 个问题";
}

// Both values are floats, so swapped arguments would compile and silently reverse the meaning: the
// first is the one in the file, the second the one passed over.
std::u16string DifferentValueWarning(std::u16string_view path, std::u16string_view date,
                                     float kept, float skipped) {
  return u"记录文件 \"" + std::u16string(path) + u"\" 已有 " + std::u16string(date) + u" 的数值 " +
         ShortestValueText(kept) + u"，此行的数值 " + ShortestValueText(skipped) +
         u" 不会安装（同一日期只保留第一次导入的数值）";
}

// The order of the names carries meaning: the text says the file listed first wins a shared day,
// so they must come in install order.
std::u16string SharedUserFolderWarning(const std::vector<std::u16string>& names,
                                       std::u16string_view user_folder) {
  std::u16string listed;
  for (const auto& name : names) {
    if (!listed.empty()) listed += u"、";
    listed += name;
  }
  return listed + u" 都安装到 \"" + std::u16string(user_folder) +
         u"\"：同一只股票的同一日期，按此顺序先列出的文件的数值生效，后面文件的这一天被跳过";
}

std::u16string NoAcceptedLineWarning(uint64_t lines) {
  return u"有 " + NumberToUtf16(lines) +
         u" 行，但没有一行被接受（不足8个字符或第3个字符不是数字），不会安装任何数据";
}

// The kind directly follows the word for lines, so it has to be a phrase that continues it.
std::u16string UntoldWarningsLine(uint64_t untold, std::u16string_view kind) {
  return u"另有 " + NumberToUtf16(untold) + u" 行" + std::u16string(kind) + u"，没有逐行列出";
}

// Starts with a comma because it continues a sentence such as CheckSummaryText, which ends without
// a full stop.
std::u16string CheckWarningsCountText(uint64_t warnings) {
  return u"，另有 " + NumberToUtf16(warnings) + u" 个警告（不影响退出码）";
}

std::u16string SummaryText(std::u16string_view label, const InstallCounts& counts) {
  std::u16string text(label);
  text += u"：";
  // The first clause is always present, and the later ones join on with semicolons only when their
  // count is above zero. With 12 records added in 3 files and 5 days present, 2 of them different,
  // the text gives 12 and 3 first, then 5 and 2.
  if (counts.records_added > 0) {
    text += u"新增 " + GroupedNumber(counts.records_added) + u" 条记录（" +
            GroupedNumber(counts.files_added_to) + u" 个文件）";
  } else if (counts.days_present > 0 || counts.values_corrected > 0) {
    // Corrected values count as days already present, since a correction overwrites a record the
    // file holds. A run that only corrects therefore does not claim that there was nothing to
    // install.
    text += u"没有新增记录，所有日期都已有数据";
  } else {
    text += u"没有新增记录，没有可安装的行";
  }
  // The different days are worded as a part of the days present, so that count must not be the
  // larger one.
  if (counts.days_present > 0) {
    text += u"；已有日期跳过 " + GroupedNumber(counts.days_present) + u" 条，其中 " +
            GroupedNumber(counts.days_different) + u" 条数值不同";
  }
  if (counts.values_corrected > 0) {
    text += u"；改正数值 " + GroupedNumber(counts.values_corrected) + u" 条";
  }
  if (counts.empty_as_zero > 0) {
    text += u"；空值按 0 安装 " + GroupedNumber(counts.empty_as_zero) + u" 条";
  }
  if (counts.lines_gated > 0) {
    text += u"；跳过 " + GroupedNumber(counts.lines_gated) +
            u" 行（不足8个字符或第3个字符不是数字）";
  }
  return text;
}

// Says that no file was changed, so it fits only a journal failure before the first append;
// JournalStoppedMessage is for a failure later on.
std::u16string JournalNotStartedMessage(std::u16string_view path, const Error& error) {
  return u"无法写入安装记录 \"" + std::u16string(path) + u"\"（" + error.message +
         u"）。没有安装记录就无法撤销，所以安装没有开始，没有改动任何文件";
}

// Tells the user that everything installed so far can be undone. That holds only while changes are
// journaled before they are made.
std::u16string JournalStoppedMessage(std::u16string_view path, std::u16string_view reason) {
  return u"无法继续写入安装记录 \"" + std::u16string(path) + u"\"（" + std::u16string(reason) +
         u"），安装已停止。此前装入的数据都已记入安装记录，可以撤销";
}

// The number must not be negative: the cast to an unsigned type would turn -1 into a huge number.
std::u16string UndoEntryTitle(int number, std::u16string_view time, std::u16string_view command) {
  return u"第 " + GroupedNumber(static_cast<uint64_t>(number)) + u" 次安装（" +
         std::u16string(time) + u"，" + std::u16string(command) + u"）";
}

// Gives a verb phrase without subject or full stop, so that callers can put "will" or "has" before
// it. The record count appears even when it is 0, the other two only when above 0: 2 files, 9
// records, no values and 1 copy leave out the middle clause.
std::u16string UndoAmountText(uint64_t files, uint64_t records, uint64_t values, uint64_t copies) {
  std::u16string text = u"从 " + GroupedNumber(files) + u" 个记录文件收回 " +
                        GroupedNumber(records) + u" 条记录";
  if (values > 0) text += u"，改回 " + GroupedNumber(values) + u" 个数值";
  if (copies > 0) text += u"，删除 " + GroupedNumber(copies) + u" 个文本副本";
  return text;
}

std::u16string UndoQuestionText(std::u16string_view title, std::u16string_view amount) {
  return u"撤销" + std::u16string(title) + u"？\n将" + std::u16string(amount) + u"。";
}

// Ends with a colon, so the list of affected files is expected to follow.
std::u16string UndoDryRunText(std::u16string_view title, std::u16string_view amount) {
  return u"撤销" + std::u16string(title) + u"将" + std::u16string(amount) +
         u"（试运行，没有改动任何文件）：";
}

std::u16string UndoDoneText(std::u16string_view title, std::u16string_view amount) {
  return u"已撤销" + std::u16string(title) + u"：已" + std::u16string(amount) + u"。";
}

// Announces a list of changed files; the Reason functions below word what is wrong with one of
// them.
std::u16string UndoRefusedText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：以下文件在这次安装之后被改动过";
}

std::u16string UndoFileFailedMessage(std::u16string_view path, const Error& error) {
  return u"无法恢复文件 \"" + std::u16string(path) + u"\"（" + error.message + u"）";
}

std::u16string UndoFileUnreadableReason(const Error& error) {
  return u"无法读取（" + error.message + u"）";
}

// Three lengths of the same type, in the order found now, before the install, after the install.
std::u16string UndoLengthChangedReason(uint64_t now, uint64_t before, uint64_t after) {
  return u"现在长度为 " + GroupedNumber(now) + u" 字节，安装前为 " + GroupedNumber(before) +
         u" 字节，安装后为 " + GroupedNumber(after) + u" 字节";
}

std::u16string UndoValueChangedReason(uint64_t offset) {
  // Turns a byte offset into a record number counted from 1: offset 16 is record 3, and so is 20,
  // where that record's value starts.
  return u"第 " + GroupedNumber(offset / 8 + 1) + u" 条记录的数值已被改动";
}

std::u16string UndoNoSuchInstallText(int number) {
  return u"没有第 " + GroupedNumber(static_cast<uint64_t>(number)) +
         u" 次安装可以撤销（用 velmora-install history 查看各次安装的编号）";
}

std::u16string UndoAlreadyTakenBackText(std::u16string_view title) {
  return std::u16string(title) + u"已经撤销过了";
}

std::u16string UndoChangedNothingText(std::u16string_view title) {
  return std::u16string(title) + u"没有改动任何记录文件，无需撤销";
}

// The heading for lines from UndoFolderDifferenceLine, which shows one setting's journaled folder
// and then its present one.
std::u16string UndoFoldersDifferText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：安装记录里的文件夹和位置文件现在所设的不同。请把位置文件改回安装时的文件夹后再撤销";
}

std::u16string UndoFolderDifferenceLine(FolderSetting setting, std::u16string_view journaled,
                                        std::u16string_view now) {
  return u"第 " + NumberToUtf16(LocationLineNumber(setting)) + u" 行：安装时为 \"" +
         std::u16string(journaled) + u"\"，现在为 \"" + std::u16string(now) + u"\"";
}

std::u16string UndoStrayPathsText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：安装记录里有以下路径不在所设文件夹的记录文件、文本副本或新建文件夹之列（安装记录可能被改动过）";
}

// Heads a list of UndoLaterInstallLine entries, each pairing a later install's title with one
// record file it also changed.
std::u16string UndoLaterInstallText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：以下较晚的安装还没有撤销，又改动了同样的记录文件。请先撤销它们";
}

std::u16string UndoLaterInstallLine(std::u16string_view later_title, std::u16string_view path) {
  return std::u16string(later_title) + u"：" + std::u16string(path);
}

// The amount must cover only what was really taken back, because the text states it as done before
// the remaining files are listed.
std::u16string UndoPartlyDoneText(std::u16string_view title, std::u16string_view amount) {
  return u"只撤销了" + std::u16string(title) + u"的一部分：已" + std::u16string(amount) +
         u"；以下文件没有撤销：";
}

std::u16string UndoCopyKeptLine(std::u16string_view path) {
  return u"保留文本副本 " + std::u16string(path) + u"（较晚的安装又写过它）";
}

}  // namespace velmora
