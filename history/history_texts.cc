/*
 * Puts together the history texts that carry a number, time, button or path. The functions only
 * join strings: the callers do the counting and the choice of entries, and a part that would say
 * nothing is left out rather than shown as zero.
 */
#include "history/history_texts.h"

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "os/os.h"

namespace velmora {

std::u16string UndoesInstallText(int number) {
  return u"撤销第 " + NumberToUtf16(number) + u" 次安装";
}

std::u16string DetailsTitleText(int number, std::u16string_view time, std::u16string_view button) {
  return u"第 " + NumberToUtf16(number) + u" 次安装（" + std::u16string(time) + u"，" +
         std::u16string(button) + u"）";
}

std::u16string DetailsRecordFilesHeading(uint64_t count) {
  return u"改动的记录文件（" + GroupedNumber(count) + u" 个）：";
}

std::u16string DetailsMoreFilesText(uint64_t more) {
  return u"……还有 " + GroupedNumber(more) + u" 个记录文件";
}

std::u16string DetailsMoreValuesText(uint64_t more) {
  return u"……还有 " + GroupedNumber(more) + u" 个数值";
}

// The new-file mark and the corrections are optional, but the records part is written even for 0.
// A created file with 2 records and 1 corrected value gives path, "新建，新增 2 条记录，改正 1 个数值".
std::u16string DetailsRecordFileLine(std::u16string_view path, bool created, uint64_t records,
                                     uint64_t corrected) {
  std::u16string line = PathForDisplay(path) + u"：";
  if (created) line += u"新建，";
  line += u"新增 " + GroupedNumber(records) + u" 条记录";
  if (corrected > 0) line += u"，改正 " + GroupedNumber(corrected) + u" 个数值";
  return line;
}

// With `values` 0 the middle part is dropped, while the record and file counts stay.
std::u16string HistoryAmountText(uint64_t records, uint64_t values, uint64_t record_files) {
  std::u16string text = u"新增 " + GroupedNumber(records) + u" 条记录";
  if (values > 0) text += u"，改正 " + GroupedNumber(values) + u" 个数值";
  return text + u"（" + GroupedNumber(record_files) + u" 个记录文件）";
}

std::u16string RemovedSeriesText(std::u16string_view folders, uint64_t record_files) {
  return u"删除 " + std::u16string(folders) + u"（" + NumberToUtf16(record_files) + u" 个记录文件）";
}

std::u16string RemovedByText(int removal) {
  return u"第 " + NumberToUtf16(removal) + u" 次记录删除";
}

}  // namespace velmora
