// velmora-install remove-series run as a program (natively, or the .exe
// under Wine in a Chinese locale): a junk series an install made from a
// file named after a stock is previewed, removed, listed in the history and
// its install taken back afterwards; a series holding another program's
// file is refused, changing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unicode.h"
#include "tests/cli/run_program.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using testing::Lines;
using testing::ProgramRun;
using testing::TestFolder;
using testing::Utf8;

constexpr char kSeries[] = "dzh/userdata/selfdata/sh600000/";
constexpr char kGoodSeries[] = "dzh/userdata/selfdata/资金流向/";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class RemoveSeriesCliTest : public ::testing::Test {
 protected:
  RemoveSeriesCliTest() {
    data_.MakeFolder("src");
    data_.MakeFolder("orvane/t0002");
    data_.MakeFolder("dzh/userdata");
    config_.WriteFile("location.ini",
                      "\xEF\xBB\xBF" + Lines({"股软位置", "", "Orvane：", Utf8(data_.Path("orvane")),
                                              "大智慧：", Utf8(data_.Path("dzh")), "源文件夹：",
                                              Utf8(data_.Path("src") + data_.Root().back())}));
    // The file named after a stock became a series of its own.
    data_.WriteFile("src/sh600000.txt", Lines({"sh600000 2017-08-07 1.25", "sz000001 2017-08-07 2"}));
    data_.WriteFile("src/资金流向.txt", Lines({"sh600000 2017-08-07 3"}));
  }

  ProgramRun Run(std::vector<std::u16string> args) {
    args.push_back(u"--location");
    args.push_back(config_.Path("location.ini"));
    return testing::RunProgram(testing::InstallerProgram(), args, scratch_.Root());
  }

  TestFolder data_;
  TestFolder config_;
  TestFolder scratch_;
};

TEST_F(RemoveSeriesCliTest, PreviewsThenRemovesAJunkSeriesAndTheInstallCanBeTakenBack) {
  ASSERT_EQ(Run({u"dzh"}).exit_code, 0);
  auto installed = data_.Snapshot();
  ASSERT_EQ(installed.count(std::string(kSeries) + "sh600000.dat"), 1u);

  ProgramRun run = Run({u"remove-series", u"sh600000", u"--dry-run"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "可以删除大智慧的 sh600000（2 个记录文件，共 2 条记录")) << run.out;
  EXPECT_TRUE(Contains(run.out, "sz000001.dat（8 字节）")) << run.out;
  EXPECT_EQ(data_.Snapshot(), installed);

  run = Run({u"remove-series", u"sh600000"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "已删除大智慧的 sh600000（2 个记录文件，共 2 条记录）")) << run.out;
  auto expected = installed;
  for (const char* gone : {"", "sh600000.dat", "sz000001.dat"}) expected.erase(std::string(kSeries) + gone);
  EXPECT_EQ(data_.Snapshot(), expected);

  run = Run({u"history"});
  EXPECT_TRUE(Contains(run.out, "删除系列")) << run.out;
  EXPECT_TRUE(Contains(run.out, "后来删除的系列")) << run.out;

  // The install's undo takes back the good series and leaves the sources.
  run = Run({u"undo"});
  EXPECT_EQ(run.exit_code, 0) << run.err << run.out;
  EXPECT_FALSE(data_.Exists(kGoodSeries));
  EXPECT_EQ(data_.ReadFile("src/资金流向.txt"), installed.at("src/资金流向.txt"));
}

TEST_F(RemoveSeriesCliTest, RefusesASeriesWithAnotherProgramsFileAndUsageErrors) {
  ASSERT_EQ(Run({u"dzh"}).exit_code, 0);
  data_.WriteFile(std::string(kSeries) + "备注.ini", "x");
  const auto before = data_.Snapshot();
  ProgramRun run = Run({u"remove-series", data_.Path(std::string(kSeries))});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Contains(run.err, "不能删除 sh600000，什么也没有改动：")) << run.err;
  EXPECT_TRUE(Contains(run.err, "备注.ini：不是记录文件")) << run.err;
  EXPECT_EQ(data_.Snapshot(), before);

  run = Run({u"remove-series"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(Contains(run.err, "remove-series 后面缺少系列文件夹的名字或路径")) << run.err;
}

}  // namespace
}  // namespace velmora
