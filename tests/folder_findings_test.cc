// What the look before an install finds from the folder listings alone:
// each kind of file finding on a real source folder, the folder settings
// without their program's own folder, and that nothing is opened, created
// or written.
#include "check/folder_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unicode.h"
#include "check/check_texts.h"
#include "config/config_texts.h"
#include "config/folder_checks.h"
#include "source/line_layouts.h"
#include "tests/support/install_fixture.h"

namespace velmora {
namespace {

using testing::Utf8;

const char* KindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kProgramFolderMissing: return "program folder missing";
    case FindingKind::kNotRead: return "not read";
    case FindingKind::kOddNumber: return "odd number";
    case FindingKind::kStockCodeName: return "stock code name";
    case FindingKind::kDoubledExtension: return "doubled extension";
    case FindingKind::kStaleCopy: return "stale copy";
  }
  return "?";
}

// A finding as "kind: file", easy to compare and to read in a failure.
std::string Found(const FolderFinding& finding) {
  return std::string(KindName(finding.kind)) + ": " + Utf8(finding.file);
}

class FolderFindingsTest : public testing::InstallFixture {
 protected:
  std::vector<FolderFinding> Look() { return LookAtFolders(folders_, *os_); }
  std::vector<std::string> LookAt(const std::vector<std::string>& names) {
    folder_.Remove("src");
    folder_.MakeFolder("src");
    for (const auto& name : names) Source(name, {"1 600000 20170807 1"});
    std::vector<std::string> found;
    for (const auto& finding : Look()) found.push_back(Found(finding));
    return found;
  }
};

TEST_F(FolderFindingsTest, EveryFileOfTheSourceFolderIsAccountedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"well named files", {"5资金流向.txt", "12主力.TXT", "资金流向.txt", "DZH_5资金流向.txt"}, {}},
      {"spreadsheet and other files are not read",
       {"6逗号.csv", "7表.xls", "8表.XLSX", "说明.doc", "9.txt"},
       {"not read: 6逗号.csv", "not read: 7表.xls", "not read: 8表.XLSX", "not read: 说明.doc"}},
      {"a name the wildcard would not take as .txt", {"a.txtold"}, {"not read: a.txtold"}},
      {"numbers that are no user folder",
       {"1600000.txt", "007a.txt", "0指标.txt", "999b.txt", "1000b.txt"},
       {"odd number: 007a.txt", "odd number: 0指标.txt", "odd number: 1000b.txt",
        "odd number: 1600000.txt"}},
      {"names like one stock's code",
       {"sh600000.txt", "SZ000001.txt", "bj830799.txt", "600000.txt", "1_600000.txt", "sh60000.txt",
        "xx600000.txt"},
       {"stock code name: 1_600000.txt", "stock code name: 600000.txt",
        "stock code name: SZ000001.txt", "stock code name: bj830799.txt",
        "stock code name: sh600000.txt"}},
      {"doubled extensions", {"主力.txt.txt", "5主力.csv.txt", "资金.TXT.txt", "主力txt.txt"},
       {"doubled extension: 5主力.csv.txt", "doubled extension: 主力.txt.txt",
        "doubled extension: 资金.TXT.txt"}},
      {"copies whose numbered file is gone",
       {"DZH_5示例指标.txt", "DZH_12a.txt", "12a.txt", "DZH_资金.txt"},
       {"stale copy: DZH_5示例指标.txt"}},
      {"more than one finding for one file", {"1600000.txt.txt"},
       {"odd number: 1600000.txt.txt", "doubled extension: 1600000.txt.txt"}},
      {"a stopped install's staged copy is its own", {"DZH_5a.txt.part", "5a.txt"}, {}},
      {"a half-downloaded file is no staged copy", {"5a.txt.part", "资金.txt.PART"},
       {"not read: 5a.txt.part", "not read: 资金.txt.PART"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LookAt(c.files), c.found);
  }
  // Folders in the source folder are no files.
  folder_.MakeFolder("src/旧数据.csv");
  EXPECT_EQ(LookAt({"5a.txt"}), std::vector<std::string>{});
}

