/*
 * Turns the rows of a table into source lines of one stock, one date and one value each.
 * ConvertTable makes several passes over the same TableLines, each starting with a Rewind:
 * CountTable tallies what the cells of each column can be read as, Chooser settles the layout and
 * the columns from those tallies, and Writer reads the rows again and hands each finished line to
 * the caller. Plan carries the choices from Chooser to Writer, and both add to one TableLook,
 * which ends up with the columns, the refusal, the record count and the cells left out. Counting
 * and writing go through the same cell readers or the same rules, so a form added to a reader also
 * changes which columns are chosen.
 */
#include "tables/table_convert.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "source/source_files.h"
#include "tables/table_reader.h"

namespace velmora {
namespace {

// The rows the columns are told apart by. The rules about a whole column
// (serial dates, a percent column) are checked on every row when the
// sample finds them.
constexpr uint64_t kSampleRows = 1000;

// Besides space and tab this takes the no-break space (00A0) and the ideographic space (3000),
// which tables with Chinese text often hold around a cell.
bool IsCellBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x3000; }

std::u16string_view TrimCell(std::u16string_view cell) {
  while (!cell.empty() && IsCellBlank(cell.front())) cell.remove_prefix(1);
  while (!cell.empty() && IsCellBlank(cell.back())) cell.remove_suffix(1);
  return cell;
}

// Has no checks of its own: the text must be digits only and short enough for an int. The callers
// limit it to seven digits at most before they call.
int DigitsValue(std::u16string_view digits) {
  int value = 0;
  for (const char16_t c : digits) value = value * 10 + (c - u'0');
  return value;
}

// Only `text` is folded, so `lower_name` must be given in lower case already; a name with a
// capital letter in it would match nothing.
bool EqualsFolded(std::u16string_view text, std::u16string_view lower_name) {
  if (text.size() != lower_name.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(text[i]) != lower_name[i]) return false;
  }
  return true;
}

bool IsOneOf(std::u16string_view cell, std::initializer_list<std::u16string_view> names) {
  for (const std::u16string_view name : names) {
    if (EqualsFolded(cell, name)) return true;
  }
  return false;
}

// The column a header cell names.
std::optional<ColumnKind> HeaderKind(std::u16string_view cell) {
  // The whole trimmed cell has to equal a name. A cell that only contains one, such as 上市日期, is no
  // header.
  cell = TrimCell(cell);
  if (IsOneOf(cell, {u"代码", u"股票代码", u"证券代码", u"code"})) return ColumnKind::kCode;
  if (IsOneOf(cell, {u"日期", u"交易日期", u"date"})) return ColumnKind::kDate;
  if (IsOneOf(cell, {u"数值", u"值", u"value"})) return ColumnKind::kValue;
  if (IsOneOf(cell, {u"市场", u"market"})) return ColumnKind::kMarket;
  return std::nullopt;
}

// The error values a formula cell shows.
bool IsErrorCell(std::u16string_view cell) {
  if (cell.empty() || cell.front() != u'#') return false;
  return IsOneOf(cell, {u"#n/a", u"#div/0!", u"#value!", u"#ref!", u"#name?", u"#num!",
                        u"#null!", u"#spill!", u"#calc!", u"#getting_data", u"#field!",
                        u"#blocked!", u"#connect!", u"#busy!", u"#unknown!"});
}

bool EndsWithPercent(std::u16string_view cell) {
  return !cell.empty() && (cell.back() == u'%' || cell.back() == 0xFF05);  // ％
}

