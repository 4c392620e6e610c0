// The 查看股票 window's CSV and the name it proposes, and the summaries'
// header lines: a first line that names the columns is told as a header,
// not as a skipped line, while the install passes it over as before.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/unicode.h"
#include "check/check_texts.h"
#include "install/install_texts.h"
#include "readback/lookup_texts.h"
#include "readback/record_pages.h"
#include "readback/record_rows.h"
#include "readback/record_table_export.h"
#include "records/day_records.h"
#include "records/install_summary.h"
#include "records/summary_texts.h"
#include "source/line_layouts.h"
#include "tests/support/fake_os.h"
#include "tests/support/test_data.h"

namespace velmora {
namespace {

using testing::FakeOs;
using testing::Records;
using testing::Utf8;

TEST(RecordTableExportTest, CsvHasTheTablesColumnsInChineseAfterAByteOrderMark) {
  // A DZH file: its keys are seconds, the table shows days.
  const std::string bytes = Records({{1502064000u, 1.25f},   // 2017-08-07
                                     {1501977600u, 2.5f},    // 2017-08-06, earlier
                                     {1502064000u, 9.0f},    // the first's day again
                                     {1502150400u, -3.0f}});  // 2017-08-08
  const RecordRows table = RecordRowsOfBytes(u"D:\\DZH\\userdata\\selfdata\\DZH_5abc\\sh600000.dat",
                                             bytes);
  const std::string csv = RecordTableCsvBytes(table, [](uint64_t number) -> std::u16string {
    if (number == 4) return kNewestInstallMark;
    if (number == 2) return kCorrectedMark;
    return u"";
  });
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "序号,日期,数值,说明,最近安装\r\n"
            "1,2017-08-07,1.25,,\r\n"
            "2,2017-08-06,2.5,早于前一条,改正\r\n"
            "3,2017-08-07,9,与第 1 条日期重复,\r\n"
            "4,2017-08-08,-3,,新装\r\n");
  // The clipboard's table has the same cells.
  EXPECT_EQ(Utf8(RecordTableText(table, [](uint64_t number) -> std::u16string {
              return number == 2 ? kCorrectedMark : u"";
            })),
            "序号\t日期\t数值\t说明\t最近安装\n"
            "1\t2017-08-07\t1.25\t\t\n"
            "2\t2017-08-06\t2.5\t早于前一条\t改正\n"
            "3\t2017-08-07\t9\t与第 1 条日期重复\t\n"
            "4\t2017-08-08\t-3\t\t\n");
}

TEST(RecordTableExportTest, FieldsWithACommaOrQuoteAreQuoted) {
  // A key that is no day is told with its reason; give the mark a comma
  // and a quote to see them kept whole.
  const RecordRows table = RecordRowsOfBytes(
      u"D:\\Orvane\\t0002\\signals\\signals_user_5\\1_600000.dat", Records({{20170808u, 1.0f}}));
  const std::string csv =
      RecordTableCsvBytes(table, [](uint64_t) -> std::u16string { return u"a,\"b\""; });
  EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), "1,2017-08-08,1,,\"a,\"\"b\"\"\"\r\n");
}

// Written a stretch at a time from a surveyed file, the CSV and the
// clipboard's text are byte for byte what the whole table gives, on files
// that end inside or at a stretch, repeat and go back in their days, hold
// keys that are no day and a torn tail; a file changed since the survey is
// refused, and a cancelled pass stops.
TEST(RecordTableExportTest, WrittenInPiecesAsTheWholeTable) {
  struct Case {
    const char* name;
    const char16_t* path;
    size_t records;
    uint32_t (*key)(size_t i);
    const char* tail;
  };
  const Case cases[] = {
      {"empty", u"D:\\O\\t0002\\signals\\signals_user_5\\1_600000.dat", 0,
       [](size_t) { return 0u; }, ""},
      {"Orvane days, repeated and going back", u"D:\\O\\t0002\\signals\\signals_user_5\\1_600000.dat",
       20000, [](size_t i) {
         const CivilDate d = CivilFromDays(DaysFromCivil(1990, 1, 1) + static_cast<int64_t>(
                                                                          i % 7 == 3 ? i / 3 : i / 2));
         return static_cast<uint32_t>(d.year * 10000 + d.month * 100 + d.day);
       }, "\x01\x02"},
      {"DZH seconds, a whole number of stretches", u"D:\\DZH\\userdata\\selfdata\\DZH_5abc\\sh600000.dat",
       2 * 8192, [](size_t i) { return static_cast<uint32_t>(1502064000u + (i % 5000) * 86400u); },
       ""},
      {"keys that are no day", u"D:\\O\\t0002\\signals\\signals_user_5\\0_000001.dat", 9000,
       [](size_t i) { return static_cast<uint32_t>(i * 2654435761u); }, "\x05"},
  };
  const RecordMark mark = [](uint64_t number) -> std::u16string {
    return number % 7 == 0 ? kCorrectedMark : number % 3 == 0 ? kNewestInstallMark : u"";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    for (size_t i = 0; i < c.records; ++i) {
      AppendEncodedDayRecord(DayRecord{c.key(i), static_cast<float>(i % 1000) / 8 - 60}, bytes);
    }
    bytes += c.tail;
    const RecordRows table = RecordRowsOfBytes(c.path, bytes);
    FakeOs os;
    os.AddFile(c.path, bytes);
    Result<RecordFileSurvey> survey = SurveyRecordFile(os, c.path);
    ASSERT_TRUE(survey.ok());
    const auto shared = std::make_shared<const RecordFileSurvey>(std::move(survey.value));
    for (const TableForm form : {TableForm::kCsv, TableForm::kText}) {
      std::u16string text;
      size_t pieces = 0;
      uint64_t done = 0;
      PassControl control;
      control.progress = [&](uint64_t records) { done = records; };
      const Error error = WriteRecordTable(
          os, shared, form, mark,
          [&](std::u16string_view piece) {
            ++pieces;
            text += piece;
          },
          control);
      ASSERT_FALSE(error.failed()) << Utf8(error.message);
      EXPECT_EQ(done, table.rows.size());
      if (form == TableForm::kCsv) {
        EXPECT_EQ(kCsvByteOrderMark + Utf16ToUtf8(text), RecordTableCsvBytes(table, mark));
      } else {
        EXPECT_EQ(Utf8(text), Utf8(RecordTableText(table, mark)));
      }
      if (c.records > 8192) {
        EXPECT_GT(pieces, 1u);
      }
    }
    if (c.records == 0) continue;
    // Cancelled, then changed under it.
    std::atomic<bool> cancel{true};
    PassControl cancelled;
    cancelled.cancel = &cancel;
    EXPECT_EQ(Utf8(WriteRecordTable(os, shared, TableForm::kCsv, mark,
                                    [](std::u16string_view) {}, cancelled)
                       .message),
              Utf8(kPassCancelledText));
    std::string changed = bytes;
    changed[0] = static_cast<char>(changed[0] ^ 1);
    os.AddFile(c.path, changed);
    const std::string refused = Utf8(
        WriteRecordTable(os, shared, TableForm::kText, mark, [](std::u16string_view) {}).message);
    EXPECT_NE(refused.find(Utf8(kRecordFileChangedText)), std::string::npos) << refused;
  }
}

