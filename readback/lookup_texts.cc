#include "readback/lookup_texts.h"

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/config_texts.h"
#include "config/record_folders.h"
#include "os/os.h"
#include "records/day_record_text.h"

namespace velmora {

std::u16string StockProgramName(StockProgram program) {
  return program == StockProgram::kOrvane ? kOrvaneName : kDzhName;
}

std::u16string StockFolderName(const StockRecordFile& file) {
  return file.folder.empty() ? kDzhSelfDataFolder : file.folder;
}

std::u16string StockFileCountsText(const StockRecordFile& file) {
  if (file.error.failed()) return u"读不了：" + file.error.message;
  std::u16string text = GroupedNumber(file.records) + u" 条记录";
  if (file.last_day) text += u"，最后日期 " + DateText(*file.last_day);
  return text;
}

std::u16string StockFileLine(const StockRecordFile& file) {
  return StockProgramName(file.program) + u" " + StockFolderName(file) + u" \"" + PathForDisplay(file.path) +
         u"\"：" + StockFileCountsText(file);
}

std::u16string PassedOverLine(const PassedOverEntry& entry) {
  std::u16string text = u"跳过 " + StockProgramName(entry.program) + u" ";
  if (!entry.folder.empty()) text += entry.folder + u" ";
  return text + u"\"" + PathForDisplay(entry.path) + u"\"：" + entry.reason;
}

std::u16string CannotReachText(const Error& error) { return u"打不开（" + error.message + u"）"; }

std::u16string StockFilesHeading(std::u16string_view code, size_t files) {
  return u"股票 " + std::u16string(code) + u" 的记录文件 " + NumberToUtf16(files) + u" 个：";
}

std::u16string NoStockFileText(std::u16string_view code, const StockLookup& lookup) {
  return u"没有找到股票 " + std::u16string(code) + u" 的记录文件（找过 Orvane 的 " +
         NumberToUtf16(lookup.orvane_folders) + u" 个 signals_user_N 文件夹和大智慧的 " +
         NumberToUtf16(lookup.dzh_series) + u" 个数据系列）";
}

std::u16string RecordNoteText(uint64_t same_day_as, bool earlier) {
  std::u16string text;
  if (same_day_as != 0) text = u"与第 " + NumberToUtf16(same_day_as) + u" 条日期重复";
  if (earlier) text += text.empty() ? u"早于前一条" : u"，早于前一条";
  return text;
}

}  // namespace velmora