// The month is tested before the day because DaysInMonth is asked about it. Every date reader here
// ends in this function, so a CivilDate from them has a four-digit year, which the fixed-width
// date in Writer::Record needs.
std::optional<CivilDate> CheckedDate(int year, int month, int day) {
  if (year < 1000 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return CivilDate{year, month, day};
}

// "0:00", "15:30:00", "9:30:00.5".
bool IsTimeOfDay(std::u16string_view text) {
  // Only the form is tested, as the callers drop the time. The colon is required so that
  // "2024-01-05 7" is not taken for a date with a time.
  if (text.empty() || !IsAsciiDigit(text.front())) return false;
  bool colon = false;
  for (const char16_t c : text) {
    if (c == u':') colon = true;
    else if (!IsAsciiDigit(c) && c != u'.') return false;
  }
  return colon;
}

// Digits up to `stop`, 1 to `max_digits` of them.
bool TakeNumber(std::u16string_view& text, size_t max_digits, int& value) {
  // Takes the whole run of digits or nothing: "202401" with a limit of 4 fails rather than giving
  // 2024 and leaving "01". On failure `text` and `value` stay as they were.
  size_t n = 0;
  while (n < text.size() && IsAsciiDigit(text[n])) ++n;
  if (n == 0 || n > max_digits) return false;
  value = DigitsValue(text.substr(0, n));
  text.remove_prefix(n);
  return true;
}

// Leaves `text` alone when the character is not there, so a caller can ignore the result for an
// optional character, as ReadTableDate does for 日.
bool TakeChar(std::u16string_view& text, char16_t c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Per column: what the cells of the sample hold, and the all-cells counts.
// Per column: what the cells of the sample hold.
struct ColumnStats {
  // One cell may count in several fields at once: "000001" is a code, a strong code, a number and
  // a serial day. The base for the shares that MostOf tests.
  uint64_t filled = 0;        // non-empty cells
  uint64_t dates = 0;         // dates
  uint64_t strong_codes = 0;  // six digits or a market given
  uint64_t codes = 0;         // any code
  uint64_t numbers = 0;       // a number, an error or a percent
  uint64_t serials = 0;       // serial day numbers
  // The base for `percents`: a formula error shows no percent sign, so it must not keep a column
  // from being a percent column.
  uint64_t values = 0;        // not an error cell
  uint64_t percents = 0;      // of those, ending in "%"
};

// Tries each reader on the cell on its own and counts each that accepts it; which meaning wins is
// decided later, by Chooser, over the whole column.
void CountCell(std::u16string_view cell, ColumnStats& stats) {
  cell = TrimCell(cell);
  if (cell.empty()) return;
  ++stats.filled;
  if (LooksLikeSerialDay(cell)) ++stats.serials;
  const bool error = IsErrorCell(cell);
  if (!error) {
    ++stats.values;
    if (EndsWithPercent(cell)) ++stats.percents;
  }
  if (ReadTableDate(cell)) ++stats.dates;
  if (const std::optional<TableCode> code = ReadTableCode(cell)) {
    ++stats.codes;
    // The size is that of the cell as typed, not of the padded code: "600000" is strong, while "1"
    // reads as 000001 but counts only as a weak code, since any small number would do the same.
    if (code->market || TrimCell(cell).size() == 6) ++stats.strong_codes;
  }
  // Read as if in a percent column, so that "12.5%" counts as a number here. Whether percents are
  // accepted is known only once the whole column is counted.
  const TableValue value = ReadTableValue(cell, true);
  if (!value.left_out || value.left_out == LeftOutReason::kErrorValue) ++stats.numbers;
}

// Half is enough: 3 of 6 passes, 2 of 5 does not. An empty column gives false, so it is never
// chosen by its content.
bool MostOf(uint64_t part, uint64_t whole) { return whole > 0 && part * 2 >= whole; }

void AddStats(const ColumnStats& from, ColumnStats& to) {
  to.filled += from.filled;
  to.dates += from.dates;
  to.strong_codes += from.strong_codes;
  to.codes += from.codes;
  to.numbers += from.numbers;
  to.serials += from.serials;
  to.values += from.values;
  to.percents += from.percents;
}

// The whole table's counts, its first row apart (a header, or data).
struct TableStats {
  // Kept as typed, at its own length. The count vectors may be wider when later rows have more
  // cells, so an index of a column is looked up here through CellOf.
  std::vector<std::u16string> first_row;
  int first_line = 0;
  std::vector<ColumnStats> first;  // of the first row alone
  std::vector<ColumnStats> rest;   // of the other rows of the sample
  uint64_t rows = 0;               // of the sample
  bool whole = true;               // the sample is the whole table
};

TableStats CountTable(TableLines& lines, char16_t separator) {
  TableStats stats;
  lines.Rewind();
  TableRowReader rows(lines, separator);
  while (rows.Next()) {
    // Tested after a row was read, so `whole` turns false only when there is a row beyond the
    // sample. The first row is counted too: 1001 rows are tallied, and the 1002nd ends the loop.
    if (stats.rows > kSampleRows) {
      stats.whole = false;
      break;
    }
    const bool first = stats.rows == 0;
    std::vector<ColumnStats>& columns = first ? stats.first : stats.rest;
    // Rows may differ in length; the counts grow to the widest row seen.
    if (columns.size() < rows.size()) columns.resize(rows.size());
    if (first) stats.first_line = rows.line_number();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (first) stats.first_row.emplace_back(rows.cell(i));
      CountCell(rows.cell(i), columns[i]);
    }
    ++stats.rows;
  }
  // Both vectors get the same width, so Chooser can use one index for both and add them column by
  // column.
  const size_t width = std::max(stats.first.size(), stats.rest.size());
  stats.first.resize(width);
  stats.rest.resize(width);
  return stats;
}

std::u16string_view CellOf(const std::vector<std::u16string>& row, size_t i) {
  return i < row.size() ? std::u16string_view(row[i]) : std::u16string_view();
}

// A wide table's first row: every filled cell after the first a date (or a
// code), and none of them a header name.
bool FirstRowAcross(const TableStats& stats, bool dates) {
  // The corner cell is skipped whatever it holds, and blank cells are passed over, but at least
  // one filled cell is needed: a row with nothing after its first cell is no wide header.
  size_t filled = 0;
  for (size_t i = 1; i < stats.first_row.size(); ++i) {
    const std::u16string_view cell = TrimCell(stats.first_row[i]);
    if (cell.empty()) continue;
    const bool fits = dates ? ReadTableDate(cell).has_value() : ReadTableCode(cell).has_value();
    if (!fits) return false;
    ++filled;
  }
  return filled > 0;
}

// True when every filled cell of the columns `begin` to `end` (exclusive),
// below the first row, passes `test`: a whole-column rule the sample found,
// checked on the rows past it.
template <typename Test>
bool EveryCell(TableLines& lines, char16_t separator, size_t begin, size_t end, Test test) {
  // Starts the table over, so the caller must rewind before its own next pass. The first row is
  // skipped since it is either a header or was already counted with the sample.
  lines.Rewind();
  TableRowReader rows(lines, separator);
  rows.Next();
  while (rows.Next()) {
    for (size_t i = begin; i < end && i < rows.size(); ++i) {
      const std::u16string_view cell = TrimCell(rows.cell(i));
      if (!cell.empty() && !test(cell)) return false;
    }
  }
  return true;
}

// Error cells pass because they say nothing about the column, the same rule by which ColumnStats
// leaves them out of `values`.
bool IsPercentOrError(std::u16string_view cell) {
  return IsErrorCell(cell) || EndsWithPercent(cell);
}

// What the two passes share: the columns chosen and how their cells read.
struct Plan {
  TableShape shape = TableShape::kLong;
  // When set, the first row gives no record of its own and ConvertTable steps over it before
  // writing.
  bool header_row = false;
  // Indexes from 0, set only for a long table. `market` may stay empty; the other three are all
  // set when ChooseLong succeeds.
  std::optional<size_t> code, date, value, market;
  // Picks the reader for the whole date column: ReadSerialDay when true, ReadTableDate otherwise.
  // The two are not mixed within a table.
  bool serial_dates = false;
  // When true the sign is dropped and the number kept as it stands, so "12.5%" becomes 12.5. When
  // false a percent cell is left out as kPercentValue.
  bool percent_values = false;
};

class Chooser {
 public:
  Chooser(const TableStats& stats, TableLook& look) : stats_(stats), look_(look) {}

  bool Choose(Plan& plan);

 private:
  bool ChooseWide(Plan& plan);
  bool ChooseLong(Plan& plan);
  const ColumnStats& Column(size_t i) const { return columns_[i]; }
  // An optional without a value equals no index, so columns not chosen yet need no test of their
  // own.
  bool Taken(size_t i) const {
    return i == plan_->code || i == plan_->date || i == plan_->value || i == plan_->market;
  }
  void Take(ColumnKind kind, size_t index, ColumnReason reason);

  const TableStats& stats_;
  TableLook& look_;
  std::vector<ColumnStats> columns_;  // the rows the columns are told by
  // Set by Choose before anything else runs; Take and Taken work through it.
  Plan* plan_ = nullptr;
};

// Copies the header text into the look only when `header_row` is set, so that flag must be settled
// before the first call.
void Chooser::Take(ColumnKind kind, size_t index, ColumnReason reason) {
  switch (kind) {
    case ColumnKind::kCode: plan_->code = index; break;
    case ColumnKind::kDate: plan_->date = index; break;
    case ColumnKind::kValue: plan_->value = index; break;
    case ColumnKind::kMarket: plan_->market = index; break;
  }
  const std::u16string header =
      plan_->header_row ? std::u16string(TrimCell(CellOf(stats_.first_row, index))) : u"";
  look_.columns.push_back(ChosenColumn{kind, index, header, reason});
}

// The wide layouts are tried first, as they ask more of the first row. ChooseWide changes the plan
// only once it has accepted the table, so ChooseLong starts from a fresh one. A headerless long
// row "600000, 2024-01-05, 12.5" is not taken as wide, because 12.5 is neither a date nor a code.
bool Chooser::Choose(Plan& plan) {
  plan_ = &plan;
  if (ChooseWide(plan)) return true;
  return ChooseLong(plan);
}

bool Chooser::ChooseWide(Plan& plan) {
  if (stats_.first_row.size() < 2 || stats_.rows < 2) return false;
  // Dates across the top are enough by themselves, but any number of up to six digits reads as a
  // code. Codes across the top therefore count only when the first column below them holds mostly
  // dates.
  const ColumnStats& first_column = stats_.rest[0];
  if (FirstRowAcross(stats_, true)) {
    plan.shape = TableShape::kDatesAcross;
  } else if (FirstRowAcross(stats_, false) && MostOf(first_column.dates, first_column.filled)) {
    plan.shape = TableShape::kCodesAcross;
  } else {
    return false;
  }
  plan.header_row = true;
  // One percent rule serves all value columns of a wide table, so their counts are added up. A
  // single plain number among them turns it off.
  ColumnStats values;
  for (size_t i = 1; i < stats_.rest.size(); ++i) AddStats(stats_.rest[i], values);
  plan.percent_values = values.percents > 0 && values.percents == values.values;
  return true;
}

bool Chooser::ChooseLong(Plan& plan) {
  const size_t width = stats_.first.size();
  // One named cell makes the row a header. This loop runs to its end before any column is taken,
  // because Take and the counts below depend on the answer.
  for (size_t i = 0; i < stats_.first_row.size(); ++i) {
    if (HeaderKind(stats_.first_row[i])) plan.header_row = true;
  }
  // The first row's counts join the others only when it is data; header words would otherwise
  // lower the share of dates or numbers in a column.
  columns_ = stats_.rest;
  if (!plan.header_row) {
    for (size_t i = 0; i < width; ++i) AddStats(stats_.first[i], columns_[i]);
  }
  if (plan.header_row) {
    // The first column of each name.
    for (size_t i = 0; i < stats_.first_row.size(); ++i) {
      const std::optional<ColumnKind> kind = HeaderKind(stats_.first_row[i]);
      if (!kind) continue;
      const bool have = (*kind == ColumnKind::kCode && plan.code) ||
                        (*kind == ColumnKind::kDate && plan.date) ||
                        (*kind == ColumnKind::kValue && plan.value) ||
                        (*kind == ColumnKind::kMarket && plan.market);
      if (!have) Take(*kind, i, ColumnReason::kHeader);
    }
  }
  // Among columns where at least half the cells read as codes, the one with the most strong codes
  // wins, then the one with the most codes, then the leftmost. A column of amounts like 12345
  // reads as codes too, but loses to one of 600000. The code has to be chosen before the date,
  // since 600000 also looks like a serial day.
  if (!plan.code) {
    std::optional<size_t> best;
    for (size_t i = 0; i < width; ++i) {
      const ColumnStats& c = Column(i);
      if (Taken(i) || !MostOf(c.codes, c.filled)) continue;
      if (!best || c.strong_codes > Column(*best).strong_codes ||
          (c.strong_codes == Column(*best).strong_codes && c.codes > Column(*best).codes)) {
        best = i;
      }
    }
    if (best) Take(ColumnKind::kCode, *best, ColumnReason::kContent);
  }
  if (!plan.date) {
    std::optional<size_t> best;
    for (size_t i = 0; i < width; ++i) {
      const ColumnStats& c = Column(i);
      if (Taken(i) || !MostOf(c.dates, c.filled)) continue;
      if (!best || c.dates > Column(*best).dates) best = i;
    }
    // Serial days are looked for only when no column holds written dates, and here every filled
    // cell must fit, not just half: plain whole numbers pass the same test. The first such column
    // is taken.
    for (size_t i = 0; !best && i < width; ++i) {
      const ColumnStats& c = Column(i);
      if (!Taken(i) && c.filled > 0 && c.serials == c.filled) best = i;
    }
    if (best) Take(ColumnKind::kDate, *best, ColumnReason::kContent);
  }
  // Also covers a date column found by its header. Cells like 45296 give no written dates but all
  // fit as serial days, so ReadSerialDay is used for the column.
  if (plan.date) {
    const ColumnStats& c = Column(*plan.date);
    plan.serial_dates = !MostOf(c.dates, c.filled) && c.filled > 0 && c.serials == c.filled;
  }
  // Columns without any filled cell are ignored. `others` are the free columns, `numeric` those of
  // them that hold mostly numbers.
  if (!plan.value) {
    std::vector<size_t> others, numeric;
    for (size_t i = 0; i < width; ++i) {
      if (Taken(i) || Column(i).filled == 0) continue;
      others.push_back(i);
      if (MostOf(Column(i).numbers, Column(i).filled)) numeric.push_back(i);
    }
    // A lone free column is the value whatever it holds; its cells that are no numbers are then
    // left out one by one when written.
    if (others.size() == 1) {
      Take(ColumnKind::kValue, others[0],
           plan.header_row ? ColumnReason::kOnlyOther : ColumnReason::kContent);
    } else if (numeric.size() == 1) {
      Take(ColumnKind::kValue, numeric[0], ColumnReason::kContent);
    } else if (numeric.size() > 1 && plan.code && plan.date) {
      // Several number columns could each be the value, so none is picked: the table is refused
      // and the candidates listed. Without a code or a date the refusal below applies instead.
      look_.refusal = TableRefusal::kManyValues;
      for (const size_t i : numeric) {
        // Without a header a column is named by its place counted from 1: index 2 shows as 第 3 列.
        look_.candidates.push_back(plan.header_row
                                       ? std::u16string(TrimCell(CellOf(stats_.first_row, i)))
                                       : u"第 " + NumberToUtf16(i + 1) + u" 列");
      }
      return false;
    }
  }
  // A missing market is no refusal, as Writer can take it from the code. Columns already taken
  // stay in the look.
  if (!plan.code || !plan.date || !plan.value) {
    look_.refusal = TableRefusal::kNoColumns;
    return false;
  }
  const ColumnStats& value = Column(*plan.value);
  plan.percent_values = value.percents > 0 && value.percents == value.values;
  // Code, date, value, then market: the order the look lists them in.
  std::sort(look_.columns.begin(), look_.columns.end(),
            [](const ChosenColumn& a, const ChosenColumn& b) { return a.kind < b.kind; });
  return true;
}

// ReadTableValue into `number` (its buffer reused cell after cell), with
// `point` for the decimal point.
std::optional<LeftOutReason> ReadNumber(std::u16string_view cell, bool percent_column,
                                        char16_t point_char, std::u16string& number) {
  // Returns nothing when the cell is a number. When a reason is returned `number` may hold part of
  // the cell, so it must not be used then.
  number.clear();
  // Most cells are a plain decimal ("-12.5"): taken as they stand.
  {
    // A shortcut that must agree with the general rules below. "-12.5" has three digits and one
    // point and is copied; "+5", "1,250" or a cell with blanks stops the loop early and goes on
    // below, as does "1.2.3" with its two points.
    size_t i = !cell.empty() && cell[0] == u'-' ? 1 : 0;
    size_t digits = 0, points = 0;
    for (; i < cell.size(); ++i) {
      if (IsAsciiDigit(cell[i])) ++digits;
      else if (cell[i] == u'.') ++points;
      else break;
    }
    if (i == cell.size() && digits > 0 && points <= 1) {
      number.assign(cell.data(), cell.size());
      if (points == 1 && point_char != u'.') {
        std::replace(number.begin(), number.end(), u'.', point_char);
      }
      return std::nullopt;
    }
  }
  cell = TrimCell(cell);
  if (cell.empty()) return LeftOutReason::kEmptyValue;
  if (IsErrorCell(cell)) return LeftOutReason::kErrorValue;
  const bool percent = EndsWithPercent(cell);
  // Trimmed again so that a blank before the sign, as in "12.5 %", does not make the cell text.
  if (percent) cell = TrimCell(cell.substr(0, cell.size() - 1));
  constexpr LeftOutReason kText = LeftOutReason::kTextValue;
  size_t pos = 0;
  if (pos < cell.size() && (cell[pos] == u'-' || cell[pos] == u'+')) {
    if (cell[pos] == u'-') number += u'-';
    ++pos;
  }
  // Commas are gathered with the digits here and judged afterwards, when it is known whether a
  // point follows.
  const size_t whole_start = pos;
  while (pos < cell.size() && (IsAsciiDigit(cell[pos]) || cell[pos] == u',')) ++pos;
  const std::u16string_view whole = cell.substr(whole_start, pos - whole_start);
  std::u16string_view fraction;
  bool point = false;
  if (pos < cell.size() && cell[pos] == u'.') {
    point = true;
    const size_t start = ++pos;
    while (pos < cell.size() && IsAsciiDigit(cell[pos])) ++pos;
    fraction = cell.substr(start, pos - start);
  }
  std::u16string_view exponent;
  if (pos < cell.size() && (cell[pos] == u'e' || cell[pos] == u'E')) {
    const size_t start = pos++;
    if (pos < cell.size() && (cell[pos] == u'+' || cell[pos] == u'-')) ++pos;
    const size_t digits = pos;
    while (pos < cell.size() && IsAsciiDigit(cell[pos])) ++pos;
    if (pos == digits) return kText;
    exponent = cell.substr(start, pos - start);
  }
  if (pos != cell.size()) return kText;
  // "1,250" has three digits after its only comma and becomes 1250, while "1,234.5" has a point,
  // so its comma can only separate thousands.
  const size_t comma = whole.find(u',');
  if (comma == std::u16string_view::npos) {
    number += whole;
  } else if (!point && whole.find(u',', comma + 1) == std::u16string_view::npos &&
             whole.size() - comma - 1 != 3 && comma > 0 && comma + 1 < whole.size()) {
    // One comma not before three digits: a decimal comma (1,25).
    number += whole.substr(0, comma);
    fraction = whole.substr(comma + 1);
    point = true;
  } else {
    // Thousands separators: groups of three after a first group of 1 to 3.
    size_t group_start = 0;
    // Runs one step past the end so that the last group is checked too. "1,234,567" has groups of
    // 1, 3 and 3 and gives 1234567; "1,2,3" fails at its second group. A leading or trailing comma
    // makes an empty group and fails as well.
    for (size_t i = 0; i <= whole.size(); ++i) {
      if (i < whole.size() && whole[i] != u',') continue;
      const size_t size = i - group_start;
      if (group_start == 0 ? (size < 1 || size > 3) : size != 3) return kText;
      number += whole.substr(group_start, size);
      group_start = i + 1;
    }
  }
  // A lone sign, point or percent sign gets this far without any digit.
  if (whole.empty() && fraction.empty()) return kText;
  if (point) {
    number += point_char;
    number += fraction;
  }
  number += exponent;
  // Tested last, so a percent cell that is no number is reported as text, and kPercentValue means
  // that the number itself was readable.
  if (percent && !percent_column) return LeftOutReason::kPercentValue;
  return std::nullopt;
}

// Writes the records of the rows as source lines.
class Writer {
 public:
  Writer(const Plan& plan, const ConversionSettings& conversions, TableLook& look,
         const std::function<void(std::u16string_view)>& write_line)
      : plan_(plan), conversions_(conversions), look_(look), write_line_(write_line),
        orvane_(!look.orvane_number.empty()) {}

  void LongRow(const TableRowReader& row);
  void WideRows(TableRowReader& rows, const std::vector<std::u16string>& first_row);

 private:
  // `digits` has exactly six characters, padded by ReadTableCode; the size of the head buffer in
  // Record counts on that.
  struct Stock {
    std::u16string digits;
    Market market = Market::kShanghai;
  };
  std::optional<Stock> ReadStock(std::u16string_view code_cell, std::u16string_view market_cell,
                                 int line_number, size_t code_column, size_t market_column);
  std::optional<CivilDate> ReadDate(std::u16string_view cell, int line_number, size_t column);
  void Record(const Stock& stock, const CivilDate& date, std::u16string_view value_cell,
              int line_number, size_t column);
  void LeaveOut(int line_number, size_t column, std::u16string_view cell, LeftOutReason reason);

  const Plan& plan_;
  const ConversionSettings& conversions_;
  TableLook& look_;
  const std::function<void(std::u16string_view)>& write_line_;
  const bool orvane_;
  // Reused from record to record to save allocations, so the view given to `write_line_` holds
  // only until the next record.
  std::u16string line_;
  std::u16string number_;
  // Starts empty together with an empty `last_date_`, so a blank date cell in the first row is
  // rightly found to be no date without being read.
  std::u16string last_date_cell_;
  std::optional<CivilDate> last_date_;
};

// Each cell is counted, but only the first kLeftOutShownPerReason of a reason are kept, so a long
// table full of bad cells does not fill the look. Columns are stored counting from 1.
void Writer::LeaveOut(int line_number, size_t column, std::u16string_view cell,
                      LeftOutReason reason) {
  const size_t index = static_cast<size_t>(reason);
  if (look_.left_out_counts[index]++ < kLeftOutShownPerReason) {
    look_.left_out.push_back(LeftOutCell{line_number, column + 1, std::u16string(cell), reason});
  }
}

std::optional<Writer::Stock> Writer::ReadStock(std::u16string_view code_cell,
                                               std::u16string_view market_cell,
                                               int line_number, size_t code_column,
                                               size_t market_column) {
  // The market comes from the code itself, then from the market cell, then from the first digit.
  // The first two must agree if both are given: sh600000 beside 深圳 is left out. A market cell
  // overrides the first digit, so 000001 beside 上海 is a Shanghai code.
  const std::optional<TableCode> code = ReadTableCode(code_cell);
  if (!code) {
    LeaveOut(line_number, code_column, code_cell, LeftOutReason::kNotACode);
    return std::nullopt;
  }
  std::optional<Market> market = code->market;
  if (!TrimCell(market_cell).empty()) {
    const std::optional<Market> stated = ReadMarketCell(market_cell);
    if (!stated || (market && *market != *stated)) {
      LeaveOut(line_number, market_column, market_cell, LeftOutReason::kBadMarket);
      return std::nullopt;
    }
    market = stated;
  }
  if (!market) {
    market = MarketOfFirstDigit(code->digits);
    look_.market_by_first_digit = true;
    if (!market) {
      LeaveOut(line_number, code_column, code_cell, LeftOutReason::kUnknownMarket);
      return std::nullopt;
    }
  }
  return Stock{code->digits, *market};
}

std::optional<CivilDate> Writer::ReadDate(std::u16string_view cell, int line_number,
                                          size_t column) {
  // A long table lists many stocks a day: a date cell like the last one is
  // the last one's date.
  if (cell != last_date_cell_) {
    last_date_cell_.assign(cell.data(), cell.size());
    last_date_ = plan_.serial_dates ? ReadSerialDay(cell) : ReadTableDate(cell);
  }
  // A bad date is remembered like a good one, but it is still counted for each row that has it.
  if (!last_date_) LeaveOut(line_number, column, cell, LeftOutReason::kNotADate);
  return last_date_;
}

void Writer::Record(const Stock& stock, const CivilDate& date, std::u16string_view value_cell,
                    int line_number, size_t column) {
  const std::optional<LeftOutReason> left_out =
      ReadNumber(value_cell, plan_.percent_values, conversions_.decimal_separator, number_);
  if (left_out) {
    LeaveOut(line_number, column, value_cell, *left_out);
    return;
  }
  // Up to 18 characters without an exponent always fit single precision;
  // the rest are converted as the install will, to leave out what it
  // refuses.
  const bool sure_to_fit =
      number_.size() <= 18 && number_.find_first_of(u"eE") == std::u16string::npos;
  // The 0.0 only stands in for a successful conversion. The value is used solely for numbers
  // longer than 18 characters, and those always take the ConvertValue branch.
  const Result<float> converted =
      sure_to_fit ? Succeeded(0.0f) : ConvertValue(number_, conversions_);
  if (!converted.ok()) {
    LeaveOut(line_number, column, value_cell, LeftOutReason::kValueOutOfRange);
    return;
  }
  // A value field holds 18 characters: a longer number is written as the
  // shortest text that the install reads as the same single value.
  if (number_.size() > 18) {
    char digits[32];
    const char* end = std::to_chars(digits, digits + sizeof digits, converted.value).ptr;
    number_.clear();
    AppendAscii(std::string_view(digits, static_cast<size_t>(end - digits)), number_);
    // std::to_chars writes a point whatever the locale, so the separator from the settings has to
    // be put back.
    std::replace(number_.begin(), number_.end(), u'.', conversions_.decimal_separator);
  }
  // "1 600000 20240105 " or "sh600000\t2024-01-05\t", then the value.
  char16_t head[20];
  // The tab layout fills `head` exactly: 2 for the market, 6 digits, a tab, 10 for the date and a
  // tab make 20. The other layout needs 18. Anything added to the head needs a larger buffer.
  size_t n = 0;
  // Writes exactly two digits, so the value must be 0 to 99. The year goes in as two halves: 2024
  // as 20 and 24.
  auto two = [&](int value) {
    head[n++] = static_cast<char16_t>(u'0' + value / 10);
    head[n++] = static_cast<char16_t>(u'0' + value % 10);
  };
  const bool shenzhen = stock.market == Market::kShenzhen;
  const char16_t separator = orvane_ ? u' ' : u'\t';
  if (orvane_) {
    head[n++] = shenzhen ? u'0' : u'1';
    head[n++] = u' ';
  } else {
    head[n++] = u's';
    head[n++] = shenzhen ? u'z' : u'h';
  }
  for (const char16_t c : stock.digits) head[n++] = c;
  head[n++] = separator;
  two(date.year / 100);
  two(date.year % 100);
  if (!orvane_) head[n++] = u'-';
  two(date.month);
  if (!orvane_) head[n++] = u'-';
  two(date.day);
  head[n++] = separator;
  line_.assign(head, n);
  line_ += number_;
  write_line_(line_);
  if (look_.first_lines.size() < kFirstLinesShown) {
    look_.first_lines.push_back(WrittenLine{line_number, line_});
  }
  ++look_.records;
}

// The code, the date and the value are read in that order and the first that fails ends the row,
// so a row adds at most one cell to the left-out list.
void Writer::LongRow(const TableRowReader& row) {
  const int line = row.line_number();
  // The 0 is only a filler: without a market column the market cell is empty, and ReadStock
  // reports that column only for a filled cell.
  const size_t market_column = plan_.market.value_or(0);
  const std::optional<Stock> stock =
      ReadStock(row.cell(*plan_.code), plan_.market ? row.cell(market_column) : u"", line,
                *plan_.code, market_column);
  if (!stock) return;
  const std::optional<CivilDate> date = ReadDate(row.cell(*plan_.date), line, *plan_.date);
  if (!date) return;
  Record(*stock, *date, row.cell(*plan_.value), line, *plan_.value);
}

// The caller must have read past the first row already; `first_row` is its copy from the count.
// Cells beyond its width are not read.
void Writer::WideRows(TableRowReader& rows, const std::vector<std::u16string>& first_row) {
  const bool dates_across = plan_.shape == TableShape::kDatesAcross;
  // The first row read once: a date (or a stock) for each column.
  std::vector<std::optional<CivilDate>> column_dates(first_row.size());
  std::vector<std::optional<Stock>> column_stocks(first_row.size());
  for (size_t i = 1; i < first_row.size(); ++i) {
    if (dates_across) {
      column_dates[i] = ReadTableDate(first_row[i]);
    } else if (const std::optional<TableCode> code = ReadTableCode(first_row[i])) {
      const std::optional<Market> market =
          code->market ? code->market : MarketOfFirstDigit(code->digits);
      if (!code->market) look_.market_by_first_digit = true;
      // Stays empty when the first digit gives no market; the loop below then leaves out that
      // column's cells.
      if (market) column_stocks[i] = Stock{code->digits, *market};
    }
  }
  while (rows.Next()) {
    const int line = rows.line_number();
    std::optional<Stock> row_stock;
    std::optional<CivilDate> row_date;
    if (dates_across) {
      row_stock = ReadStock(rows.cell(0), u"", line, 0, 0);
      // Without its stock the row has nothing to record, so all its values are dropped with a
      // single entry for the first cell.
      if (!row_stock) continue;
    } else {
      row_date = ReadDate(rows.cell(0), line, 0);
      if (!row_date) continue;
    }
    for (size_t i = 1; i < first_row.size(); ++i) {
      if (TrimCell(first_row[i]).empty()) continue;  // a column without a head is no data
      if (dates_across) {
        // The date is present for each filled head: the dates-across layout is chosen only when
        // every filled cell of the first row after the corner reads as a date.
        Record(*row_stock, *column_dates[i], rows.cell(i), line, i);
      } else if (column_stocks[i]) {
        Record(*column_stocks[i], *row_date, rows.cell(i), line, i);
      } else {
        // Counted once for each row, since each row loses a value, and shown with the head cell,
        // which is what could not be placed.
        LeaveOut(line, i, first_row[i], LeftOutReason::kUnknownMarket);
      }
    }
  }
}

}  // namespace

