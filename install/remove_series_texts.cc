/*
 * Words the sentences shown when a record folder is looked at, removed or refused. The functions
 * touch no files and keep no state; callers pass in numbers, names and paths and get back one
 * piece of text. Some pieces end in a colon and need further lines after them, while others are
 * whole sentences.
 */
#include "install/remove_series_texts.h"

#include "base/text_helpers.h"
#include "base/unicode.h"

namespace velmora {

std::u16string SeriesLengthReason(uint64_t length, uint64_t journaled) {
  if (length < journaled) {
    return u"文件长 " + NumberToUtf16(length) + u" 字节，比安装记录里的安装写入的 " +
           NumberToUtf16(journaled) + u" 字节短，已被其他程序改动";
  }
  // The shorter case has returned above, so this unsigned subtraction cannot wrap: 56 bytes
  // against 40 journaled gives 16. Call this only when the lengths differ, as equal ones would
  // read as 0 foreign bytes.
  return u"有 " + NumberToUtf16(length - journaled) + u" 字节不是安装写入的：文件长 " +
         NumberToUtf16(length) + u" 字节，安装记录里的安装共写入 " + NumberToUtf16(journaled) +
         u" 字节";
}

// `record_index` counts from zero, but the text counts records from one and bytes from zero, at 8
// bytes a record: index 2 reads as record 3, from byte 16.
std::u16string SeriesRecordChangedReason(uint64_t record_index) {
  return u"第 " + NumberToUtf16(record_index + 1) + u" 条记录（第 " +
         NumberToUtf16(record_index * 8) + u" 字节起）与安装记录不同，已被其他程序改动";
}

std::u16string SeriesUnreadableReason(std::u16string_view message) {
  return u"打不开：" + std::u16string(message);
}

std::u16string SeriesMoreReasonsLine(uint64_t more) {
  return u"……还有 " + NumberToUtf16(more) + u" 处";
}

std::u16string SeriesInstallsText(const std::vector<int>& installs) {
  if (installs.empty()) return u"无";
  std::u16string text = u"第 ";
  for (size_t i = 0; i < installs.size(); ++i) {
    text += (i > 0 ? u"、" : u"") + NumberToUtf16(installs[i]);
  }
  return text + u" 次安装";
}

std::u16string SeriesAmountText(size_t files, uint64_t records) {
  return NumberToUtf16(files) + u" 个记录文件，共 " + GroupedNumber(records) + u" 条记录";
}

std::u16string SeriesRefusedText(std::u16string_view name) {
  return u"不能删除 " + std::u16string(name) + u"，什么也没有改动：";
}

// `amount` goes in as finished text, a phrase such as SeriesAmountText returns.
std::u16string SeriesDryRunText(std::u16string_view program, std::u16string_view name,
                                std::u16string_view amount) {
  return u"可以删除" + std::u16string(program) + u"的 " + std::u16string(name) + u"（" +
         std::u16string(amount) + u"，都是 Velmora 安装写入的），会删除：";
}

std::u16string SeriesRemovedText(std::u16string_view program, std::u16string_view name,
                                 std::u16string_view amount) {
  return u"已删除" + std::u16string(program) + u"的 " + std::u16string(name) + u"（" +
         std::u16string(amount) + u"）。";
}

std::u16string SeriesRemoveFileLine(std::u16string_view path, uint64_t length) {
  return u"删除 " + std::u16string(path) + u"（" + NumberToUtf16(length) + u" 字节）";
}

std::u16string SeriesRemoveFolderLine(std::u16string_view path) {
  return u"删除文件夹 " + std::u16string(path);
}

std::u16string SeriesQuestionText(std::u16string_view program, std::u16string_view name,
                                  std::u16string_view folder, std::u16string_view amount) {
  return u"删除" + std::u16string(program) + u"的 " + std::u16string(name) + u" 吗？\n\n" +
         std::u16string(folder) + u"\n里的 " + std::u16string(amount) +
         u"都会删除，这个文件夹也会删除。\n删除后不能撤销，需要时只能重新安装源文件。";
}

// Both counts are size_t, so swapping them would compile unnoticed: `removed` comes first, the
// total second.
std::u16string SeriesPartlyRemovedText(std::u16string_view name, size_t removed, size_t files) {
  return u"只删除了 " + std::u16string(name) + u" 的 " + NumberToUtf16(removed) + u" 个记录文件（共 " +
         NumberToUtf16(files) + u" 个）：";
}

std::u16string SeriesChangedSinceLine(std::u16string_view path) {
  return std::u16string(path) + u"：检查之后又被改动，没有删除";
}

std::u16string SeriesFileNotRemovedLine(std::u16string_view path, std::u16string_view message) {
  return std::u16string(path) + u"：没有删除：" + std::u16string(message);
}

}  // namespace velmora