// Each text names the file, what the install will do with it and what to
// do, in the guide's words.
TEST_F(FolderFindingsTest, EachFindingNamesTheFileAndWhatToDo) {
  struct Case {
    const char* file;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"6逗号.csv", {"“6逗号.csv”不是 .txt 文件，不会安装", "“文件”→“另存为”",
                     "“文本文件(制表符分隔)(*.txt)”"}},
      {"说明.doc", {"“说明.doc”不是 .txt 文件，不会安装", "保存为 .txt 文本文件"}},
      {"1600000.txt", {"会装入 Orvane 的 signals_user_1600000", "1 到 999、不以 0 开头"}},
      {"sh600000.txt", {"像一只股票的代码", "装成大智慧里名为“sh600000”的一项数据"}},
      {"600000.txt", {"像一只股票的代码", "装入 Orvane 的 signals_user_600000"}},
      {"主力.txt.txt", {"装成大智慧里名为“主力.txt”的一项数据", "改名为“主力.txt”"}},
      {"5主力.csv.txt", {"名为“DZH_5主力.csv”", "改名为“5主力.txt”"}},
      {"DZH_5示例指标.txt", {"“DZH_5示例指标.txt”是“5示例指标.txt”的大智慧副本",
                             "每次安装大智慧都会再装一次这个副本", "请删除它"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    folder_.Remove("src");
    folder_.MakeFolder("src");
    Source(c.file, {});
    const std::vector<FolderFinding> found = Look();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Utf8(found[0].file), c.file);
    const std::string text = Utf8(found[0].text);
    for (const auto& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  }
}

// A line 4 that names Orvane's own t0002 folder would make
// …\t0002\t0002\signals: told with the line, the path, what is missing and
// the folder meant; the same for DZH's userdata.
TEST_F(FolderFindingsTest, FolderSettingsWithoutTheProgramsOwnFolderComeFirst) {
  Source("6逗号.csv", {});
  folder_.MakeFolder("dzh/userdata/selfdata");
  folders_.OrvaneDir = folder_.Path("orvane/t0002");
  folders_.DzhDir = folder_.Path("dzh/userdata");
  const std::vector<FolderFinding> found = Look();
  ASSERT_EQ(found.size(), 3u);
  const struct {
    FolderSetting setting;
    int line;
    std::u16string made;  // as the install spells it
    std::string parent;
  } expected[] = {
      {FolderSetting::kOrvaneDir, 4, OrvaneUserFolder(folders_.OrvaneDir, u"N"), "orvane"},
      {FolderSetting::kDzhDir, 6, DzhSelfDataFolder(folders_.DzhDir), "dzh"},
  };
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(found[i].setting_line);
    const FolderFinding& finding = found[i];
    EXPECT_EQ(finding.kind, FindingKind::kProgramFolderMissing);
    EXPECT_EQ(finding.setting_line, expected[i].line);
    EXPECT_EQ(finding.file, folders_[expected[i].setting]);
    const std::string text = Utf8(finding.text);
    // The check's warning as it was, then where the install would write.
    const std::string warning =
        Utf8(FolderSettingWarning(folders_, expected[i].setting, *os_));
    EXPECT_EQ(text.rfind(warning, 0), 0u) << text;
    EXPECT_NE(text.find("安装会新建 \"" + Utf8(PathForDisplay(expected[i].made)) + "\""), std::string::npos)
        << text;
    EXPECT_NE(Utf8(expected[i].made).find(expected[i].setting == FolderSetting::kOrvaneDir
                                              ? "t0002\\t0002"
                                              : "userdata\\userdata"),
              std::string::npos);
    EXPECT_NE(text.find("本身，请改为它上一级的文件夹 \"" + Utf8(folder_.Path(expected[i].parent)) +
                        "\""),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(found[2].kind, FindingKind::kNotRead);

  // A folder that is simply another one: the line and what to put there.
  folder_.MakeFolder("其他");
  folders_.OrvaneDir = folder_.Path("其他");
  folders_.DzhDir = folder_.Path("dzh");
  const std::vector<FolderFinding> other = Look();
  ASSERT_EQ(other.size(), 2u);
  EXPECT_NE(Utf8(other[0].text).find("请把第 4 行改为里面有 t0002 文件夹的那个文件夹"),
            std::string::npos)
      << Utf8(other[0].text);
  // Settings the install refuses (empty, missing) are the check's problems, not findings.
  folders_.OrvaneDir = folder_.Path("没有");
  folders_.DzhDir.clear();
  ASSERT_EQ(Look().size(), 1u);
  folders_.SourceDir.clear();
  EXPECT_TRUE(Look().empty());
}

TEST_F(FolderFindingsTest, OpensCreatesAndWritesNothing) {
  for (const char* name : {"6逗号.csv", "1600000.txt", "sh600000.txt", "主力.txt.txt",
                           "DZH_5示例指标.txt"}) {
    Source(name, {"1 600000 20170807 1"});
  }
  folder_.Remove("orvane/t0002");
  const auto before = folder_.Snapshot();
  EXPECT_EQ(Look().size(), 6u);
  EXPECT_EQ(folder_.Snapshot(), before);
}

}  // namespace
}  // namespace velmora
