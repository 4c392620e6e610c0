// Tables read as the spreadsheet saves them: the bytes of each export kind
// (GBK and UTF-8 CSV, tab-separated GBK text, UTF-16 text), the cells as
// it writes them (dropped zeros, dates, serial days, error cells, quoted
// thousands) and the source lines they become, in both layouts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "os/os.h"
#include "source/line_layouts.h"
#include "tables/table_convert.h"
#include "tables/table_reader.h"
#include "tests/support/fake_os.h"
#include "tests/support/test_data.h"

namespace velmora {
namespace {

using testing::Utf16Bytes;
using testing::Utf8;

// GBK, as "CSV(逗号分隔)" and "文本文件(制表符分隔)" save Chinese headers.
constexpr char kGbkCode[] = "\xb9\xc9\xc6\xb1\xb4\xfa\xc2\xeb";    // 股票代码
// The bytes are spelled out because a literal holding the characters would carry the encoding of
// this source file instead of GBK. Each character takes two bytes.
constexpr char kGbkDate[] = "\xc8\xd5\xc6\xda";                    // 日期
constexpr char kGbkValue[] = "\xca\xfd\xd6\xb5";                   // 数值
// Serves as a header and as a cell of the text column in ColumnsByContentNameAndMarketColumn,
// where it is neither a code, a date nor a number.
constexpr char kGbkName[] = "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0";    // 浦发银行

// The table's text as its lines come from a file holding `bytes`.
std::u16string ReadAsFile(const std::string& bytes) {
  // Every line read gets one "\n", whatever ended it in the file, so the expected texts end in
  // "\n" even when the bytes do not: "x\r\ny" comes back as "x\ny\n".
  testing::FakeOs os;
  os.AddFile(u"C:\\t.csv", bytes);
  FileTableLines lines(os, u"C:\\t.csv");
  std::u16string text, line;
  while (lines.Next(line)) text += line + u"\n";
  return text;
}

// What one conversion gives: the account of the table in `look`, and the source lines in the order
// the converter handed them out.
struct Converted {
  TableLook look;
  // Without line ends, since the converter passes the bare line.
  std::vector<std::string> lines;  // UTF-8
};

// The bytes always sit under the same path; `name` goes to the converter separately and is what
// sets the source file's name and layout. "6资金.csv" gives Orvane lines with number 6, "x.csv"
// gives DZH lines.
Converted Convert(std::string_view bytes, std::u16string_view name,
                  char16_t decimal_separator = u'.') {
  ConversionSettings conversions;
  conversions.decimal_separator = decimal_separator;
  Converted converted;
  testing::FakeOs os;
  os.AddFile(u"C:\\t.csv", std::string(bytes));
  FileTableLines lines(os, u"C:\\t.csv");
  // The converter hands over a view of each line, so the callback makes its own UTF-8 copy of it
  // before returning.
  converted.look = ConvertTable(lines, name, conversions,
                                [&](std::u16string_view line) {
                                  converted.lines.push_back(Utf8(line));
                                });
  return converted;
}

// The reasons of the left-out cells, with their lines: "4:kErrorValue".
std::vector<std::string> LeftOut(const TableLook& look) {
  // Indexed by the numeric value of LeftOutReason, so the names must stand in the enum's order. A
  // reason added to the enum needs its name at the same place here, or later reasons get the wrong
  // name or read past the array.
  static const char* const kNames[] = {"empty",   "error",      "text",   "percent", "range",
                                       "no-code", "no-market", "market", "no-date"};
  std::vector<std::string> out;
  for (const LeftOutCell& cell : look.left_out) {
    out.push_back(std::to_string(cell.line_number) + ":" +
                  kNames[static_cast<size_t>(cell.reason)]);
  }
  return out;
}

TEST(TableRowReaderTest, SplitsRowsAsTheSpreadsheetQuotesThem) {
  struct Case {
    const char* name;
    std::u16string text;
    char16_t separator;
    std::vector<std::vector<std::u16string>> rows;
    std::vector<int> lines;
  };
  // Empty cells are dropped at the end of a row but kept inside it: "a,b," has two cells, while
  // "a\t\tc" has three. Dropping the inner one would shift the later cells into the wrong columns.
  const std::vector<Case> cases = {
      {"crlf and a trailing separator", u"a,b,\r\nc,d\r\n", u',', {{u"a", u"b"}, {u"c", u"d"}}, {1, 2}},
      {"lf and no last line end", u"a,b\nc", u',', {{u"a", u"b"}, {u"c"}}, {1, 2}},
      {"blank lines and separators only pass", u"\r\n,,\r\na\r\n\r\n", u',', {{u"a"}}, {3}},
      {"a separator and a line end inside quotes", u"a,\"1,234.5\",\"x\r\ny\"\r\nz", u',',
       {{u"a", u"1,234.5", u"x\ny"}, {u"z"}}, {1, 3}},
      {"a doubled quote stands for one", u"\"say \"\"hi\"\"\",b", u',', {{u"say \"hi\"", u"b"}}, {1}},
      {"an empty cell inside stays", u"a\t\tc", u'\t', {{u"a", u"", u"c"}}, {1}},
      {"a lone CR is dropped, as the text reader drops it", u"a\rb", u'\t', {{u"ab"}}, {1}},
      {"an unclosed quote runs to the end", u"\"a,b", u',', {{u"a,b"}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextTableLines text(c.text);
    TableRowReader reader(text, c.separator);
    std::vector<std::vector<std::u16string>> rows;
    std::vector<int> lines;
    while (reader.Next()) {
      std::vector<std::u16string> row;
      // Each cell is copied into a string of its own, so the collected rows do not depend on the
      // reader once it moves on.
      for (size_t i = 0; i < reader.size(); ++i) row.emplace_back(reader.cell(i));
      rows.push_back(row);
      lines.push_back(reader.line_number());
    }
    EXPECT_EQ(rows, c.rows);
    // Checked apart from the cells, because the line numbers are what the left-out cells are later
    // reported by; rows may be split rightly and still be numbered wrongly.
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(TableReaderTest, TellsEncodingByMarkAndSeparatorByFirstRow) {
  // The mark tells the encoding and is not part of the text; left in, it would become part of the
  // first header and keep it from matching.
  EXPECT_EQ(ReadAsFile(std::string("\xEF\xBB\xBF") + "\xe4\xbb\xa3\xe7\xa0\x81,x\r\n"),
            u"代码,x\n");
  // The last argument of Utf16Bytes picks the byte order and must agree with the mark before it:
  // false with FF FE (little-endian), true with FE FF (big-endian).
  EXPECT_EQ(ReadAsFile("\xFF\xFE" + Utf16Bytes(u"代码\tx\r\ny", false)), u"代码\tx\ny\n");
  EXPECT_EQ(ReadAsFile("\xFE\xFF" + Utf16Bytes(u"代码", true)), u"代码\n");
  // With no mark the bytes are read as GBK. The missing line end also shows that the last line is
  // not lost.
  EXPECT_EQ(ReadAsFile(std::string(kGbkCode) + ",x"), u"股票代码,x\n");

  // The first row that is not blank decides, and separators inside quotes do not count: the comma
  // in "1,5" loses to the tabs around it, and the tab in "a\tb" loses to the comma after it. A row
  // with no separator at all gives a tab.
  const std::vector<std::pair<std::u16string, char16_t>> separators = {
      {u"\r\n600000\t\"1,5\"\t2", u'\t'}, {u"\"a\tb\",c", u','}, {u"a;b;c", u';'},
      {u"abc", u'\t'}};
  for (const auto& [text, separator] : separators) {
    SCOPED_TRACE(Utf8(text));
    TextTableLines lines(text);
    EXPECT_EQ(DetectSeparator(lines), separator);
  }
}

TEST(TableCellTest, CodesGetTheirZerosAndMarkets) {
  struct Case {
    std::u16string cell;
    // Always six digits for a code that is read; shorter numbers are filled with zeros on the
    // left, so 2594 becomes 002594.
    const char16_t* digits;  // nullptr: not a code
    std::optional<Market> market;
  };
  // The market is set only when the cell itself names it, before or after the digits and in either
  // case. Seven digits, a letter among the digits or an unknown suffix such as .HK make the cell
  // no code at all, rather than a code without a market.
  const std::vector<Case> cases = {
      {u"600000", u"600000", std::nullopt},
      {u"1", u"000001", std::nullopt},
      {u" 2594 ", u"002594", std::nullopt},
      {u"sh600000", u"600000", Market::kShanghai},
      {u"SH600000", u"600000", Market::kShanghai},
      {u"600000.SH", u"600000", Market::kShanghai},
      {u"000001.sz", u"000001", Market::kShenzhen},
      {u"SZ000001", u"000001", Market::kShenzhen},
      {u"6000001", nullptr, std::nullopt},
      {u"60000A", nullptr, std::nullopt},
      {u"sh", nullptr, std::nullopt},
      {u"600000.HK", nullptr, std::nullopt},
      {u"", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.cell));
    const std::optional<TableCode> code = ReadTableCode(c.cell);
    ASSERT_EQ(code.has_value(), c.digits != nullptr);
    if (!code) continue;
    EXPECT_EQ(code->digits, c.digits);
    EXPECT_EQ(code->market, c.market);
  }
  // In these cases 5, 6 and 9 lead to Shanghai and 0, 1, 2 and 3 to Shenzhen. Codes beginning with
  // 4, 7 or 8 get no market, so a row holding one needs its market from elsewhere or is left out.
  const std::vector<std::pair<std::u16string, std::optional<Market>>> first_digits = {
      {u"600000", Market::kShanghai}, {u"900901", Market::kShanghai},
      {u"510050", Market::kShanghai}, {u"000001", Market::kShenzhen},
      {u"200002", Market::kShenzhen}, {u"300750", Market::kShenzhen},
      {u"159915", Market::kShenzhen}, {u"830799", std::nullopt},
      {u"430047", std::nullopt},      {u"700001", std::nullopt}};
  for (const auto& [digits, market] : first_digits) {
    SCOPED_TRACE(Utf8(digits));
    EXPECT_EQ(MarketOfFirstDigit(digits), market);
  }
}

TEST(TableCellTest, DatesAsTheSpreadsheetWritesThem) {
  const CivilDate day{2024, 1, 5};
  struct Case {
    std::u16string cell;
    std::optional<CivilDate> date;
  };
  // The year comes first with four digits, and both separators must be the same, so "2024/1-5"
  // fails. A time of day after the date is dropped, but other text there spoils the cell. "45296"
  // is no date here: serial days are read by ReadSerialDay alone, as a bare number could as well
  // be a value.
  const std::vector<Case> cases = {
      {u"2024/1/5", day},       {u"2024-1-5", day},          {u"2024-01-05", day},
      {u"2024.1.5", day},       {u"2024年1月5日", day},      {u"2024年01月05日", day},
      {u"20240105", day},       {u"2024/1/5 0:00", day},     {u"2024/1/5 15:30:00", day},
      {u" 2024/1/5 ", day},     {u"2024/2/29", CivilDate{2024, 2, 29}},
      {u"2023/2/29", std::nullopt},  {u"2024/13/1", std::nullopt}, {u"2024/1/5x", std::nullopt},
      {u"2024/1-5", std::nullopt},   {u"24/1/5", std::nullopt},    {u"1/5/2024", std::nullopt},
      {u"2024/1/5 abc", std::nullopt}, {u"45296", std::nullopt},   {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.cell));
    EXPECT_EQ(ReadTableDate(c.cell), c.date);
  }
  // Serial days: 1 is 1900-01-01; 60 is the spreadsheet's 1900-02-29.
  const std::vector<Case> serials = {
      {u"45296", day},           {u"45296.75", day},          {u"1", CivilDate{1900, 1, 1}},
      {u"59", CivilDate{1900, 2, 28}}, {u"61", CivilDate{1900, 3, 1}},
      {u"25569", CivilDate{1970, 1, 1}}, {u"60", std::nullopt}, {u"0", std::nullopt},
      {u"20240105", std::nullopt}, {u"4529a", std::nullopt},
  };
  // 45296 lies 19727 days after 25569 (1970-01-01), which is 2024-01-05; a fraction is the time of
  // day and is dropped. Because 60 is a day that never was, 59 and 61 are neighbouring real days.
  // 20240105 must fail, or a date written in eight digits could pass for a serial day.
  for (const Case& c : serials) {
    SCOPED_TRACE(Utf8(c.cell));
    EXPECT_EQ(ReadSerialDay(c.cell), c.date);
  }
}

TEST(TableCellTest, ValuesAndWhyCellsAreLeftOut) {
  struct Case {
    std::u16string cell;
    // Whether the column as a whole holds percentages. The same cell "12.5%" is a number in such a
    // column and left out in another.
    bool percent_column;
    const char16_t* number;  // nullptr: left out for `reason`
    LeftOutReason reason;
  };
  // Fills the reason of the cases that give a number; the loop does not compare it for them.
  const auto none = LeftOutReason::kEmptyValue;
  // Commas between groups of three digits are thousands separators and vanish: "1,234,567" becomes
  // 1234567. A single comma before two digits is a decimal comma, so "1,25" becomes 1.25.
  // "12,34,5" fits neither form and counts as text, since guessing would put a wrong value into
  // the records.
  const std::vector<Case> cases = {
      {u"1.25", false, u"1.25", none},
      {u"-0.5", false, u"-0.5", none},
      {u"+3", false, u"3", none},
      {u"1,234.5", false, u"1234.5", none},
      {u"1,234,567", false, u"1234567", none},
      {u"1,25", false, u"1.25", none},  // a decimal comma
      {u"1.5E+03", false, u"1.5E+03", none},
      {u"12.5%", true, u"12.5", none},
      {u"", false, nullptr, LeftOutReason::kEmptyValue},
      {u"  ", false, nullptr, LeftOutReason::kEmptyValue},
      {u"#N/A", false, nullptr, LeftOutReason::kErrorValue},
      {u"#DIV/0!", false, nullptr, LeftOutReason::kErrorValue},
      {u"#VALUE!", false, nullptr, LeftOutReason::kErrorValue},
      {u"#REF!", false, nullptr, LeftOutReason::kErrorValue},
      {u"停牌", false, nullptr, LeftOutReason::kTextValue},
      {u"12,34,5", false, nullptr, LeftOutReason::kTextValue},
      {u"1.2.3", false, nullptr, LeftOutReason::kTextValue},
      {u"1e", false, nullptr, LeftOutReason::kTextValue},
      {u"12.5%", false, nullptr, LeftOutReason::kPercentValue},
      {u"abc%", true, nullptr, LeftOutReason::kTextValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.cell));
    const TableValue value = ReadTableValue(c.cell, c.percent_column);
    if (c.number) {
      EXPECT_FALSE(value.left_out.has_value());
      EXPECT_EQ(value.number, c.number);
    } else {
      // An empty `left_out` equals no reason, so this also fails when the cell was wrongly taken
      // as a number.
      EXPECT_EQ(value.left_out, c.reason);
    }
  }
}

// "CSV(逗号分隔)": GBK, CR LF, a Chinese header, dropped zeros, a quoted
// thousands separator, error and empty cells, a trailing comma row.
TEST(ConvertTableTest, GbkCsvWithChineseHeaderBecomesOrvaneLines) {
  const std::string bytes = std::string(kGbkCode) + "," + kGbkDate + "," + kGbkValue + "\r\n" +
                            "600000,2024/1/5,1.25\r\n"
                            "1,2024/1/5,\"1,234.5\"\r\n"
                            "600000,2024/1/8,#N/A\r\n"
                            "830799,2024/1/8,2\r\n"
                            "600000,2024/1/9,\r\n"
                            ",,\r\n"
                            "600000,2024/1/10,-0.5\r\n";
  // The digit in front of the name makes this an Orvane table: it becomes the Orvane number, and
  // the lines start with the market as 1 for Shanghai or 0 for Shenzhen.
  const Converted table = Convert(bytes, u"6资金.csv");
  EXPECT_EQ(table.look.refusal, TableRefusal::kNone);
  EXPECT_EQ(table.look.source_name, u"6资金.txt");
  EXPECT_EQ(table.look.orvane_number, u"6");
  EXPECT_EQ(table.look.separator, u',');
  EXPECT_TRUE(table.look.header_row);
  ASSERT_EQ(table.look.columns.size(), 3u);
  EXPECT_EQ(table.look.columns[0].header, u"股票代码");
  EXPECT_EQ(table.look.columns[0].reason, ColumnReason::kHeader);
  // None of the codes names a market and there is no market column, so 600000 went to Shanghai and
  // 000001 to Shenzhen by their first digits alone.
  EXPECT_TRUE(table.look.market_by_first_digit);
  EXPECT_EQ(table.lines, (std::vector<std::string>{"1 600000 20240105 1.25",
                                                    "0 000001 20240105 1234.5",
                                                    "1 600000 20240110 -0.5"}));
  EXPECT_EQ(LeftOut(table.look), (std::vector<std::string>{"4:error", "5:no-market", "6:empty"}));
  EXPECT_EQ(table.look.records, 3u);
  EXPECT_EQ(table.look.first_lines[1].line_number, 3);
}

// Each export kind of the same small table gives the same DZH lines.
TEST(ConvertTableTest, EveryExportKindGivesTheSameLines) {
  const std::vector<std::string> expected = {"sh600000\t2024-01-05\t1.25",
                                             "sz000001\t2024-01-05\t1234.5"};
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The market comes from a prefix, a suffix or the first digit, depending on the case, and must
  // end up the same. The UTF-16 case has 1,234.5 without quotes, which works because its separator
  // is the tab. The last case has no header, so its columns are told by their cells.
  const std::vector<Case> cases = {
      {"CSV(逗号分隔), GBK", std::string(kGbkCode) + "," + kGbkDate + "," + kGbkValue +
                                 "\r\nsh600000,2024/1/5,1.25\r\nSZ000001,2024/1/5,\"1,234.5\"\r\n"},
      {"CSV UTF-8 with its mark", "\xEF\xBB\xBF" + Utf8(u"代码,交易日期,值\r\n") +
                                      "600000.SH,2024-1-5,1.25\r\n000001.SZ,2024-1-5,\"1,234.5\"\r\n"},
      {"文本文件(制表符分隔), GBK", std::string(kGbkCode) + "\t" + kGbkDate + "\t" + kGbkValue +
                                       "\r\n600000\t2024/1/5 0:00\t1.25\r\n1\t2024/1/5 0:00\t\"1,234.5\"\r\n"},
      {"Unicode 文本, UTF-16LE", "\xFF\xFE" + Utf16Bytes(u"证券代码\t日期\t数值\r\n600000\t2024年1月5日\t1.25\r\n"
                                                         u"000001\t2024年1月5日\t1,234.5\r\n", false)},
      {"no header, LF", "600000,20240105,1.25\n000001,20240105,\"1,234.5\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted table = Convert(c.bytes, u"资金.csv");
    EXPECT_EQ(table.look.refusal, TableRefusal::kNone);
    EXPECT_EQ(table.lines, expected);
    EXPECT_EQ(table.look.LeftOutTotal(), 0u);
  }
}

TEST(ConvertTableTest, ColumnsByContentNameAndMarketColumn) {
  // No header, columns in another order: told by what they hold.
  Converted table = Convert("2024/1/5,1.5,600000\r\n2024/1/8,2.5,600000\r\n", u"x.csv");
  EXPECT_EQ(table.lines, (std::vector<std::string>{"sh600000\t2024-01-05\t1.5",
                                                    "sh600000\t2024-01-08\t2.5"}));
  ASSERT_EQ(table.look.columns.size(), 3u);
  // `columns` is ordered by role with the code first, not by place in the file; `index` is the
  // place in the file from 0. Here the code is the third cell of each row, hence 2.
  EXPECT_EQ(table.look.columns[0].index, 2u);
  EXPECT_EQ(table.look.columns[0].reason, ColumnReason::kContent);

  // A value column with a name of its own, a text column beside it, and a
  // market column that decides for a code the first digit cannot.
  table = Convert(std::string(kGbkCode) + "," + kGbkName + ",market,date,\xca\xd5\xc5\xcc\r\n" +
                      "600000," + kGbkName + ",sh,2024/1/5,10.5\r\n"
                      "830799,x,\xc9\xee\xdb\xda,2024/1/5,7\r\n"  // 深圳
                      "SH600000,x,sz,2024/1/5,7\r\n"
                      "600000,x,hk,2024/1/5,7\r\n",
                  u"收盘.csv");
  EXPECT_EQ(table.lines, (std::vector<std::string>{"sh600000\t2024-01-05\t10.5",
                                                    "sz830799\t2024-01-05\t7"}));
  EXPECT_EQ(LeftOut(table.look), (std::vector<std::string>{"4:market", "5:market"}));
  // The file has five columns, but the text column beside the code plays no part and has no entry.
  ASSERT_EQ(table.look.columns.size(), 4u);
  EXPECT_EQ(table.look.columns[2].header, u"收盘");
  // The header 收盘 is not what marks the value column; its cells do, being the numbers left once
  // code, date and market are taken.
  EXPECT_EQ(table.look.columns[2].reason, ColumnReason::kContent);

  // Two number columns and none named: refused, naming both.
  table = Convert(std::string("code,date,\xbf\xaa\xc5\xcc,\xca\xd5\xc5\xcc\r\n") +
                      "600000,2024/1/5,1,2\r\n",
                  u"x.csv");
  EXPECT_EQ(table.look.refusal, TableRefusal::kManyValues);
  EXPECT_TRUE(table.look.header_row);
  // The headers stand in the file's order, so a message can name the columns to choose between.
  EXPECT_EQ(table.look.candidates, (std::vector<std::u16string>{u"开盘", u"收盘"}));
  // The refusal comes before any line is handed out, so a caller does not get part of a source
  // file.
  EXPECT_TRUE(table.lines.empty());

  // Nothing that looks like codes and dates.
  table = Convert("a,b,c\r\nd,e,f\r\n", u"x.csv");
  EXPECT_EQ(table.look.refusal, TableRefusal::kNoColumns);
  // Rows without a single filled cell count as an empty table, which is told apart from a table
  // whose columns are not understood.
  EXPECT_EQ(Convert("\r\n,,\r\n", u"x.csv").look.refusal, TableRefusal::kEmpty);
}

TEST(ConvertTableTest, SerialDatesOnlyWhenTheWholeColumnHasThem) {
  Converted table = Convert("code,date,value\r\n600000,45296,1\r\n600000,45299,2\r\n", u"x.csv");
  EXPECT_TRUE(table.look.serial_dates);
  // 45299 is three days after 45296, so the second date is 2024-01-08.
  EXPECT_EQ(table.lines, (std::vector<std::string>{"sh600000\t2024-01-05\t1",
                                                    "sh600000\t2024-01-08\t2"}));
  // Without a header too, beside a code column.
  table = Convert("600000,45296,1.5\r\n", u"x.csv");
  EXPECT_EQ(table.lines, (std::vector<std::string>{"sh600000\t2024-01-05\t1.5"}));
  // One real date: the numbers are no dates, and are left out as such.
  table = Convert("code,date,value\r\n600000,2024/1/5,1\r\n600000,45299,2\r\n", u"x.csv");
  EXPECT_FALSE(table.look.serial_dates);
  EXPECT_EQ(table.lines, (std::vector<std::string>{"sh600000\t2024-01-05\t1"}));
  EXPECT_EQ(LeftOut(table.look), (std::vector<std::string>{"3:no-date"}));
}

TEST(ConvertTableTest, PercentDroppedOnlyWhenTheWholeColumnHasIt) {
  Converted table =
      Convert("code,date,value\r\n600000,2024/1/5,12.5%\r\n600000,2024/1/8,#N/A\r\n"
              "600000,2024/1/9,-3%\r\n",
              u"x.csv");
  // The error cell between the two percentages does not count against the column. The sign is only
  // dropped, not worked out: 12.5% is written as 12.5, not 0.125.
  EXPECT_TRUE(table.look.percent_values);
  EXPECT_EQ(table.lines, (std::vector<std::string>{"sh600000\t2024-01-05\t12.5",
                                                    "sh600000\t2024-01-09\t-3"}));
  table = Convert("code,date,value\r\n600000,2024/1/5,12.5%\r\n600000,2024/1/8,3\r\n", u"x.csv");
  EXPECT_FALSE(table.look.percent_values);
  // With a plain 3 in the column, dropping the sign would put 12.5 and 3 side by side on different
  // scales, so the percent cell is left out and the plain number kept.
  EXPECT_EQ(table.lines, (std::vector<std::string>{"sh600000\t2024-01-08\t3"}));
  EXPECT_EQ(LeftOut(table.look), (std::vector<std::string>{"2:percent"}));
}

TEST(ConvertTableTest, WideTablesEachCellARecord) {
  // Codes down, dates along the first row; an empty cell and an error cell.
  Converted table = Convert(std::string(kGbkCode) +
                                ",2024/1/5,2024/1/8\r\n"
                                "600000,1.5,\r\n"
                                "1,#N/A,2.5\r\n"
                                "abc,1,2\r\n",
                            u"5宽表.csv");
  EXPECT_EQ(table.look.shape, TableShape::kDatesAcross);
  EXPECT_EQ(table.lines, (std::vector<std::string>{"1 600000 20240105 1.5",
                                                    "0 000001 20240108 2.5"}));
  // Empty and error cells are reported one by one, but a row whose code cannot be read is reported
  // once, although "abc" has two values beside it.
  EXPECT_EQ(LeftOut(table.look), (std::vector<std::string>{"2:empty", "3:error", "4:no-code"}));

  // The other way round: dates down, codes along the first row.
  table = Convert("\t600000\tsz000001\r\n2024/1/5\t1\t2\r\n2024/1/8\t3\t\r\n", u"x.txt");
  EXPECT_EQ(table.look.shape, TableShape::kCodesAcross);
  // Lines follow the table row by row, so the codes alternate instead of being grouped. The empty
  // last cell under sz000001 gives no line.
  EXPECT_EQ(table.lines, (std::vector<std::string>{"sh600000\t2024-01-05\t1",
                                                    "sz000001\t2024-01-05\t2",
                                                    "sh600000\t2024-01-08\t3"}));
}

// The value text is what the install reads back as the table's value:
// in the locale's decimal separator, at most 18 characters.
TEST(ConvertTableTest, ValuesWrittenSoTheInstallReadsThemBack) {
  ConversionSettings comma;
  comma.decimal_separator = u',';
  // The second value has 21 characters and must be shortened to fit. 1e39 is beyond the largest
  // float (about 3.4e38) and cannot be a record at all.
  const std::string bytes =
      "code,date,value\r\n600000,2024/1/5,1.25\r\n600000,2024/1/8,0.1234567890123456789\r\n"
      "600000,2024/1/9,1e39\r\n";
  for (const char16_t separator : {u'.', u','}) {
    SCOPED_TRACE(separator == u'.' ? "point" : "comma");
    ConversionSettings conversions;
    conversions.decimal_separator = separator;
    // The separator used for writing must be the one `conversions` uses for reading back below;
    // the table's own cells keep their point in both rounds.
    const Converted table = Convert(bytes, u"x.csv", separator);
    ASSERT_EQ(table.lines.size(), 2u);
    const std::vector<float> expected = {1.25f, 0.1234567890123456789f};
    for (size_t i = 0; i < table.lines.size(); ++i) {
      const std::u16string line = Utf8ToUtf16(table.lines[i]);
      const DzhFields fields = SplitDzhLine(line);
      // The code (8), a tab, the date (10) and a tab take 20 characters, and the rest is the
      // value. A value too long for its field would be cut by SplitDzhLine and come out shorter
      // than that rest.
      EXPECT_EQ(fields.value.size(), line.size() - 20) << "the value fits its field";
      const Result<float> value = ConvertValue(fields.value, conversions);
      ASSERT_TRUE(value.ok());
      // Compared exactly, without a tolerance: the shortened text must still give the same float
      // as the full number.
      EXPECT_EQ(value.value, expected[i]);
    }
    EXPECT_EQ(LeftOut(table.look), (std::vector<std::string>{"4:range"}));
  }
}

TEST(ConvertTableTest, LeftOutCellsKeptByLineUpToTheirShare) {
  std::string bytes = "code,date,value\r\n";
  // The number of rows must stay above kLeftOutShownPerReason, or the list would never reach its
  // limit and the size check below would fail.
  for (int i = 0; i < 50; ++i) bytes += "600000,2024/1/5,#N/A\r\n";
  bytes += "600000,2024/1/5,1\r\n";
  const Converted table = Convert(bytes, u"x.csv");
  // The count goes on past the limit of the list, so the total stays right when only some of the
  // cells are kept.
  EXPECT_EQ(table.look.left_out_counts[static_cast<size_t>(LeftOutReason::kErrorValue)], 50u);
  EXPECT_EQ(table.look.left_out.size(), kLeftOutShownPerReason);
  EXPECT_EQ(table.look.left_out.front().line_number, 2);
  // Every row left out: no source file.
  EXPECT_EQ(Convert("code,date,value\r\n600000,2024/1/5,#N/A\r\n", u"x.csv").look.refusal,
            TableRefusal::kNoRecords);
}

}  // namespace
}  // namespace velmora
