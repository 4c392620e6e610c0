// A stock's record files found from its code in both programs, its records
// as the rows of a table that say what `show` says, and the records of the
// newest install, on a real disk (natively and under Wine).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "history/newest_install.h"
#include "os/whole_file.h"
#include "readback/lookup_texts.h"
#include "readback/record_file_view.h"
#include "readback/record_lookup.h"
#include "readback/record_rows.h"
#include "records/day_record_text.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_data.h"
#include "undo/undo.h"

namespace velmora {
namespace {

using testing::Records;
using testing::Utf8;
using testing::kSelfData;

TEST(ParseStockCodeTest, TellsTheMarketByTheForm) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> orvane;
    std::vector<std::u16string> dzh;
  };
  const Case cases[] = {
      {u"600000", {u"1_600000.dat", u"0_600000.dat"}, {u"sh600000.dat", u"sz600000.dat"}},
      {u"  000001 ", {u"1_000001.dat", u"0_000001.dat"}, {u"sh000001.dat", u"sz000001.dat"}},
      {u"sh600000", {u"1_600000.dat"}, {u"sh600000.dat"}},
      {u"SZ000001", {u"0_000001.dat"}, {u"sz000001.dat"}},
      {u"1_600000", {u"1_600000.dat"}, {u"sh600000.dat"}},
      {u"0_000001", {u"0_000001.dat"}, {u"sz000001.dat"}},
      // Any market digit but 0 is Shanghai's, as the text copy writes it.
      {u"2_600000", {u"2_600000.dat"}, {u"sh600000.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    const std::optional<StockCode> code = ParseStockCode(c.text);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->orvane_names, c.orvane);
    EXPECT_EQ(code->dzh_names, c.dzh);
  }
  for (const char16_t* text : {u"", u"60000", u"6000001", u"60000a", u"hk600000", u"1-600000",
                               u"x_600000", u"1_600000.dat", u"sh 600000", u"６００００0"}) {
    SCOPED_TRACE(Utf8(text));
    EXPECT_FALSE(ParseStockCode(text));
  }
}

class RecordLookupTest : public testing::JournaledInstallFixture {
 protected:
  StockLookup Find(const char16_t* code) {
    const std::optional<StockCode> stock = ParseStockCode(code);
    EXPECT_TRUE(stock);
    return stock ? FindStockRecordFiles(*os_, folders_, *stock) : StockLookup{};
  }
};

// Every user folder and series is asked, in the order of N and of the
// series' names; other folders and other stocks are not listed; the count
// is of whole records, the last day the latest one, not the last record's.
TEST_F(RecordLookupTest, FindsTheStockInEveryFolderOfBothPrograms) {
  const std::string signals = "orvane/t0002/signals/";
  folder_.WriteFile(signals + "signals_user_12/1_600000.dat", Records({{20170807, 1.0f}}));
  folder_.WriteFile(signals + "signals_user_2/1_600000.dat",
                    Records({{20170809, 1.0f}, {20170807, 2.0f}}) + "\x01\x02");
  folder_.WriteFile(signals + "signals_user_5/1_600001.dat", Records({{20170807, 1.0f}}));
  folder_.WriteFile(signals + "signals_user_5/0_600000.dat", Records({{20170810, 3.0f}}));
  folder_.WriteFile(signals + "signals_user_x/1_600000.dat", Records({{20170807, 1.0f}}));
  folder_.WriteFile(signals + "other/1_600000.dat", Records({{20170807, 1.0f}}));
  const std::string self_data = "dzh/userdata/selfdata/";
  folder_.WriteFile(self_data + "资金/sh600000.dat", Records({{1502064000, 1.0f}}));
  folder_.WriteFile(self_data + "DZH_5abc/sh600000.dat", Records({}));
  folder_.WriteFile(self_data + "DZH_5abc/sz600000.dat", Records({{1502064000, 1.0f}}));
  folder_.WriteFile(self_data + "sh600000.dat", Records({{1502150400, 1.0f}, {7, 2.0f}}));
  folder_.MakeFolder(self_data + "empty");

  struct Expected {
    StockProgram program;
    std::u16string folder;
    std::string path;
    uint64_t records;
    std::u16string last_day;  // empty: none
  };
  const std::vector<Expected> sh_only = {
      {StockProgram::kOrvane, u"signals_user_2", signals + "signals_user_2/1_600000.dat", 2,
       u"2017-08-09"},
      {StockProgram::kOrvane, u"signals_user_12", signals + "signals_user_12/1_600000.dat", 1,
       u"2017-08-07"},
      {StockProgram::kDzh, u"", self_data + "sh600000.dat", 2, u"2017-08-08"},
      {StockProgram::kDzh, u"DZH_5abc", self_data + "DZH_5abc/sh600000.dat", 0, u""},
      {StockProgram::kDzh, u"资金", self_data + "资金/sh600000.dat", 1, u"2017-08-07"},
  };
  const StockLookup lookup = Find(u"sh600000");
  EXPECT_TRUE(lookup.setting_problems.empty());
  EXPECT_EQ(lookup.orvane_folders, 3u);  // signals_user_2, _5 and _12
  EXPECT_EQ(lookup.dzh_series, 3u);
  ASSERT_EQ(lookup.files.size(), sh_only.size());
  for (size_t i = 0; i < sh_only.size(); ++i) {
    SCOPED_TRACE(sh_only[i].path);
    const StockRecordFile& file = lookup.files[i];
    EXPECT_EQ(file.program, sh_only[i].program);
    EXPECT_EQ(Utf8(file.folder), Utf8(sh_only[i].folder));
    EXPECT_TRUE(os_->FileExists(file.path)) << Utf8(file.path);
    EXPECT_EQ(ReadWholeFile(*os_, file.path).value, folder_.ReadFile(sh_only[i].path));
    EXPECT_EQ(file.records, sh_only[i].records);
    EXPECT_EQ(file.last_day ? Utf8(DateText(*file.last_day)) : "", Utf8(sh_only[i].last_day));
    EXPECT_FALSE(file.error.failed());
  }

  // A bare code is looked for in both markets: the Shenzhen files too.
  const StockLookup both = Find(u"600000");
  EXPECT_EQ(both.files.size(), sh_only.size() + 2);
  EXPECT_EQ(Find(u"0_600000").files.size(), 2u);
  const StockLookup none = Find(u"600002");
  EXPECT_TRUE(none.files.empty());
  EXPECT_EQ(Utf8(NoStockFileText(u"600002", none)),
            "没有找到股票 600002 的记录文件（找过 Orvane 的 3 个 signals_user_N 文件夹和大智慧的 3 "
            "个数据系列）");
}

// A program whose folder cannot be used is named and left out; the other
// is still looked in.
TEST_F(RecordLookupTest, AFolderSettingThatCannotBeUsedIsNamed) {
  folder_.WriteFile("orvane/t0002/signals/signals_user_1/1_600000.dat", Records({{20170807, 1}}));
  folders_.DzhDir = folder_.Path("no such folder");
  const StockLookup lookup = Find(u"600000");
  ASSERT_EQ(lookup.setting_problems.size(), 1u);
  EXPECT_NE(lookup.setting_problems[0].message.find(folders_.DzhDir), std::u16string::npos)
      << Utf8(lookup.setting_problems[0].message);
  ASSERT_EQ(lookup.files.size(), 1u);
  EXPECT_EQ(lookup.files[0].program, StockProgram::kOrvane);
}

// The rows say what the listing says: the same days, values and marks,
// the CSV rows byte for byte, the first line and the summary.
TEST_F(RecordLookupTest, RowsAreTheListingsRecords) {
  const std::string bytes = Records({{20170808, 0.99f},
                                     {20170807, 1.25f},
                                     {20170808, 9.0f},
                                     {20171345, 1e-45f},
                                     {20170809, -3.0f}}) +
                            "\x01";
  folder_.WriteFile("orvane/t0002/signals/signals_user_5/1_600000.dat", bytes);
  const std::u16string path = folder_.Path("orvane/t0002/signals/signals_user_5/1_600000.dat");
  const Result<RecordRows> table = ReadRecordRows(*os_, path);
  ASSERT_TRUE(table.ok()) << Utf8(table.error.message);

  const ShownRecordFile csv = ShowRecordBytes(path, bytes, ShowForm::kCsv);
  EXPECT_EQ(Utf8(table.value.csv), Utf8(csv.listing));
  EXPECT_EQ(Utf8(table.value.kind_line + u"\n" + table.value.summary), Utf8(csv.notes));

  struct Expected {
    const char* key_text;
    const char* value_text;
    uint64_t same_day_as;
    bool earlier;
  };
  const Expected expected[] = {{"2017-08-08", "0.99", 0, false},
                               {"2017-08-07", "1.25", 0, true},
                               {"2017-08-08", "9", 1, false},
                               {"键 20171345（不是有效日期）", "1e-45", 0, false},
                               {"2017-08-09", "-3", 0, true}};
  ASSERT_EQ(table.value.rows.size(), std::size(expected));
  // The text form's lines, whose marks the rows' notes must repeat.
  const std::u16string text = ShowRecordBytes(path, bytes, ShowForm::kText).listing;
  size_t line_start = text.find(u'\n') + 1;
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i + 1);
    const RecordRow& row = table.value.rows[i];
    EXPECT_EQ(row.number, i + 1);
    EXPECT_EQ(Utf8(row.key_text), expected[i].key_text);
    EXPECT_EQ(Utf8(row.value_text), expected[i].value_text);
    EXPECT_EQ(row.same_day_as, expected[i].same_day_as);
    EXPECT_EQ(row.earlier, expected[i].earlier);
    EXPECT_EQ(row.date.has_value(), i != 3);
    const size_t line_end = text.find(u'\n', line_start);
    const std::u16string note = RecordNoteText(row.same_day_as, row.earlier);
    const std::u16string line = row.key_text + u" " + row.value_text +
                                (note.empty() ? u"" : u"  （" + note + u"）");
    EXPECT_EQ(Utf8(text.substr(line_start, line_end - line_start)), Utf8(line));
    line_start = line_end + 1;
  }
  EXPECT_EQ(table.value.rows[2].value, 9.0f);

