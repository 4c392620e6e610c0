// Files dropped on the main window: which are copied into the source
// folder and under which name, which are refused and why, and the copy,
// which replaces a file whole or not at all.
#include "source/dropped_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_os.h"
#include "tests/support/test_data.h"

namespace velmora {
namespace {

using testing::Records;
using testing::Utf8;

TEST(DroppedFilesTest, OnlyTextFilesWithNamesTheImportsTakeAreCopied) {
  const std::u16string source = u"D:\\数据\\";
  struct Case {
    const char16_t* path;
    const char* target;    // empty: refused
    const char* refusal;   // the start of the reason
  };
  const Case cases[] = {
      {u"C:\\Users\\me\\Desktop\\5abc.txt", "D:\\数据\\5abc.txt", ""},
      {u"C:\\Users\\me\\资金流向.TXT", "D:\\数据\\资金流向.TXT", ""},
      {u"C:/Users/me/7指标.txt", "D:\\数据\\7指标.txt", ""},
      {u"C:\\Users\\me\\5abc.csv", "", "“5abc.csv”没有复制：只能放入 .txt 文件"},
      {u"C:\\Users\\me\\txt", "", "“txt”没有复制：只能放入 .txt 文件"},
      {u"C:\\Users\\me\\.txt", "", "“.txt”没有复制：只能放入 .txt 文件"},
      {u"C:\\Users\\me\\DZH_5abc.txt", "", "“DZH_5abc.txt”没有复制：这是安装时生成的文本副本"},
      {u"C:\\Users\\me\\..txt", "", ""},  // the imports' own refusal
      {u"D:\\数据\\5abc.txt", "", "“5abc.txt”已在数据文件夹里"},
      {u"d:\\数据\\5ABC.txt", "", "“5ABC.txt”已在数据文件夹里"},
  };
  std::vector<std::u16string> paths;
  for (const Case& c : cases) paths.push_back(c.path);
  const std::vector<DroppedFile> planned = PlanDroppedFiles(paths, source, true);
  ASSERT_EQ(planned.size(), paths.size());
  for (size_t i = 0; i < planned.size(); ++i) {
    SCOPED_TRACE(Utf8(cases[i].path));
    EXPECT_EQ(Utf8(planned[i].from), Utf8(cases[i].path));
    EXPECT_EQ(Utf8(planned[i].target), cases[i].target);
    EXPECT_EQ(planned[i].target.empty(), !planned[i].refusal.empty());
    EXPECT_EQ(Utf8(planned[i].refusal).rfind(cases[i].refusal, 0), 0u) << Utf8(planned[i].refusal);
  }
  // Where letter case counts, another case is another file.
  EXPECT_EQ(Utf8(PlanDroppedFiles({u"d:\\数据\\5ABC.txt"}, source, false)[0].target),
            "D:\\数据\\5ABC.txt");
  // No source folder: nothing can be copied, and the reason names the line.
  const DroppedFile nowhere = PlanDroppedFiles({u"C:\\5abc.txt"}, u"", true)[0];
  EXPECT_TRUE(nowhere.target.empty());
  EXPECT_NE(Utf8(nowhere.refusal).find("第 8 行"), std::string::npos);
}

TEST(DroppedFilesTest, CopyReplacesTheFileWholeOrLeavesItAsItWas) {
  testing::FakeOs os;
  const std::string dropped = "1 600000 20170807 1.25\r\n1 600000 20170808 2\r\n";
  os.AddFile(u"C:\\in\\5abc.txt", dropped);
  os.AddFile(u"D:\\src\\5abc.txt", "old\r\n");
  DroppedFile file{u"C:\\in\\5abc.txt", u"5abc.txt", u"D:\\src\\5abc.txt", u""};

  // A write that fails leaves the old file and no part file.
  os.FailWrite(u"D:\\src\\5abc.txt.part", Error{112, u"There is not enough space on the disk."});
  const Error failed = CopyDroppedFile(os, file);
  EXPECT_TRUE(failed.failed());
  EXPECT_EQ(os.FileBytes(u"D:\\src\\5abc.txt"), "old\r\n");
  EXPECT_FALSE(os.HasFile(u"D:\\src\\5abc.txt.part"));

  testing::FakeOs clean;
  clean.AddFile(u"C:\\in\\5abc.txt", dropped);
  clean.AddFile(u"D:\\src\\5abc.txt", "old\r\n");
  EXPECT_FALSE(CopyDroppedFile(clean, file).failed());
  EXPECT_EQ(clean.FileBytes(u"D:\\src\\5abc.txt"), dropped);
  EXPECT_FALSE(clean.HasFile(u"D:\\src\\5abc.txt.part"));
  EXPECT_EQ(clean.FileBytes(u"C:\\in\\5abc.txt"), dropped);

  // A dropped file that is gone: the reason names it, nothing is written.
  DroppedFile gone{u"C:\\in\\gone.txt", u"gone.txt", u"D:\\src\\gone.txt", u""};
  const Error missing = CopyDroppedFile(clean, gone);
  EXPECT_TRUE(missing.failed());
  EXPECT_NE(Utf8(missing.message).find("gone.txt"), std::string::npos) << Utf8(missing.message);
  EXPECT_FALSE(clean.HasFile(u"D:\\src\\gone.txt"));
}

}  // namespace
}  // namespace velmora
