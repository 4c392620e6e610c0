// 整理表格 from the console's side, on a real disk: a table in the data
// folder becomes a source file the install takes exactly (table, source
// file, install, records), the table is kept in 表格, a dry run changes
// nothing, an existing source file is replaced only when asked, and a file
// that already fits the source layout is left to the install.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "check/table_findings.h"
#include "tables/table_command.h"
#include "tests/support/faulty_os.h"
#include "tests/support/install_fixture.h"

namespace velmora {
namespace {

using testing::Records;

constexpr char kGbkHeader[] =  // 股票代码,日期,数值
    "\xb9\xc9\xc6\xb1\xb4\xfa\xc2\xeb,\xc8\xd5\xc6\xda,\xca\xfd\xd6\xb5\r\n";
// The folder 表格 below the source folder, as the test folder names it.
constexpr char kMoved[] = "src/\xe8\xa1\xa8\xe6\xa0\xbc/";

uint32_t DzhKey(int year, int month, int day) {
  return static_cast<uint32_t>(DaysFromCivil(year, month, day) * 86400);
}

class TableCommandTest : public testing::JournaledInstallFixture {
 protected:
  TableResult Tidy(const std::string& relative, bool dry_run = false, bool replace = false) {
    return Tidy(*os_, relative, dry_run, replace);
  }
  TableResult Tidy(Os& os, const std::string& relative, bool dry_run = false,
                   bool replace = false) {
    TableRequest request;
    request.folders = folders_;
    request.conversions = conversions_;
    request.table_path = folder_.Path(relative);
    request.dry_run = dry_run;
    request.replace_source = replace;
    return TidyTable(request, os);
  }
};

// A GBK CSV with dropped zeros, a quoted thousands separator, an error
// cell and a day given twice: the install puts in exactly its records,
// the first value of a day winning as always.
TEST_F(TableCommandTest, TableToSourceFileToRecords) {
  const std::string table = std::string(kGbkHeader) +
                            "600000,2024/1/5,1.25\r\n"
                            "1,2024/1/5,\"1,234.5\"\r\n"
                            "600000,2024/1/8,#N/A\r\n"
                            "600000,2024/1/9,-2\r\n"
                            "600000,2024/1/9,7\r\n";
  struct Case {
    const char* name;        // UTF-8
    const char* source;      // the source file written
    std::string sh_file;     // record files
    std::string sz_file;
    bool orvane;
  };
  const std::vector<Case> cases = {
      {"5\xe8\xb5\x84\xe9\x87\x91.csv", "5\xe8\xb5\x84\xe9\x87\x91.txt",  // 5资金
       std::string(testing::kUser5) + "1_600000.dat", std::string(testing::kUser5) + "0_000001.dat",
       true},
      {"\xe8\xb5\x84\xe9\x87\x91.csv", "\xe8\xb5\x84\xe9\x87\x91.txt",  // 资金
       std::string(testing::kSelfData) + "\xe8\xb5\x84\xe9\x87\x91/sh600000.dat",
       std::string(testing::kSelfData) + "\xe8\xb5\x84\xe9\x87\x91/sz000001.dat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.WriteFile(std::string("src/") + c.name, table);
    const TableResult result = Tidy(std::string("src/") + c.name);
    ASSERT_EQ(result.status, TableStatus::kWritten) << testing::Utf8(result.message);
    EXPECT_EQ(result.look.records, 4u);
    EXPECT_FALSE(folder_.Exists(std::string("src/") + c.name));
    EXPECT_EQ(folder_.ReadFile(std::string(kMoved) + c.name), table);
    ASSERT_TRUE(folder_.Exists(std::string("src/") + c.source));

    const std::vector<CommandResult> results = Install(InstallCommand::kAll);
    ASSERT_FALSE(results.empty());
    for (const CommandResult& command : results) {
      EXPECT_EQ(command.outcome, CommandOutcome::kInstalled) << testing::Utf8(command.error.message);
    }
    if (c.orvane) {
      EXPECT_EQ(folder_.ReadFile(c.sh_file), Records({{20240105, 1.25f}, {20240109, -2.0f}}));
      EXPECT_EQ(folder_.ReadFile(c.sz_file), Records({{20240105, 1234.5f}}));
    } else {
      EXPECT_EQ(folder_.ReadFile(c.sh_file),
                Records({{DzhKey(2024, 1, 5), 1.25f}, {DzhKey(2024, 1, 9), -2.0f}}));
      EXPECT_EQ(folder_.ReadFile(c.sz_file), Records({{DzhKey(2024, 1, 5), 1234.5f}}));
    }
  }
}

TEST_F(TableCommandTest, DryRunWritesAndMovesNothing) {
  folder_.WriteFile("src/x.csv", std::string(kGbkHeader) + "600000,2024/1/5,1\r\n");
  folder_.WriteFile("src/x.txt", "sh600000\t2024-01-05\t9\r\n");
  const auto before = folder_.Snapshot();
  // A dry run tells what the run would do, the refusal too.
  TableResult result = Tidy("src/x.csv", true);
  EXPECT_EQ(result.status, TableStatus::kRefused);
  EXPECT_NE(result.message.find(u"--replace"), std::u16string::npos);
  EXPECT_TRUE(result.looked);
  result = Tidy("src/x.csv", true, true);
  EXPECT_EQ(result.status, TableStatus::kLooked);
  EXPECT_TRUE(result.replaces_source);
  EXPECT_EQ(result.look.records, 1u);
  EXPECT_EQ(result.moved_to, folders_.SourceDir + kTableFolderName + u"\\x.csv");
  EXPECT_EQ(folder_.Snapshot(), before);

  // Without --replace the existing source file stays, and so does the table.
  result = Tidy("src/x.csv");
  EXPECT_EQ(result.status, TableStatus::kRefused);
  EXPECT_EQ(folder_.Snapshot(), before);

  result = Tidy("src/x.csv", false, true);
  EXPECT_EQ(result.status, TableStatus::kWritten);
  EXPECT_EQ(folder_.ReadFile("src/x.txt"), "sh600000\t2024-01-05\t1\r\n");
}

// A tab-separated .txt that does not fit the source layout: its source
// file takes its place, the table itself kept in 表格 under a free name.
TEST_F(TableCommandTest, TxtTableReplacedByItsSourceFile) {
  const std::string table = "code\tdate\tvalue\r\n600000\t2024/1/5\t1.5\r\n";
  folder_.WriteFile("src/y.txt", table);
  folder_.WriteFile(std::string(kMoved) + "y.txt", "an older table");
  const TableResult result = Tidy("src/y.txt");
  ASSERT_EQ(result.status, TableStatus::kWritten) << testing::Utf8(result.message);
  EXPECT_FALSE(result.replaces_source);
  EXPECT_EQ(folder_.ReadFile("src/y.txt"), "sh600000\t2024-01-05\t1.5\r\n");
  EXPECT_EQ(folder_.ReadFile(std::string(kMoved) + "y (2).txt"), table);
  EXPECT_EQ(folder_.ReadFile(std::string(kMoved) + "y.txt"), "an older table");
}

TEST_F(TableCommandTest, RefusesWhatIsNoTableAndChangesNothing) {
  struct Case {
    const char* name;
    std::string bytes;
    TableStatus status;
  };
  const std::vector<Case> cases = {
      {"5ok.txt", "1 600000 20240105 1.25\r\n", TableStatus::kRefused},     // a source file
      {"ok.txt", "sh600000\t2024/01/05\t1.25\r\n", TableStatus::kRefused},  // DZH reads it as is
      {"x.xlsx", "PK\x03\x04", TableStatus::kRefused},
      {"empty.csv", "\r\n\r\n", TableStatus::kRefused},
      {"errors.csv", "code,date,value\r\n600000,2024/1/5,#N/A\r\n", TableStatus::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.WriteFile(std::string("src/") + c.name, c.bytes);
    const auto before = folder_.Snapshot();
    const TableResult result = Tidy(std::string("src/") + c.name);
    EXPECT_EQ(result.status, c.status);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(folder_.Snapshot(), before);
  }
  const TableResult missing = Tidy("src/none.csv");
  EXPECT_EQ(missing.status, TableStatus::kFailed);
}

// Whichever call fails, nothing is lost or half-written: the table is in
// its place or in 表格 (or both), a source file that is there is whole, and
// no staged file is left behind.
TEST_F(TableCommandTest, AFailedCallLosesNothing) {
  const std::string table = "code,date,value\r\n600000,2024/1/5,1\r\n";
  const std::string source = "sh600000\t2024-01-05\t1\r\n";
  for (const testing::OsCall call :
       {testing::OsCall::kOpen, testing::OsCall::kCreate, testing::OsCall::kRead,
        testing::OsCall::kWrite, testing::OsCall::kFlush, testing::OsCall::kCreateFolders,
        testing::OsCall::kReplace, testing::OsCall::kRemove}) {
    for (int nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE(std::string(testing::OsCallName(call)) + " #" + std::to_string(nth));
      folder_.Remove("src");
      folder_.MakeFolder("src");
      folder_.WriteFile("src/t.csv", table);
      testing::FaultyOs faulty(*os_);
      testing::Fault fault;
      fault.call = call;
      fault.nth = nth;
      faulty.AddFault(fault);
      const TableResult result = Tidy(faulty, "src/t.csv");
      const bool struck = !faulty.fired().empty();
      EXPECT_EQ(result.status == TableStatus::kFailed, struck) << testing::Utf8(result.message);
      const bool in_place = folder_.Exists("src/t.csv");
      const bool moved = folder_.Exists(std::string(kMoved) + "t.csv");
      EXPECT_TRUE(in_place || moved);
      if (in_place) {
        EXPECT_EQ(folder_.ReadFile("src/t.csv"), table);
      }
      if (moved) {
        EXPECT_EQ(folder_.ReadFile(std::string(kMoved) + "t.csv"), table);
      }
      if (folder_.Exists("src/t.txt")) {
        EXPECT_EQ(folder_.ReadFile("src/t.txt"), source);
      }
      EXPECT_EQ(in_place, !folder_.Exists("src/t.txt") || struck);
      for (const auto& [path, bytes] : folder_.Snapshot()) {
        EXPECT_EQ(path.find(".part"), std::string::npos) << path;
      }
    }
  }
}

// A table from elsewhere (dropped from the desktop) stays where it is.
TEST_F(TableCommandTest, TableOutsideTheDataFolderStaysWhereItIs) {
  folder_.WriteFile("desk/z.csv", "code,date,value\r\n600000,2024/1/5,1\r\n");
  const TableResult result = Tidy("desk/z.csv");
  ASSERT_EQ(result.status, TableStatus::kWritten) << testing::Utf8(result.message);
  EXPECT_TRUE(result.moved_to.empty());
  EXPECT_TRUE(folder_.Exists("desk/z.csv"));
  EXPECT_EQ(folder_.ReadFile("src/z.txt"), "sh600000\t2024-01-05\t1\r\n");
  EXPECT_FALSE(folder_.Exists(kMoved));
}

// The tables the check tells, and those the look before an install asks
// about: only the ones 整理 can write; a .txt only when the check found it
// failing. Reads only.
TEST_F(TableCommandTest, TableFindingsTellEachTableOrOnlyTheTidyableOnes) {
  folder_.WriteFile("src/a.csv", std::string(kGbkHeader) + "600000,2024/1/5,1\r\n");
  folder_.WriteFile("src/b.csv", "1,2,3,4\r\n5,6,7,8\r\n");
  folder_.WriteFile("src/c.txt", "sh600000\t2024/1/5\t2\r\n");
  const auto before = folder_.Snapshot();
  struct Case {
    bool c_failed;
    bool only_tidyable;
    std::vector<std::u16string> starts;  // each line's start, in the folder's order
  };
  const std::vector<Case> cases = {
      {false, false, {u"表格 \"a.csv\"：整理后写出", u"表格 \"b.csv\" 整理不了："}},
      {true, false,
       {u"表格 \"a.csv\"：整理后写出", u"表格 \"b.csv\" 整理不了：", u"表格 \"c.txt\"：整理后写出"}},
      {false, true, {u"表格 \"a.csv\"：整理后写出"}},
  };
  for (const Case& c : cases) {
    std::set<std::u16string> failed;
    if (c.c_failed) failed.insert(u"c.txt");
    std::vector<std::u16string> lines =
        TableFindingLines(folders_, conversions_, *os_, failed, c.only_tidyable);
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), c.starts.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(c.starts[i], 0), 0u) << i;
    }
  }
  EXPECT_EQ(folder_.Snapshot(), before);
}

// Which file is a table, as the drop and the look before an install ask:
// every .csv; a .txt only when it does not fit the source layout and reads
// as a table. A source file is never one. Reads only.
TEST_F(TableCommandTest, ATextFileIsATableOnlyWhenItIsNoSourceFileAndReadsAsATable) {
  const std::string utf16_table("\xFF\xFE" "s\0h\0" "6\0" "0\0" "0\0" "0\0" "0\0" "0\0"
                                "\t\0" "2\0" "0\0" "2\0" "4\0" "/\0" "1\0" "/\0" "5\0"
                                "\t\0" "2\0" "\r\0\n\0", 44);
  struct Case {
    const char* name;
    std::string bytes;
    bool table;
  };
  const std::vector<Case> cases = {
      {"a.csv", "1,2,3,4\r\n5,6,7,8\r\n", true},
      {"c.txt", "sh600000\t2024/1/5\t2\r\n", true},
      {"u.txt", utf16_table, true},
      {"d.txt", "sh600000\t2024-01-05\t1\r\n", false},
      {"5e.txt", "1 600000 20170801 1.02\r\n", false},
      {"n.txt", "no table at all\r\n", false},
      // A source file with one mistyped date: the check names its line.
      {"f.txt", "sh600000\t2017-08-07\t3.5\r\nsh600000\t2017/x8/07\t4\r\n", false},
  };
  for (const Case& c : cases) folder_.WriteFile(std::string("src/") + c.name, c.bytes);
  const auto before = folder_.Snapshot();
  std::vector<std::u16string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = folders_.SourceDir + u"/" + Utf8ToUtf16(c.name);
    EXPECT_EQ(IsTableFile(*os_, folders_, conversions_, path), c.table);
  }
  std::vector<std::u16string> lines = WaitingTableLines(folders_, conversions_, *os_);
  std::sort(lines.begin(), lines.end());
  const std::vector<std::u16string> starts = {u"表格 \"c.txt\"：整理后写出",
                                              u"表格 \"u.txt\"：整理后写出"};
  ASSERT_EQ(lines.size(), starts.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u) << i;
  EXPECT_EQ(folder_.Snapshot(), before);
}

}  // namespace
}  // namespace velmora
