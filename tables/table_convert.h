// A spreadsheet's table turned into a source file: which cells are the
// code, the date and the value, each cell read as the spreadsheet writes
// it, and each row written as a line of the layout its name picks (the
// Orvane fixed columns for a name that begins with a number, else the DZH
// line). What the conversion chose, the first lines it writes and the rows
// it left out come back as plain values, for the console and the window to
// show. Pure: the lines come in through TableLines, the source lines go out
// through a function.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "source/conversions.h"

namespace velmora {

// ---- one cell -------------------------------------------------------------

enum class Market { kShanghai, kShenzhen };

// A stock code as a table holds it: 1 to 6 digits (leading zeros the
// spreadsheet dropped are put back), with an optional market given as
// "sh"/"sz" before it or ".sh"/".sz" after it, in any letter case.
struct TableCode {
  std::u16string digits;          // six
  std::optional<Market> market;   // when the cell gives it
};
std::optional<TableCode> ReadTableCode(std::u16string_view cell);

// The market of a code by its first digit, when no market is given:
// Shanghai for 6, 9 and 5, Shenzhen for 0, 2, 3 and 1, none for the rest.
std::optional<Market> MarketOfFirstDigit(std::u16string_view six_digits);

// A market cell: sh, 上海, 沪, 上证 or 1; sz, 深圳, 深, 深证 or 0.
std::optional<Market> ReadMarketCell(std::u16string_view cell);

// A date as a table writes it: 2024/1/5, 2024-1-5, 2024.1.5, 2024年1月5日
// or 20240105, any of them followed by a blank and a time (2024/1/5 0:00).
// Years 1000 to 9999; the date must exist.
std::optional<CivilDate> ReadTableDate(std::u16string_view cell);

// A spreadsheet's serial day number (1 is 1900-01-01; 60, the spreadsheet's
// 29 February 1900, is no date), a time of day after the point ignored.
bool LooksLikeSerialDay(std::u16string_view cell);
std::optional<CivilDate> ReadSerialDay(std::u16string_view cell);

// Why a value cell, or a whole row, is left out.
enum class LeftOutReason {
  kEmptyValue,       // the value cell is empty
  kErrorValue,       // #N/A, #DIV/0!, #VALUE! and the spreadsheet's other errors
  kTextValue,        // the value cell is not a number
  kPercentValue,     // a percent sign in a column whose other cells have none
  kValueOutOfRange,  // beyond single precision
  kNotACode,
  kUnknownMarket,    // no market given, and the first digit tells none
  kBadMarket,        // the market cell names no market, or another than the code's
  kNotADate,
};
inline constexpr size_t kLeftOutReasonCount = 9;

// A value cell read: the number as a plain decimal text ("1234.5"), or why
// it is left out. `percent_column`: the column's cells all carry "%",
// which is then dropped (12.5% is written as 12.5).
struct TableValue {
  std::u16string number;  // ASCII: sign, digits, ".", exponent
  std::optional<LeftOutReason> left_out;
};
TableValue ReadTableValue(std::u16string_view cell, bool percent_column);

// ---- the whole table ------------------------------------------------------

enum class TableShape {
  kLong,             // one record a row: a code, a date and a value column
  kDatesAcross,      // codes down the first column, dates along the first row
  kCodesAcross,      // dates down the first column, codes along the first row
};

enum class ColumnKind { kCode, kDate, kValue, kMarket };

// Why a column was taken.
enum class ColumnReason {
  kHeader,     // its header names it
  kOnlyOther,  // the one column left besides those named
  kContent,    // what its cells hold
};

struct ChosenColumn {
  ColumnKind kind = ColumnKind::kCode;
  size_t index = 0;           // from 0
  std::u16string header;      // its header cell, empty without a header row
  ColumnReason reason = ColumnReason::kContent;
};

// Why a table gives no source file at all.
enum class TableRefusal {
  kNone,
  kEmpty,          // no row holds anything
  kNoColumns,      // no code, date and value columns can be told
  kManyValues,     // several columns could be the value: `candidates` names them
  kNoRecords,      // every row is left out
};

struct LeftOutCell {
  int line_number = 0;  // the table's line the row begins on
  size_t column = 0;    // from 1
  std::u16string cell;  // the cell that made it
  LeftOutReason reason = LeftOutReason::kEmptyValue;
};

// A line written, and the table line it comes from.
struct WrittenLine {
  int line_number = 0;
  std::u16string line;
};

// How many left-out cells of each reason the look keeps by line, and how
// many written lines it shows.
inline constexpr size_t kLeftOutShownPerReason = 20;
inline constexpr size_t kFirstLinesShown = 5;

// What the conversion chose and did: the look before anything is written.
struct TableLook {
  TableRefusal refusal = TableRefusal::kNone;
  std::vector<std::u16string> candidates;  // kManyValues: the columns' headers
  char16_t separator = u'\t';
  TableShape shape = TableShape::kLong;
  bool header_row = false;
  std::vector<ChosenColumn> columns;  // long tables: code, date, value, market if any
  bool serial_dates = false;          // the dates are serial day numbers
  bool percent_values = false;        // every value carries "%", dropped
  bool market_by_first_digit = false; // some code had no market given
  // The source file: the table's name with ".txt"; Orvane's signals_user_N
  // when the name begins with the number N, else the DZH series of the name.
  std::u16string source_name;
  std::u16string orvane_number;  // N, or empty for DZH
  uint64_t records = 0;          // lines written
  std::vector<WrittenLine> first_lines;
  std::array<uint64_t, kLeftOutReasonCount> left_out_counts{};
  std::vector<LeftOutCell> left_out;  // at most kLeftOutShownPerReason of each reason
  uint64_t LeftOutTotal() const;
};

// The source file name of a table: its name without the last extension,
// with ".txt".
std::u16string TableSourceName(std::u16string_view table_name);

class TableLines;

// Converts the table in `lines` (read from the start, more than once) of
// the file `table_name`, calling `write_line` with each source line in
// table order (none when the table is refused). Values are written with
// the locale's decimal separator from `conversions`, so that the install
// reads each exactly as the table has it.
TableLook ConvertTable(TableLines& lines, std::u16string_view table_name,
                       const ConversionSettings& conversions,
                       const std::function<void(std::u16string_view line)>& write_line);

}  // namespace velmora
