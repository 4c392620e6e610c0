/*
 * Builds the Chinese messages that undo shows, each as a new string from the arguments alone, with
 * no shared state and no file access. Messages are assembled in layers: a title from
 * UndoEntryTitle and an amount from UndoAmountText are passed as ready text into the question,
 * dry-run, outcome and refusal builders. Those two fragments therefore carry no closing
 * punctuation; the sentence around them supplies it. Counts go through GroupedNumber, and most
 * paths through PathForDisplay.
 */
#include "undo/undo_texts.h"

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "os/os.h"

namespace velmora {

std::u16string UndoEntryTitle(int number, std::u16string_view time, std::u16string_view command) {
  // The views are copied into strings because operator+ does not join a std::u16string with a
  // u16string_view. The cast means a negative number would appear as a huge one.
  return u"第 " + GroupedNumber(static_cast<uint64_t>(number)) + u" 次安装（" +
         std::u16string(time) + u"，" + std::u16string(command) + u"）";
}

std::u16string UndoAmountText(uint64_t files, uint64_t records, uint64_t values, uint64_t copies) {
  // The text starts at the verb phrase with no subject, so it reads correctly after both 将 (will)
  // and 已 (has). Files and records are stated even when zero.
  std::u16string text = u"从 " + GroupedNumber(files) + u" 个记录文件收回 " +
                        GroupedNumber(records) + u" 条记录";
  // Zero counts are left out: 2 files, 4 records, 1 value and 0 copies end after the value clause.
  if (values > 0) text += u"，改回 " + GroupedNumber(values) + u" 个数值";
  if (copies > 0) text += u"，删除 " + GroupedNumber(copies) + u" 个文本副本";
  return text;
}

std::u16string UndoQuestionText(std::u16string_view title, std::u16string_view amount) {
  return u"撤销" + std::u16string(title) + u"？\n将" + std::u16string(amount) + u"。";
}

std::u16string UndoDryRunText(std::u16string_view title, std::u16string_view amount) {
  return u"撤销" + std::u16string(title) + u"将" + std::u16string(amount) +
         u"（试运行，没有改动任何文件）：";
}

std::u16string UndoDoneText(std::u16string_view title, std::u16string_view amount) {
  return u"已撤销" + std::u16string(title) + u"：已" + std::u16string(amount) + u"。";
}

std::u16string UndoRefusedText(std::u16string_view title) {
  // Ends without a full stop because the list of files and reasons follows.
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：以下文件在这次安装之后被改动过";
}

std::u16string UndoFilesUnreadableText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) + u"，没有改动任何文件：以下文件打不开";
}

// Has no closing full stop, since kUndoRunAgainText begins with one and can be joined directly.
std::u16string UndoFileFailedMessage(std::u16string_view path, const Error& error) {
  return u"无法恢复文件 \"" + PathForDisplay(path) + u"\"（" + error.message + u"）";
}

std::u16string UndoFileUnreadableReason(const Error& error) {
  return u"无法读取（" + error.message + u"）";
}

// All three lengths share one type, so swapped arguments would compile and misreport: the order is
// now, before, after.
std::u16string UndoLengthChangedReason(uint64_t now, uint64_t before, uint64_t after) {
  return u"现在长度为 " + GroupedNumber(now) + u" 字节，安装前为 " + GroupedNumber(before) +
         u" 字节，安装后为 " + GroupedNumber(after) + u" 字节";
}

std::u16string UndoValueChangedReason(uint64_t offset) {
  // Turns a byte offset into a record number counted from 1, at 8 bytes a record. Offsets 0 to 7
  // give 1; offset 20 gives 20 / 8 + 1 = 3.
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

std::u16string UndoFoldersDifferText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：安装记录里的文件夹和位置文件现在所设的不同。请把位置文件改回安装时的文件夹后再撤销";
}

std::u16string UndoFolderDifferenceLine(FolderSetting setting, std::u16string_view journaled,
                                        std::u16string_view now) {
  // The journaled folder comes first and the current one second; both are views, so the compiler
  // cannot catch a swap.
  return u"第 " + NumberToUtf16(LocationLineNumber(setting)) + u" 行：安装时为 \"" +
         PathForDisplay(journaled) + u"\"，现在为 \"" + PathForDisplay(now) + u"\"";
}

std::u16string UndoStrayPathsText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：安装记录里有以下路径不在所设文件夹的记录文件、文本副本或新建文件夹之列（安装记录可能被改动过）";
}

std::u16string UndoLaterInstallText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：以下较晚的安装还没有撤销，又改动了同样的记录文件。请先撤销它们";
}

std::u16string UndoLaterInstallLine(std::u16string_view later_title,
                                    const std::vector<std::u16string>& paths) {
  std::u16string text = std::u16string(later_title) + u"：";
  // Checking the size as well as the limit lets shorter lists through; an empty one leaves just
  // the title and colon.
  for (size_t i = 0; i < paths.size() && i < kNamedLaterInstallFiles; ++i) {
    if (i > 0) text += u"、";
    text += PathForDisplay(paths[i]);
  }
  // The count is the total, including the paths already named: 50 paths give three names and then
  // 50, not 47. Exactly three paths get no count.
  if (paths.size() > kNamedLaterInstallFiles) {
    text += u" 等 " + GroupedNumber(paths.size()) + u" 个记录文件";
  }
  return text;
}

std::u16string UndoPartlyDoneText(std::u16string_view title, std::u16string_view amount) {
  return u"只撤销了" + std::u16string(title) + u"的一部分：已" + std::u16string(amount) +
         u"；以下文件没有撤销：";
}

std::u16string UndoCopyKeptLine(std::u16string_view path) {
  return u"保留文本副本 " + PathForDisplay(path) + u"（较晚的安装又写过它）";
}

std::u16string UndoForeignGrowthLine(std::u16string_view path, uint64_t bytes) {
  return std::u16string(path) + u"：安装没有写入这个文件，它后来多出的 " + GroupedNumber(bytes) +
         u" 字节是其他程序写的，保持原样";
}

std::u16string UndoMadeFileKeptLine(std::u16string_view path, uint64_t bytes) {
  return std::u16string(path) + u"：安装新建了这个文件但没有写入，其他程序已写入 " +
         GroupedNumber(bytes) + u" 字节，保持原样";
}

std::u16string UndoMoreRefusalsLine(uint64_t more) {
  // Here the number is the remainder beyond the files already listed, unlike the total in
  // UndoLaterInstallLine.
  return u"……另有 " + GroupedNumber(more) + u" 个文件也是这样";
}

std::u16string UndoRemoveLine(std::u16string_view path) { return u"删除 " + PathForDisplay(path); }

std::u16string UndoRestoreLine(std::u16string_view path, uint64_t length) {
  return u"恢复为 " + GroupedNumber(length) + u" 字节 " + PathForDisplay(path);
}

std::u16string UndoRemoveCopyLine(std::u16string_view path) {
  return u"删除文本副本 " + PathForDisplay(path);
}

}  // namespace velmora
