// The fixed texts of a stock's lookup and of its records as a table: the
// line that names each record file found, the word when none is, and the
// table's marks, worded as the record file listing words them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "readback/record_lookup.h"

namespace velmora {

// "Orvane" or "大智慧", as the window's buttons name the programs.
std::u16string StockProgramName(StockProgram program);

// The folder a file lies in, as the trader knows it: "signals_user_5", the
// series' name, or "selfdata" for the self-data folder itself.
std::u16string StockFolderName(const StockRecordFile& file);

// The records and the last day of a file found ("3 条记录，最后日期
// 2017-08-09"), or why it could not be read.
std::u16string StockFileCountsText(const StockRecordFile& file);

// One line per file found: "Orvane signals_user_5 "D:\…\1_600000.dat"：3 条记录，…".
std::u16string StockFileLine(const StockRecordFile& file);

// One line per entry passed over: "跳过 Orvane signals_user_5 "D:\…\1_600000.dat"：
// 不是普通文件，而是文件夹".
std::u16string PassedOverLine(const PassedOverEntry& entry);

// Why an entry the lookup passed over is none of its folders or files.
inline constexpr char16_t kNotAFolderText[] = u"不是文件夹，而是文件";
// "打不开（Too many levels of symbolic links）": the system's reason.
std::u16string CannotReachText(const Error& error);

// "股票 600000 的记录文件 2 个：".
std::u16string StockFilesHeading(std::u16string_view code, size_t files);

// "没有找到股票 600000 的记录文件（找过 Orvane 的 3 个 signals_user_N 文件夹和
// 大智慧的 5 个数据系列）".
std::u16string NoStockFileText(std::u16string_view code, const StockLookup& lookup);

// What was typed is no stock code.
inline constexpr char16_t kNotAStockCodeText[] =
    u"请输入股票代码：6 位数字（600000）、带市场前缀（sh600000、sz000001）或 Orvane 的文件名（1_600000）";

// A record's marks in the table, as the listing prints them: "与第 2 条日期重复",
// "早于前一条", both joined by "，".
std::u16string RecordNoteText(uint64_t same_day_as, bool earlier);

// The table's columns, and the mark of a record the newest install put in.
inline constexpr const char16_t* kRecordColumnHeadings[] = {u"序号", u"日期", u"数值", u"说明",
                                                           u"最近安装"};
inline constexpr char16_t kNewestInstallMark[] = u"新装";
// A record whose value the newest install corrected in place.
inline constexpr char16_t kCorrectedMark[] = u"改正";

// Why the table's rows of a file read before cannot be read now, and why a
// long reading of it stopped.
inline constexpr char16_t kRecordFileChangedText[] = u"文件在读出之后被改动了，请重新选择它";
inline constexpr char16_t kPassCancelledText[] = u"已取消";
// A file of more records than the table can number.
inline constexpr char16_t kTooManyRecordsText[] = u"文件的记录多于 2,147,483,647 条，无法在表格中显示";

}  // namespace velmora