  // The clipboard's text: a line of headings, a line per row, the newest
  // install's records marked.
  const std::u16string copied =
      RecordRowsText(table.value, [](uint64_t number) { return number >= 4; });
  EXPECT_EQ(Utf8(copied),
            "序号\t日期\t数值\t说明\t最近安装\n"
            "1\t2017-08-08\t0.99\t\t\n"
            "2\t2017-08-07\t1.25\t早于前一条\t\n"
            "3\t2017-08-08\t9\t与第 1 条日期重复\t\n"
            "4\t键 20171345（不是有效日期）\t1e-45\t\t新装\n"
            "5\t2017-08-09\t-3\t早于前一条\t新装\n");

  const Result<RecordRows> missing = ReadRecordRows(*os_, folder_.Path("none.dat"));
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error.message.find(u"Cannot open file"), std::u16string::npos);
}

// The newest install not taken back marks the records it appended; an
// install that changed nothing does not count, and after an undo the one
// before is the newest again.
TEST_F(RecordLookupTest, NewestInstallIsTheLastOneNotTakenBack) {
  EXPECT_EQ(ReadNewestInstall(*os_, LocationPath()).number, 0);
  Source("5abc.txt", {"1 600000 20170807 1", "1 600000 20170808 2"});
  Install(InstallCommand::kOrvane);
  // The path as the lookup forms it, which is how the install formed it.
  const StockLookup lookup = Find(u"1_600000");
  ASSERT_EQ(lookup.files.size(), 1u);
  const std::u16string path = lookup.files[0].path;
  Source("5abc.txt", {"1 600000 20170807 1", "1 600000 20170809 3", "1 600000 20170810 4"});
  Install(InstallCommand::kOrvane);
  Install(InstallCommand::kOrvane);  // nothing new

  NewestInstall newest = ReadNewestInstall(*os_, LocationPath());
  EXPECT_EQ(newest.number, 2);
  InstalledRecords records = InstalledRecordsOf(newest, path, os_->PathsIgnoreLetterCase());
  EXPECT_EQ(records.first_appended, 3u);
  EXPECT_EQ(records.last_appended, 4u);
  for (uint64_t number = 1; number <= 5; ++number) {
    EXPECT_EQ(records.Has(number), number == 3 || number == 4) << number;
  }
  EXPECT_TRUE(InstalledRecordsOf(newest, path + u"x", false).empty());

  ASSERT_EQ(RunUndo(*os_, LocationPath(), folders_, false).status, UndoStatus::kUndone);
  newest = ReadNewestInstall(*os_, LocationPath());
  EXPECT_EQ(newest.number, 1);
  records = InstalledRecordsOf(newest, path, false);
  EXPECT_EQ(records.first_appended, 1u);
  EXPECT_EQ(records.last_appended, 2u);
}