// Takes "600000", "sh600000" and "600000.SH", in any letter case. The market is set only when the
// cell names it; otherwise the caller has to find it.
std::optional<TableCode> ReadTableCode(std::u16string_view cell) {
  cell = TrimCell(cell);
  TableCode code;
  auto market_of = [](char16_t c) -> std::optional<Market> {
    if (AsciiLower(c) == u'h') return Market::kShanghai;
    if (AsciiLower(c) == u'z') return Market::kShenzhen;
    return std::nullopt;
  };
  if (cell.size() >= 3 && AsciiLower(cell[0]) == u's' && market_of(cell[1])) {
    code.market = market_of(cell[1]);
    cell.remove_prefix(2);
  } else if (cell.size() >= 4 && cell[cell.size() - 3] == u'.' &&
             AsciiLower(cell[cell.size() - 2]) == u's' && market_of(cell.back())) {
    code.market = market_of(cell.back());
    cell.remove_suffix(3);
  }
  if (!AllAsciiDigits(cell) || cell.size() > 6) return std::nullopt;
  // Spreadsheets drop leading zeros from numbers, so "1" is read as 000001. The size test above
  // keeps the pad length from going below zero.
  code.digits.assign(6 - cell.size(), u'0');
  code.digits += cell;
  return code;
}