TEST(RecordTableExportTest, NameIsTheStockAndTheIndicator) {
  struct Case {
    StockProgram program;
    const char16_t* folder;
    const char16_t* path;
    const char* name;
  };
  const Case cases[] = {
      {StockProgram::kOrvane, u"signals_user_7", u"D:\\O\\t0002\\signals\\signals_user_7\\1_600000.dat",
       "sh600000_signals_user_7.csv"},
      {StockProgram::kOrvane, u"signals_user_12", u"D:/O/t0002/signals/signals_user_12/0_000001.dat",
       "sz000001_signals_user_12.csv"},
      {StockProgram::kDzh, u"DZH_5abc", u"D:\\DZH\\userdata\\selfdata\\DZH_5abc\\sz000001.dat",
       "sz000001_DZH_5abc.csv"},
      {StockProgram::kDzh, u"资金流向", u"D:\\DZH\\userdata\\selfdata\\资金流向\\sh600000.dat",
       "sh600000_资金流向.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    StockRecordFile file;
    file.program = c.program;
    file.folder = c.folder;
    file.path = c.path;
    EXPECT_EQ(Utf8(StockCsvFileName(file)), c.name);
  }
}

TEST(HeaderLineTest, OnlyAFirstLineWithoutDigitsWhereTheLayoutWantsThem) {
  struct Case {
    const char16_t* line;
    bool header;
  };
  const Case cases[] = {
      {u"市场 代码 日期 数值", true},
      {u"code\tdate\tvalue", true},
      {u"market,code,date,value", true},
      {u"1 600000 20170807 1.25", false},   // a data line
      {u"sh600000\t2017-08-07\t1.25", false},
      {u"代码 600000", false},              // a digit within the first 17 characters
      {u"x", true},
      {u"", false},
      {u"      ", false},                   // blank: nothing named
      {u"说明：以下各行是市场代码、股票代码、日期和数值 1", true},  // a digit only after 17
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    EXPECT_EQ(IsHeaderLine(c.line), c.header);
  }
}

TEST(HeaderLineTest, SummariesTellTheHeaderApartAndGroupTheirCounts) {
  InstallCounts counts;
  counts.records_added = 2500050;
  counts.files_added_to = 3;
  counts.lines_gated = 3;
  counts.header_lines = 1;
  EXPECT_EQ(Utf8(SummaryText(u"5abc.txt", counts, false)),
            "5abc.txt：新增 2,500,050 条记录（3 个文件）；跳过 2 行（不足8个字符或第3个字符不是数字）"
            "；表头 1 行（列名，不是数据）");
  counts.lines_gated = 1;
  EXPECT_EQ(Utf8(SummaryText(u"5abc.txt", counts, false)),
            "5abc.txt：新增 2,500,050 条记录（3 个文件）；表头 1 行（列名，不是数据）");

  EXPECT_EQ(Utf8(CheckSummaryText(2, 2500050, 0, 0, 1)),
            "检查完毕：源文件 2 个，接受 2,500,050 行，跳过 0 行（不足8个字符或第3个字符不是数字），"
            "表头 1 行（列名，不是数据），发现 0 个问题");
  EXPECT_EQ(Utf8(CheckSummaryText(1, 11, 2, 1234)),
            "检查完毕：源文件 1 个，接受 11 行，跳过 2 行（不足8个字符或第3个字符不是数字），"
            "发现 1,234 个问题");
}

}  // namespace
}  // namespace velmora