// What lies where a record file or a user folder should be and is none is
// named with its reason: a folder with a record file's name, a
// signals_user_N that is a file. A name that is simply not there, and a
// file of another name, are not named.
TEST_F(RecordLookupTest, NamesEveryEntryItPassesOverWithItsReason) {
  const std::string signals = "orvane/t0002/signals/";
  folder_.WriteFile(signals + "signals_user_5/1_600000.dat", Records({{20170807, 1.0f}}));
  folder_.MakeFolder(signals + "signals_user_5/0_600000.dat");
  folder_.WriteFile(signals + "signals_user_8", "");
  folder_.WriteFile(signals + "notes.txt", "");
  folder_.MakeFolder(kSelfData + std::string("资金/sz600000.dat"));
  folder_.WriteFile(kSelfData + std::string("readme.txt"), "");

  const std::u16string signals_path = folders_.OrvaneDir + u"\\t0002\\signals\\";
  const std::u16string self_data = folders_.DzhDir + u"\\userdata\\selfdata\\";
  // The paths as the lookup forms them, shown with this system's separator.
  const auto shown = [](const std::u16string& path) { return Utf8(PathForDisplay(path)); };
  const std::vector<std::string> expected = {
      "跳过 Orvane \"" + shown(signals_path + u"signals_user_8") + "\"：不是文件夹，而是文件",
      "跳过 Orvane signals_user_5 \"" + shown(signals_path + u"signals_user_5\\0_600000.dat") +
          "\"：不是普通文件，而是文件夹",
      "跳过 大智慧 资金 \"" + shown(self_data + u"资金\\sz600000.dat") + "\"：不是普通文件，而是文件夹",
  };
  const StockLookup lookup = Find(u"600000");
  std::vector<std::string> named;
  for (const PassedOverEntry& entry : lookup.passed_over) named.push_back(Utf8(PassedOverLine(entry)));
  EXPECT_EQ(named, expected);
  ASSERT_EQ(lookup.files.size(), 1u);
  EXPECT_EQ(lookup.files[0].folder, u"signals_user_5");
  // A code whose files are all there passes over only what is no folder.
  EXPECT_EQ(Find(u"sh600000").passed_over.size(), 1u);
}