// Codes that begin with 4, 7 or 8 give no market; the callers leave their records out as
// kUnknownMarket.
std::optional<Market> MarketOfFirstDigit(std::u16string_view six_digits) {
  if (six_digits.empty()) return std::nullopt;
  switch (six_digits[0]) {
    case u'6': case u'9': case u'5': return Market::kShanghai;
    case u'0': case u'2': case u'3': case u'1': return Market::kShenzhen;
    default: return std::nullopt;
  }
}

// The digits 1 and 0 mean the same here as at the start of the space-separated lines that
// Writer::Record writes.
std::optional<Market> ReadMarketCell(std::u16string_view cell) {
  cell = TrimCell(cell);
  if (IsOneOf(cell, {u"sh", u"上海", u"沪", u"上证", u"1"})) return Market::kShanghai;
  if (IsOneOf(cell, {u"sz", u"深圳", u"深", u"深证", u"0"})) return Market::kShenzhen;
  return std::nullopt;
}

std::optional<CivilDate> ReadTableDate(std::u16string_view cell) {
  // The usual "2024/1/5" and "2024-01-05", read without the general rules.
  if (cell.size() >= 8 && cell.size() <= 10 && IsAsciiDigit(cell[0]) && IsAsciiDigit(cell[1]) &&
      IsAsciiDigit(cell[2]) && IsAsciiDigit(cell[3]) && (cell[4] == u'/' || cell[4] == u'-')) {
    const char16_t separator = cell[4];
    size_t pos = 5;
    int parts[2] = {0, 0};
    bool plain = true;
    // For "2024/1/5" the first turn reads 1 and steps over the second slash, the next reads 5 and
    // must end at the last character. Each part has at most two digits; what does not fit goes on
    // to the general rules.
    for (int part = 0; part < 2 && plain; ++part) {
      const size_t start = pos;
      while (pos < cell.size() && IsAsciiDigit(cell[pos]) && pos - start < 2) {
        parts[part] = parts[part] * 10 + (cell[pos++] - u'0');
      }
      plain = pos > start && (part == 1 ? pos == cell.size() : pos < cell.size() && cell[pos++] == separator);
    }
    if (plain) {
      // The form is certain at this point, so an impossible date such as 2024/13/5 is refused here
      // without trying the general rules.
      return CheckedDate(DigitsValue(cell.substr(0, 4)), parts[0], parts[1]);
    }
  }
  cell = TrimCell(cell);
  // A time after the date is checked for its form and dropped: "2024/1/5 0:00" reads as 2024/1/5.
  // A blank followed by something else makes the cell no date.
  const size_t blank = cell.find(u' ');
  if (blank != std::u16string_view::npos) {
    if (!IsTimeOfDay(TrimCell(cell.substr(blank)))) return std::nullopt;
    cell = cell.substr(0, blank);
  }
  int year = 0, month = 0, day = 0;
  if (cell.size() == 8 && AllAsciiDigits(cell)) {
    return CheckedDate(DigitsValue(cell.substr(0, 4)), DigitsValue(cell.substr(4, 2)),
                       DigitsValue(cell.substr(6, 2)));
  }
  std::u16string_view rest = cell;
  // The year must be exactly four digits with something after it, so "24/1/5" is refused rather
  // than read as the year 24.
  if (!TakeNumber(rest, 4, year) || rest.empty() || cell.size() - rest.size() != 4) {
    return std::nullopt;
  }
  const char16_t separator = rest.front();
  if (separator == u'年') {
    rest.remove_prefix(1);
    if (!TakeNumber(rest, 2, month) || !TakeChar(rest, u'月') || !TakeNumber(rest, 2, day)) {
      return std::nullopt;
    }
    TakeChar(rest, u'日');
  } else {
    if (separator != u'/' && separator != u'-' && separator != u'.') return std::nullopt;
    rest.remove_prefix(1);
    // Both separators must be the same, so "2024-1/5" is no date.
    if (!TakeNumber(rest, 2, month) || !TakeChar(rest, separator) || !TakeNumber(rest, 2, day)) {
      return std::nullopt;
    }
  }
  if (!rest.empty()) return std::nullopt;
  return CheckedDate(year, month, day);
}

