/*
 * Checks, against a fake disk, how a folder setting is judged before an install. Settings are
 * built as if read from a location file, then passed with a FakeOs to the problem check, which
 * must return an exact error or none, and to the warning check, which returns a text or an empty
 * string. The last test runs the whole one-click install to show that a problem found there ends
 * it before any file or folder is made.
 */
#include "config/folder_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_texts.h"
#include "install/import_commands.h"
#include "tests/support/fake_os.h"
#include "tests/support/test_data.h"

namespace velmora {
namespace {

using testing::Utf8;

constexpr char16_t kLocation[] = u"E:\\Velmora\\股软位置.ini";

// The folders stay the same whatever `line_count` is; the count only tells the checks how long the
// location file was. With SourceDir cleared, 8 means its line is there but empty, while 7 means
// the line itself is missing.
FolderSettings ReadSettings(size_t line_count) {
  FolderSettings folders;
  folders.OrvaneDir = u"D:\\Orvane";
  folders.DzhDir = u"D:\\dzh365";
  folders.SourceDir = u"E:\\Velmora\\数据\\";
  folders.origin = SettingsOrigin{kLocation, true, line_count};
  return folders;
}

// Each reason a setting cannot be used, with the message that names the
// location file actually read and the line.
TEST(FolderSettingProblemTest, NamesTheFileTheLineAndThePath) {
  struct Case {
    const char* name;
    FolderSettings folders;
    FolderSetting setting;
    bool folders_exist;  // the three folders on the fake disk
    // Empty when the setting is usable; the loop derives the expected failed() from that.
    std::u16string problem;
  };
  FolderSettings empty_dzh = ReadSettings(8);
  empty_dzh.DzhDir.clear();
  // The file has line 8: it is there, but empty.
  FolderSettings empty_last_line = ReadSettings(8);
  empty_last_line.SourceDir.clear();
  FolderSettings seven_lines = ReadSettings(7);
  seven_lines.SourceDir.clear();
  // All three folders are empty here too, so this case also shows that the absent file is reported
  // ahead of an empty setting.
  FolderSettings no_file;
  no_file.origin = SettingsOrigin{kLocation, false, 0};
  const Case cases[] = {
      {"usable", ReadSettings(8), FolderSetting::kOrvaneDir, true, u""},
      {"typo", ReadSettings(8), FolderSetting::kOrvaneDir, false,
       MissingFolderMessage(FolderSetting::kOrvaneDir, kLocation, u"D:\\Orvane")},
      {"source folder missing", ReadSettings(8), FolderSetting::kSourceDir, false,
       MissingFolderMessage(FolderSetting::kSourceDir, kLocation, u"E:\\Velmora\\数据\\")},
      {"empty line", empty_dzh, FolderSetting::kDzhDir, true,
       EmptySettingMessage(FolderSetting::kDzhDir, kLocation)},
      {"empty last line", empty_last_line, FolderSetting::kSourceDir, true,
       EmptySettingMessage(FolderSetting::kSourceDir, kLocation)},
      {"missing line", seven_lines, FolderSetting::kSourceDir, true,
       MissingSettingLineMessage(FolderSetting::kSourceDir, kLocation, 7)},
      {"no location file", no_file, FolderSetting::kOrvaneDir, true,
       MissingLocationFileMessage(kLocation)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new disk for each case, so folders made for one case cannot hide a missing folder in the
    // next.
    testing::FakeOs os;
    if (c.folders_exist) {
      for (const char16_t* folder : {u"D:\\Orvane", u"D:\\dzh365", u"E:\\Velmora\\数据"}) {
        os.CreateFolders(folder);
      }
    }
    const Error problem = FolderSettingProblem(c.folders, c.setting, os);
    EXPECT_EQ(problem.failed(), !c.problem.empty());
    EXPECT_EQ(Utf8(problem.message), Utf8(c.problem));
    EXPECT_EQ(problem.code, 0);
  }
  EXPECT_NE(Utf8(MissingFolderMessage(FolderSetting::kOrvaneDir, kLocation, u"D:\\Orvane"))
                .find("第 4 行"),
            std::string::npos);
  EXPECT_NE(Utf8(MissingSettingLineMessage(FolderSetting::kSourceDir, kLocation, 7))
                .find("只有 7 行，没有第 8 行"),
            std::string::npos);
  // Nothing of it asks for a restart: the console reads the file anew.
  EXPECT_EQ(Utf8(EmptySettingMessage(FolderSetting::kDzhDir, kLocation)).find("重新"),
            std::string::npos);
}

TEST(FolderSettingWarningTest, WarnsOfAnInstallFolderWithoutItsProgramsOwnFolder) {
  testing::FakeOs os;
  const FolderSettings folders = ReadSettings(8);
  os.CreateFolders(u"D:\\Orvane\\t0002");
  EXPECT_EQ(FolderSettingWarning(folders, FolderSetting::kOrvaneDir, os), u"");
  // Starts from an empty disk again, dropping t0002, so that both install folders exist but hold
  // nothing.
  os = testing::FakeOs();
  os.CreateFolders(u"D:\\Orvane");
  os.CreateFolders(u"D:\\dzh365");
  EXPECT_EQ(Utf8(FolderSettingWarning(folders, FolderSetting::kOrvaneDir, os)),
            Utf8(UnlikelyInstallFolderWarning(FolderSetting::kOrvaneDir, kLocation, u"D:\\Orvane")));
  EXPECT_EQ(Utf8(FolderSettingWarning(folders, FolderSetting::kDzhDir, os)),
            Utf8(UnlikelyInstallFolderWarning(FolderSetting::kDzhDir, kLocation, u"D:\\dzh365")));
  // The source folder gets no warning, even though this disk was never given one.
  EXPECT_EQ(FolderSettingWarning(folders, FolderSetting::kSourceDir, os), u"");
}

// The one-click install looks at all three folders before the Orvane half
// writes anything.
TEST(FolderSettingProblemTest, OneClickStopsBeforeWritingWhenTheDzhFolderIsMissing) {
  testing::FakeOs os;
  os.CreateFolders(u"D:\\Orvane");
  const FolderSettings folders = ReadSettings(8);
  os.SetListing(folders.SourceDir, {DirEntry{u"5abc.txt", false}});
  // A numbered file with one well-formed line gives the Orvane half real work, so the absence of
  // output below is due to the stop.
  os.AddFile(folders.SourceDir + u"5abc.txt", "1 600000 20170807 1\r\n");
  std::vector<CommandResult> outcomes;
  RunOneClickInstall(folders, ConversionSettings{}, os,
                     [&](const CommandResult& result) { outcomes.push_back(result); });
  // A single result means the run ended at the setting, with no separate outcome for each half.
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].outcome, CommandOutcome::kFailed);
  EXPECT_EQ(outcomes[0].failed_part, FailedPart::kSetting);
  EXPECT_EQ(Utf8(outcomes[0].error.message),
            Utf8(MissingFolderMessage(FolderSetting::kDzhDir, kLocation, u"D:\\dzh365")));
  // The one folder counted is D:\Orvane, made by the test itself above.
  EXPECT_EQ(os.created_folders().size(), 1u) << "a folder was created";
  EXPECT_FALSE(os.HasFile(folders.SourceDir + u"DZH_5abc.txt"));
}

}  // namespace
}  // namespace velmora