// A link that leads round in a loop, where a record file, a user folder or
// a series should be, is named with the system's reason; so is a user
// folder's link that leads nowhere.
TEST_F(RecordLookupTest, NamesALinkLoopItPassesOver) {
  namespace fs = std::filesystem;
  const fs::path user5(folder_.Path("orvane/t0002/signals/signals_user_5"));
  fs::create_directories(user5);
  std::error_code error;
  fs::create_symlink("1_600000.dat", user5 / "1_600000.dat", error);
  if (error) GTEST_SKIP() << "this system lets this user make no link: " << error.message();
  const fs::path signals = user5.parent_path();
  fs::create_directory_symlink("signals_user_7", signals / "signals_user_7");
  fs::create_directory_symlink("nowhere", signals / "signals_user_9");
  const fs::path self_data(folder_.Path("dzh/userdata/selfdata"));
  fs::create_directories(self_data);
  fs::create_directory_symlink("loop", self_data / "loop");

  const std::u16string signals_path = folders_.OrvaneDir + u"\\t0002\\signals\\";
  const StockLookup lookup = Find(u"sh600000");
  struct Expected {
    StockProgram program;
    std::u16string folder;
    std::u16string path;
  };
  const Expected expected[] = {
      {StockProgram::kOrvane, u"", signals_path + u"signals_user_7"},
      {StockProgram::kOrvane, u"", signals_path + u"signals_user_9"},
      {StockProgram::kOrvane, u"signals_user_5", signals_path + u"signals_user_5\\1_600000.dat"},
      {StockProgram::kDzh, u"", folders_.DzhDir + u"\\userdata\\selfdata\\loop"},
  };
  ASSERT_EQ(lookup.passed_over.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const PassedOverEntry& entry = lookup.passed_over[i];
    SCOPED_TRACE(Utf8(PassedOverLine(entry)));
    EXPECT_EQ(entry.program, expected[i].program);
    EXPECT_EQ(Utf8(entry.folder), Utf8(expected[i].folder));
    EXPECT_EQ(Utf8(entry.path), Utf8(expected[i].path));
    // The system's own reason, in the open's words.
    const std::string reason = Utf8(entry.reason);
    EXPECT_EQ(reason.rfind("打不开（", 0), 0u);
    EXPECT_GT(reason.size(), std::string("打不开（）").size());
  }
  EXPECT_TRUE(lookup.files.empty());
}

}  // namespace
}  // namespace velmora