namespace {
constexpr int kLastSerialDay = 2958465;  // 9999-12-31
}

// Also true for ordinary whole numbers such as 600000, so it says something only about a column in
// which every cell passes. A fraction, the time of day, is allowed: "45296.5".
bool LooksLikeSerialDay(std::u16string_view cell) {
  cell = TrimCell(cell);
  const size_t point = cell.find(u'.');
  const std::u16string_view whole = cell.substr(0, point);
  // Seven digits are enough for the last serial day and keep DigitsValue within an int.
  if (!AllAsciiDigits(whole) || whole.size() > 7) return false;
  if (point != std::u16string_view::npos && !AllAsciiDigits(cell.substr(point + 1))) return false;
  const int day = DigitsValue(whole);
  return day >= 1 && day <= kLastSerialDay;
}

std::optional<CivilDate> ReadSerialDay(std::u16string_view cell) {
  if (!LooksLikeSerialDay(cell)) return std::nullopt;
  cell = TrimCell(cell);
  const int serial = DigitsValue(cell.substr(0, cell.find(u'.')));
  // The spreadsheet counts a 29 February 1900 that never was.
  if (serial == 60) return std::nullopt;
  // Gives days from 1970-01-01. Serial 59 is 28 February 1900 and 61 is 1 March, so the offset
  // shifts by one around the skipped 60. Serial 45296 gives 19727, which is 2024-01-05.
  const int64_t days = serial < 60 ? serial - 25568 : serial - 25569;
  const CivilDate date = CivilFromDays(days);
  return CheckedDate(date.year, date.month, date.day);
}

