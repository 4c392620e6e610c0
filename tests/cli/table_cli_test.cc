// velmora-install table run as a program (natively, or the .exe under
// Wine in a Chinese locale): a GBK table with a Chinese name is looked at,
// turned into its source file and kept in 表格, which the next install
// takes; a dry run changes nothing; an existing source file is replaced
// only with --replace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unicode.h"
#include "config/location_file.h"
#include "tests/cli/run_program.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using testing::Lines;
using testing::ProgramRun;
using testing::Records;
using testing::TestFolder;
using testing::Utf8;

// The leading digit 6 matters beyond the name: the source file made from this table keeps it, and
// that digit sends the records to signals_user_6 in the tests below.
constexpr char kTable[] = "6\xe9\x80\x97\xe5\x8f\xb7.csv";  // 6逗号.csv
constexpr char kSource[] = "6\xe9\x80\x97\xe5\x8f\xb7.txt";
// Unlike the two names above, this path already starts with src/, so it goes to ReadFile as it
// stands while the others need the folder put in front.
constexpr char kMovedTable[] = "src/\xe8\xa1\xa8\xe6\xa0\xbc/6\xe9\x80\x97\xe5\x8f\xb7.csv";
// As "CSV(逗号分隔)" saves it: GBK, a Chinese header, a dropped zero, a
// quoted thousands separator, an error cell.
constexpr char kTableBytes[] =
    "\xb9\xc9\xc6\xb1\xb4\xfa\xc2\xeb,\xc8\xd5\xc6\xda,\xca\xfd\xd6\xb5\r\n"
    "600000,2024/1/5,1.25\r\n"
    "1,2024/1/5,\"1,234.5\"\r\n"
    "600000,2024/1/8,#N/A\r\n";

// Drops a CR only where an LF follows, so "a\r\nb\rc" becomes "a\nb\rc" and a lone or final CR
// stays visible. The expected texts can then end their lines with \n whichever line end the
// program writes.
std::string Unix(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Three separate folders keep the snapshots meaningful: the location file lives in config_ and the
// program is run with scratch_, so a change seen in data_ comes from the command under test.
class TableCliTest : public ::testing::Test {
 protected:
  TableCliTest() {
    data_.MakeFolder("src");
    data_.MakeFolder("orvane/t0002");
    data_.MakeFolder("dzh/userdata");
    config_.WriteFile("location.ini",
                      "\xEF\xBB\xBF" + Lines({"股软位置", "", "Orvane：", Utf8(data_.Path("orvane")),
                                              "大智慧：", Utf8(data_.Path("dzh")), "源文件夹：",
                                              Utf8(data_.Path("src") + data_.Root().back())}));
    data_.WriteFile(std::string("src/") + kTable, kTableBytes);
  }

  // Takes the arguments by value because it appends the location option to them; each run in a
  // test therefore reads the same location file.
  ProgramRun Run(std::vector<std::u16string> args) {
    args.push_back(u"--location");
    args.push_back(config_.Path("location.ini"));
    ProgramRun run = testing::RunProgram(testing::InstallerProgram(), args, scratch_.Root());
    run.out = Unix(run.out);
    run.err = Unix(run.err);
    return run;
  }

  TestFolder data_;
  TestFolder config_;
  TestFolder scratch_;
};

TEST_F(TableCliTest, DryRunShowsTheLookAndChangesNothing) {
  const auto before = data_.Snapshot();
  // The table by its name in the data folder.
  const ProgramRun run = Run({u"table", Utf8ToUtf16(kTable), u"--dry-run"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Row numbers count the header as row 1, so the data starts at row 2. The code 1 is padded to
  // 000001, "1,234.5" loses its thousands separator, and the #N/A row is reported instead of
  // counted, which leaves 2 of the 3 data rows.
  for (const char* line : {"  代码：第 1 列“股票代码”（按表头）\n",
                           "  1 600000 20240105 1.25    ← 表格第 2 行\n",
                           "  0 000001 20240105 1234.5    ← 表格第 3 行\n",
                           "：Orvane 的 signals_user_6（名字以数字 6 开头），2 行\n",
                           "第 4 行 \"#N/A\"\n",
                           "只是预览：没有写出或移动任何文件\n"}) {
    EXPECT_TRUE(Contains(run.out, line)) << line << "\n" << run.out;
  }
  EXPECT_EQ(data_.Snapshot(), before);
}

TEST_F(TableCliTest, WritesTheSourceFileThatTheInstallTakes) {
  ProgramRun run = Run({u"table", data_.Path(std::string("src/") + kTable)});
  ASSERT_EQ(run.exit_code, 0) << run.err << run.out;
  EXPECT_TRUE(Contains(run.out, "整理完毕：源文件 ")) << run.out;
  // The error cell does not fail the command: its row is left out and the other two are written.
  EXPECT_EQ(data_.ReadFile(std::string("src/") + kSource),
            Lines({"1 600000 20240105 1.25", "0 000001 20240105 1234.5"}));
  EXPECT_EQ(data_.ReadFile(kMovedTable), kTableBytes);
  EXPECT_FALSE(data_.Exists(std::string("src/") + kTable));

  run = Run({u"all"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(data_.ReadFile("orvane/t0002/signals/signals_user_6/1_600000.dat"),
            Records({{20240105, 1.25f}}));
  EXPECT_EQ(data_.ReadFile("orvane/t0002/signals/signals_user_6/0_000001.dat"),
            Records({{20240105, 1234.5f}}));
}

TEST_F(TableCliTest, ReplacesAnExistingSourceFileOnlyWhenAsked) {
  // The old value 9 differs from the table's 1.25, so the content alone tells whether the file was
  // replaced.
  data_.WriteFile(std::string("src/") + kSource, "1 600000 20240105 9\r\n");
  const auto before = data_.Snapshot();
  ProgramRun run = Run({u"table", Utf8ToUtf16(kTable)});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Contains(run.err, "--replace")) << run.err;
  // The refusal must leave the table in place as well as the source file, since the second run
  // looks it up by the same name.
  EXPECT_EQ(data_.Snapshot(), before);

  run = Run({u"table", Utf8ToUtf16(kTable), u"--replace"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "已替换原有的源文件")) << run.out;
  EXPECT_EQ(data_.ReadFile(std::string("src/") + kSource),
            Lines({"1 600000 20240105 1.25", "0 000001 20240105 1234.5"}));
}

TEST_F(TableCliTest, UsageErrors) {
  struct Case {
    std::vector<std::u16string> args;
    const char* error;
  };
  // Usage errors exit with 2, where a refused replacement exits with 1. Run appends --location
  // after the arguments, so the first case also shows that an option following table is not taken
  // for its file.
  const std::vector<Case> cases = {
      {{u"table"}, "table 后面缺少表格文件"},
      {{u"all", u"--replace"}, "--replace 只能和 table 一起用"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
  }
}

}  // namespace
}  // namespace velmora