TableValue ReadTableValue(std::u16string_view cell, bool percent_column) {
  TableValue value;
  // Uses a point whatever the settings say, unlike Writer, which writes the separator that the
  // install expects.
  value.left_out = ReadNumber(cell, percent_column, u'.', value.number);
  if (value.left_out) value.number.clear();
  return value;
}

// Includes the cells that were counted but not kept in `left_out`.
uint64_t TableLook::LeftOutTotal() const {
  uint64_t total = 0;
  for (const uint64_t count : left_out_counts) total += count;
  return total;
}

std::u16string TableSourceName(std::u16string_view table_name) {
  // Only the last extension is replaced: "a.b.csv" gives "a.b.txt". A name without a dot just gets
  // ".txt", and one whose only dot comes first is kept whole, so that the result is not a bare
  // extension.
  const size_t dot = table_name.rfind(u'.');
  return std::u16string(table_name.substr(0, dot == 0 ? table_name.size() : dot)) + u".txt";
}

TableLook ConvertTable(TableLines& lines, std::u16string_view table_name,
                       const ConversionSettings& conversions,
                       const std::function<void(std::u16string_view line)>& write_line) {
  TableLook look;
  look.source_name = TableSourceName(table_name);
  // Must be set before Writer is made, which picks its line layout once, from whether these digits
  // are empty.
  look.orvane_number = LeadingDigits(look.source_name);
  look.separator = DetectSeparator(lines);
  const TableStats stats = CountTable(lines, look.separator);
  if (stats.rows == 0) {
    look.refusal = TableRefusal::kEmpty;
    return look;
  }
  Plan plan;
  const bool chosen = Chooser(stats, look).Choose(plan);
  look.shape = plan.shape;
  look.header_row = plan.header_row;
  if (!chosen) return look;
  // The rules about a whole column were seen only on the sample, so they are checked on all rows
  // before writing. One plain number far down turns the percent rule off, and the percent cells
  // are then left out instead of being mixed with it.
  if (!stats.whole) {
    const bool wide = plan.shape != TableShape::kLong;
    if (plan.serial_dates) {
      plan.serial_dates =
          EveryCell(lines, look.separator, *plan.date, *plan.date + 1, LooksLikeSerialDay);
    }
    if (plan.percent_values) {
      const size_t begin = wide ? 1 : *plan.value;
      // EveryCell stops at the end of each row, so the largest size means all columns after the
      // first.
      const size_t end = wide ? SIZE_MAX : *plan.value + 1;
      plan.percent_values = EveryCell(lines, look.separator, begin, end, IsPercentOrError);
    }
  }
  look.shape = plan.shape;
  look.header_row = plan.header_row;
  look.serial_dates = plan.serial_dates;
  look.percent_values = plan.percent_values;
  Writer writer(plan, conversions, look, write_line);
  // Needed even after EveryCell, which leaves the lines wherever it stopped.
  lines.Rewind();
  TableRowReader rows(lines, look.separator);
  if (plan.header_row) rows.Next();
  if (plan.shape == TableShape::kLong) {
    while (rows.Next()) writer.LongRow(rows);
  } else {
    writer.WideRows(rows, stats.first_row);
  }
  // The columns were found but no row gave a record; `left_out` still tells why.
  if (look.records == 0) look.refusal = TableRefusal::kNoRecords;
  // The left-out cells by line, as the table has them.
  std::stable_sort(look.left_out.begin(), look.left_out.end(),
                   [](const LeftOutCell& a, const LeftOutCell& b) {
                     return a.line_number < b.line_number;
                   });
  return look;
}

}  // namespace velmora
