// The three install commands on real folders: where each value goes, which
// value wins, what a failure leaves behind, the mended faults, and the
// one-pass engine against a line-by-line reference on generated folders.
#include "install/import_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/config_texts.h"
#include "install/install_run.h"
#include "install/install_texts.h"
#include "journal/journal_reader.h"
#include "records/day_records.h"
#include "records/summary_texts.h"
#include "source/source_files.h"
#include "source/source_names.h"
#include "tests/support/faulty_os.h"
#include "tests/support/install_fixture.h"
#include "tests/support/reference_install.h"
#include "tests/support/tree_checks.h"

namespace velmora {
namespace {

using testing::kSelfData;
using testing::kUser5;
using testing::Lines;
using testing::Records;
using testing::Utf8;

class InstallTest : public testing::JournaledInstallFixture {
 protected:
  CommandResult Orvane() { return RunOrvaneImport(folders_, conversions_, *os_); }
  CommandResult Dzh() { return RunDzhImport(folders_, conversions_, *os_); }
  std::vector<CommandResult> OneClick() { return OneClick(*os_); }
  std::vector<CommandResult> OneClick(Os& os) {
    std::vector<CommandResult> outcomes;
    RunOneClickInstall(folders_, conversions_, os,
                       [&](const CommandResult& r) { outcomes.push_back(r); });
    return outcomes;
  }
  std::string Read(const std::string& relative) { return folder_.ReadFile(relative); }
  // A record file of signals_user_5 as the engine spells its path.
  std::u16string User5Path(const char16_t* name) const {
    return folders_.OrvaneDir + u"\\t0002\\signals\\signals_user_5\\" + name;
  }
};

TEST_F(InstallTest, OneValueTravelsToBothPrograms) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  const auto outcomes = OneClick();
  ASSERT_EQ(outcomes.size(), 2u);
  for (const auto& outcome : outcomes) {
    EXPECT_EQ(outcome.outcome, CommandOutcome::kInstalled) << Utf8(outcome.error.message);
  }
  EXPECT_EQ(Read(std::string(kUser5) + "1_600000.dat"),
            std::string("\x37\xC8\x33\x01\x00\x00\xA0\x3F", 8));
  EXPECT_EQ(Read("src/DZH_5abc.txt"), "sh600000\t2017-08-07\t1.25\r\n");
  EXPECT_EQ(Read(std::string(kSelfData) + "DZH_5abc/sh600000.dat"),
            std::string("\x80\xAD\x87\x59\x00\x00\xA0\x3F", 8));
}

TEST_F(InstallTest, FirstValueOfADayWinsWithinARunAndAcrossRuns) {
  Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170807 2.5",
                      "1 600000 20170808 3"});
  ASSERT_EQ(Orvane().outcome, CommandOutcome::kInstalled);
  const std::string expected = Records({{20170807, 1.25f}, {20170808, 3.0f}});
  EXPECT_EQ(Read(std::string(kUser5) + "1_600000.dat"), expected);

  Source("5abc.txt", {"1 600000 20170807 9", "1 600000 20170808 9"});
  ASSERT_EQ(Orvane().outcome, CommandOutcome::kInstalled);
  EXPECT_EQ(Read(std::string(kUser5) + "1_600000.dat"), expected);
}

TEST_F(InstallTest, FileListedFirstWinsBetweenTwoSourceFilesForOneFolder) {
  Source("5abc.txt", {"1 600000 20170807 1"});
  Source("5xyz.txt", {"1 600000 20170807 2", "1 600000 20170809 4"});
  const auto list = ListTextFiles(*os_, folders_.SourceDir);
  ASSERT_EQ(list.size(), 2u);
  const float first = list[0] == u"5abc.txt" ? 1.0f : 2.0f;
  ASSERT_EQ(Orvane().outcome, CommandOutcome::kInstalled);
  const std::string content = Read(std::string(kUser5) + "1_600000.dat");
  ASSERT_EQ(content.size(), 16u);
  EXPECT_EQ(content.substr(0, 8), Records({{20170807, first}}));
  EXPECT_EQ(content.substr(8), Records({{20170809, 4.0f}}));
}

// Under `correct` as under an install, the source file listed first wins a
// day two source files of one folder give different values: a later file
// does not overwrite what an earlier one of the same command wrote, over a
// stored third value or into a file that lacked the day.
TEST_F(InstallTest, FileListedFirstWinsUnderCorrectAsUnderAnInstall) {
  const std::string held = std::string(kUser5) + "1_600000.dat";     // has the day, value 3
  const std::string lacking = std::string(kUser5) + "1_600001.dat";  // has another day only
  const std::string held_before = Records({{20170804u, 9.0f}, {20170807u, 3.0f}});
  const std::string lacking_before = Records({{20170804u, 8.0f}});
  Source("5abc.txt", {"1 600000 20170807 1", "1 600001 20170807 1"});
  Source("5xyz.txt", {"1 600000 20170807 2", "1 600001 20170807 2"});
  const auto list = ListTextFiles(*os_, folders_.SourceDir);
  ASSERT_EQ(list.size(), 2u);
  const float first = list[0] == u"5abc.txt" ? 1.0f : 2.0f;

  const struct {
    const char* what;
    DayConflict conflict;
    float held_day;  // the value of 2017-08-07 in `held` afterwards
    uint64_t corrected;
  } cases[] = {
      {"correct", DayConflict::kOverwriteDifferent, first, 1},
      {"install", DayConflict::kKeepFirst, 3.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.WriteFile(held, held_before);
    folder_.WriteFile(lacking, lacking_before);
    const CommandResult result =
        RunOrvaneImport(folders_, conversions_, *os_, CommandOptions{nullptr, nullptr, c.conflict});
    ASSERT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf8(result.error.message);
    EXPECT_EQ(Read(held), Records({{20170804u, 9.0f}, {20170807u, c.held_day}}));
    EXPECT_EQ(Read(lacking), Records({{20170804u, 8.0f}, {20170807u, first}}));
    EXPECT_EQ(result.summary.total.values_corrected, c.corrected);
    EXPECT_EQ(result.summary.total.records_added, 1u);
    // The later file's two days are skipped as days present with another
    // value (under the install, the first file's stored 3 is one more).
    ASSERT_EQ(result.summary.files.size(), 2u);
    const InstallCounts& later = result.summary.files[1].counts;
    EXPECT_EQ(later.days_present, 2u);
    EXPECT_EQ(later.days_different, 2u);
    EXPECT_EQ(later.values_corrected, 0u);
    EXPECT_EQ(later.records_added, 0u);
  }
}

TEST_F(InstallTest, LinesBecomeFilesAndCopyLinesByTheirFields) {
  struct Case {
    const char* source_name;
    const char* line;
    const char* record_file;
    std::string record;
    const char* copy_line;
  };
  const Case cases[] = {
      {"12a.txt", "0 000001 20170807 1.25", "orvane/t0002/signals/signals_user_12/0_000001.dat",
       Records({{20170807, 1.25f}}), "sz000001\t2017-08-07\t1.25"},
      {"007b.txt", "1 600000 20170807 -2", "orvane/t0002/signals/signals_user_007/1_600000.dat",
       Records({{20170807, -2.0f}}), "sh600000\t2017-08-07\t-2"},
      {"3m.txt", "2 600000 20170807 1", "orvane/t0002/signals/signals_user_3/2_600000.dat",
       Records({{20170807, 1.0f}}), "sh600000\t2017-08-07\t1"},
      // A 13-character line: the date field is "2017" and so is the key.
      {"4d.txt", "1 600000 2017", "orvane/t0002/signals/signals_user_4/1_600000.dat",
       Records({{2017, 0.0f}}), "sh600000\t2017--17\t"},
      // An empty value is stored as 0.
      {"6e.txt", "1 600000 20170807", "orvane/t0002/signals/signals_user_6/1_600000.dat",
       Records({{20170807, 0.0f}}), "sh600000\t2017-08-07\t"},
      // Characters after position 36 are not read.
      {"8f.txt", "1 600000 20170807 123456789012345678999",
       "orvane/t0002/signals/signals_user_8/1_600000.dat",
       Records({{20170807, 123456789012345678.0f}}), "sh600000\t2017-08-07\t123456789012345678"},
  };
  for (const Case& c : cases) Source(c.source_name, {c.line});
  ASSERT_EQ(Orvane().outcome, CommandOutcome::kInstalled);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_name);
    EXPECT_EQ(Read(c.record_file), c.record);
    EXPECT_EQ(Read(std::string("src/DZH_") + c.source_name), std::string(c.copy_line) + "\r\n");
  }
}

TEST_F(InstallTest, FilesWithoutAcceptedLinesStillGetTheirFolderAndCopy) {
  Source("9none.txt", {"short", "ab.cdefghij", "", "1 x"});
  Source("readme.txt", {"just words"});
  const auto outcomes = OneClick();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[1].outcome, CommandOutcome::kInstalled);
  EXPECT_TRUE(folder_.IsDirectory("orvane/t0002/signals/signals_user_9"));
  EXPECT_EQ(Read("src/DZH_9none.txt"), "");
  EXPECT_TRUE(folder_.IsDirectory(std::string(kSelfData) + "readme"));
  EXPECT_TRUE(folder_.IsDirectory(std::string(kSelfData) + "DZH_9none"));
}

TEST_F(InstallTest, EmptySourceFolderGivesEachCommandsNotice) {
  EXPECT_EQ(Orvane().outcome, CommandOutcome::kNoSourceFiles);
  EXPECT_EQ(Orvane().notice, kNoOrvaneFilesNotice);
  const CommandResult dzh = Dzh();
  EXPECT_EQ(dzh.outcome, CommandOutcome::kNoSourceFiles);
  EXPECT_EQ(dzh.notice, kNoDzhFilesNotice);
}

TEST_F(InstallTest, OrvaneImportWithOnlyOtherFilesInstallsNothingAndCompletes) {
  Source("readme.txt", {"sh600000\t2017-08-07\t1"});
  EXPECT_EQ(Orvane().outcome, CommandOutcome::kInstalled);
  EXPECT_FALSE(folder_.Exists("orvane/t0002/signals"));
  EXPECT_FALSE(folder_.Exists("src/DZH_readme.txt"));
}

TEST_F(InstallTest, DzhDatesWithAnySeparatorGiveTheSameDay) {
  Source("series.txt", {"sh600000 2017-08-07 1", "sh600000 2017/08/07 2",
                        "sz000001 2017.08.07 3"});
  ASSERT_EQ(Dzh().outcome, CommandOutcome::kInstalled);
  EXPECT_EQ(Read(std::string(kSelfData) + "series/sh600000.dat"), Records({{1502064000u, 1.0f}}));
  EXPECT_EQ(Read(std::string(kSelfData) + "series/sz000001.dat"), Records({{1502064000u, 3.0f}}));
}

TEST_F(InstallTest, RepeatedOneClickChangesNothing) {
  Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170808 2"});
  Source("plain.txt", {"sh600001 2017-08-09 3"});
  OneClick();
  const auto first = folder_.Snapshot();
  const auto outcomes = OneClick();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[1].outcome, CommandOutcome::kInstalled);
  EXPECT_EQ(folder_.Snapshot(), first);
}

TEST_F(InstallTest, FailureMidwayKeepsEarlierRecordsAndCopyLinesOnly) {
  Source("5abc.txt", {"1 600000 20170807 1", "0 000001 20170807 2", "1 600002 20170807 x1",
                      "1 600003 20170807 4"});
  const CommandResult result = Orvane();
  ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
  EXPECT_EQ(result.error.message, u"'x1' is not a valid floating point value");
  EXPECT_EQ(result.source_file, u"5abc.txt");
  EXPECT_EQ(result.line_number, 3);
  EXPECT_EQ(Read(std::string(kUser5) + "1_600000.dat"), Records({{20170807, 1.0f}}));
  EXPECT_EQ(Read(std::string(kUser5) + "0_000001.dat"), Records({{20170807, 2.0f}}));
  // The failing line's record file is not made: it would stay behind empty.
  EXPECT_FALSE(folder_.Exists(std::string(kUser5) + "1_600002.dat"));
  EXPECT_FALSE(folder_.Exists(std::string(kUser5) + "1_600003.dat"));
  EXPECT_EQ(Read("src/DZH_5abc.txt"),
            Lines({"sh600000\t2017-08-07\t1", "sz000001\t2017-08-07\t2", "sh600002\t2017-08-07\tx1"}));
}

// A line whose date or value does not convert makes no record file: an
// empty one would stay behind for good as an empty series. Once the line is
// mended, the next install makes the file with its record.
TEST_F(InstallTest, ALineThatFailsLeavesNoRecordFile) {
  const std::string user7 = "orvane/t0002/signals/signals_user_7/";
  const struct {
    const char* source_name;
    std::vector<std::string> lines;  // the last one fails
    std::string left_out;            // the failing line's record file
    std::string mended;              // the last line mended
    std::string mended_file;         // its record file
  } cases[] = {
      {"7abc.txt", {"1 600000 20240205 1", "0 000001 20240205 #N/A"}, user7 + "0_000001.dat",
       "0 000001 20240205 2", user7 + "0_000001.dat"},
      // Excel dropped the code's leading zeros and wrote commas.
      {"5abc.txt", {"0,1,20240212,0.95"}, std::string(kUser5) + "0_1,2024.dat",
       "0 000001 20240212 0.95", std::string(kUser5) + "0_000001.dat"},
      {"资金流向.txt", {"sh600000\t2024-02-30\t1"},
       std::string(kSelfData) + "资金流向/sh600000.dat", "sh600000\t2024-02-28\t1",
       std::string(kSelfData) + "资金流向/sh600000.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source_name);
    folder_.Remove("src");
    Source(c.source_name, c.lines);
    const bool numbered = std::isdigit(static_cast<unsigned char>(c.source_name[0])) != 0;
    const CommandResult failed = numbered ? Orvane() : Dzh();
    ASSERT_EQ(failed.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(failed.line_number, static_cast<int>(c.lines.size()));
    EXPECT_FALSE(folder_.Exists(c.left_out));
    if (c.lines.size() > 1) {
      EXPECT_EQ(Read(user7 + "1_600000.dat"), Records({{20240205, 1.0f}}));
    }

    std::vector<std::string> mended = c.lines;
    mended.back() = c.mended;
    Source(c.source_name, mended);
    const CommandResult again = numbered ? Orvane() : Dzh();
    EXPECT_EQ(again.outcome, CommandOutcome::kInstalled) << Utf8(again.error.message);
    EXPECT_EQ(Read(c.mended_file).size(), 8u);
    EXPECT_FALSE(folder_.Exists(std::string(kUser5) + "0_1,2024.dat"));
  }
}

TEST_F(InstallTest, BadFieldsFailWithTheirMessages) {
  struct Case {
    const char* source_name;
    const char* line;
    std::u16string message;
  };
  const Case cases[] = {
      {"5a.txt", "1 600000 2017O807 1", u"'2017O807' is not a valid integer value"},
      {"5b.txt", "1 600000 20170807    ", u"'   ' is not a valid floating point value"},
      {"5c.txt", "1 600000 20170807 1E39", u"Floating point overflow"},
      {"5d.txt", "1 600000", u"'' is not a valid integer value"},
      {"e.txt", "sh600000 2017-02-30 1", u"'2017/02/30' is not a valid date"},
      {"f.txt", "sh600000", u"'//' is not a valid date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_name);
    folder_.Remove("src");
    Source(c.source_name, {c.line});
    const CommandResult result = std::isdigit(c.source_name[0]) ? Orvane() : Dzh();
    EXPECT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(result.error.message, c.message);
    EXPECT_EQ(result.line_number, 1);
  }
}

TEST_F(InstallTest, HeldRecordFileFailsAndKeepsEarlierRecords) {
  folder_.WriteFile(std::string(kUser5) + "1_600001.dat", Records({{20170101, 7.0f}}));
  Source("5abc.txt", {"1 600000 20170807 1", "1 600001 20170807 2"});
  const std::u16string held_path = User5Path(u"1_600001.dat");
  auto holder = os_->OpenRecordFile(held_path);
  ASSERT_TRUE(holder.ok());
  const CommandResult result = Orvane();
  holder.value.reset();
  ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
  const std::u16string prefix = u"Cannot open file \"" + PathForDisplay(held_path) + u"\". ";
  EXPECT_EQ(result.error.message.substr(0, prefix.size()), prefix) << Utf8(result.error.message);
  EXPECT_GT(result.error.message.size(), prefix.size());
  EXPECT_EQ(result.line_number, 2);
  EXPECT_EQ(Read(std::string(kUser5) + "1_600000.dat"), Records({{20170807, 1.0f}}));
  EXPECT_EQ(Read(std::string(kUser5) + "1_600001.dat"), Records({{20170101, 7.0f}}));
}

TEST_F(InstallTest, FolderThatCannotBeCreatedFailsAtTheFirstRecord) {
  folder_.Remove("orvane/t0002");
  folder_.WriteFile("orvane/t0002", "a file where a folder should be");
  Source("5abc.txt", {"not a line", "1 600000 20170807 1"});
  const CommandResult result = Orvane();
  ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
  const std::u16string prefix =
      u"Cannot create file \"" + PathForDisplay(User5Path(u"1_600000.dat")) + u"\". ";
  EXPECT_EQ(result.error.message.substr(0, prefix.size()), prefix) << Utf8(result.error.message);
  EXPECT_EQ(result.line_number, 2);
  // The text copy was written up to the failing line.
  EXPECT_EQ(Read("src/DZH_5abc.txt"), Lines({"sh600000\t2017-08-07\t1"}));
}

// A failure names the source files it did not come to, in list order: the
// later ones of its import and, when the Orvane half of the one-click
// install fails, every file of the DZH half, the copies written so far too.
TEST_F(InstallTest, FailureNamesTheSourceFilesNotInstalled) {
  Source("5abc.txt", {"1 600000 20170807 1"});
  Source("6abc.txt", {"1 600000 20170807 1"});
  Source("7abc.txt", {"1 600000 20170807 1"});
  Source("sig.txt", {"sh600000 2017-08-07 1"});
  Source("alpha.txt", {"sh600000 2017-08-07 1"});
  const std::vector<std::u16string> list = ListTextFiles(*os_, folders_.SourceDir);
  // The numbered file listed second fails.
  std::vector<std::u16string> numbered, others;
  for (const auto& name : list) (LeadingDigits(name).empty() ? others : numbered).push_back(name);
  ASSERT_EQ(numbered.size(), 3u);
  Source(Utf8(numbered[1]), {"1 600000 2017080X 1"});

  const auto outcomes = OneClick();
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_EQ(outcomes[0].outcome, CommandOutcome::kFailed);
  std::vector<std::u16string> expected{numbered[2]};
  // The DZH half lists the folder again: the copy of the first file is there now.
  for (const auto& name : ListTextFiles(*os_, folders_.SourceDir)) {
    if (LeadingDigits(name).empty()) expected.push_back(name);
  }
  EXPECT_EQ(expected.size(), 5u);  // sig, alpha, DZH_ of the first two
  EXPECT_EQ(outcomes[0].not_installed, expected);

  // The DZH import alone names its later files.
  folder_.Remove("src");
  Source("alpha.txt", {"sh600000 2017-02-30 1"});
  Source("beta.txt", {"sh600000 2017-08-07 1"});
  Source("gamma.txt", {"sh600000 2017-08-07 1"});
  const std::vector<std::u16string> dzh_list = ListTextFiles(*os_, folders_.SourceDir);
  const auto failing = std::find(dzh_list.begin(), dzh_list.end(), u"alpha.txt");
  const CommandResult dzh = Dzh();
  ASSERT_EQ(dzh.outcome, CommandOutcome::kFailed);
  EXPECT_EQ(dzh.not_installed, std::vector<std::u16string>(failing + 1, dzh_list.end()));

  // A folder setting stops everything before any file: nothing to name.
  folders_.DzhDir.clear();
  EXPECT_TRUE(OneClick()[0].not_installed.empty());
}

// A bad line in a "DZH_" copy is its numbered file's: the failure tells
// whether that file is still there to mend, or the copy was left behind.
TEST_F(InstallTest, AFailingCopyTellsWhetherItsNumberedFileIsThere) {
  struct Case {
    const char* name;
    bool numbered_file_there;
  };
  const Case cases[] = {{"numbered file kept", true}, {"numbered file deleted", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source("DZH_5abc.txt", {"sh600000\t2017-08-07\tx"});
    if (c.numbered_file_there) {
      Source("5abc.txt", {"1 600000 20170807 x"});
    } else {
      folder_.Remove("src/5abc.txt");
    }
    const CommandResult result = Dzh();
    ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(Utf8(result.source_file), "DZH_5abc.txt");
    EXPECT_EQ(result.copy_source_gone, !c.numbered_file_there);
  }
  // A plain DZH source file is nobody's copy.
  folder_.Remove("src/DZH_5abc.txt");
  Source("flow.txt", {"sh600000\t2017-08-07\tx"});
  const CommandResult plain = Dzh();
  ASSERT_EQ(plain.outcome, CommandOutcome::kFailed);
  EXPECT_FALSE(plain.copy_source_gone);
}

TEST_F(InstallTest, OneClickDoesNotRunDzhAfterAnOrvaneFailure) {
  Source("5abc.txt", {"1 600000 2017080X 1"});
  Source("plain.txt", {"sh600001 2017-08-09 3"});
  const auto outcomes = OneClick();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].outcome, CommandOutcome::kFailed);
  EXPECT_FALSE(folder_.Exists("dzh/userdata/selfdata"));
}

// The day test reads the keys of whole records only: a key's bytes inside a
// value or across two records do not make a day look present.
TEST_F(InstallTest, KeyBytesInsideValuesDoNotHideADay) {
  float value_with_key_bytes;
  const uint32_t bits = 20170807;  // 37 C8 33 01, the key text of the new day
  std::memcpy(&value_with_key_bytes, &bits, sizeof bits);
  const std::string across = std::string("\x00\x00\x00\x00\x00\x00\x00\x37", 8) +
                             std::string("\xC8\x33\x01\x00\x00\x00\x00\x00", 8);
  struct Case {
    const char* name;
    std::string existing;
  };
  const Case cases[] = {
      {"inside a value", Records({{20170101, value_with_key_bytes}})},
      {"across two records", across},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.WriteFile(std::string(kUser5) + "1_600000.dat", c.existing);
    Source("5abc.txt", {"1 600000 20170807 1.25"});
    ASSERT_EQ(Orvane().outcome, CommandOutcome::kInstalled);
    EXPECT_EQ(Read(std::string(kUser5) + "1_600000.dat"),
              c.existing + Records({{20170807, 1.25f}}));
  }
}

TEST_F(InstallTest, RecordFileOfBrokenLengthIsLeftUntouched) {
  const std::string torn = Records({{20170101, 1.0f}}) + "\x01\x02\x03\x04\x05";
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat", torn);
  Source("5abc.txt", {"0 000001 20170807 2", "1 600000 20170807 1"});
  const CommandResult result = Orvane();
  ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
  EXPECT_NE(result.error.message.find(PathForDisplay(User5Path(u"1_600000.dat"))), std::u16string::npos);
  EXPECT_NE(result.error.message.find(u"13"), std::u16string::npos);
  EXPECT_EQ(result.line_number, 2);
  EXPECT_EQ(Read(std::string(kUser5) + "1_600000.dat"), torn);
  EXPECT_EQ(Read(std::string(kUser5) + "0_000001.dat"), Records({{20170807, 2.0f}}));
}

TEST_F(InstallTest, FileNameCharactersFromLinesAreChecked) {
  struct Case {
    const char* source_name;
    const char* line;
    const char16_t* field;
  };
  const Case cases[] = {
      {"5a.txt", "1 6\\..\\x 20170807 1", u"6\\..\\x"},
      {"5b.txt", "1 60:000 20170807 1", u"60:000"},
      {"5c.txt", "/ 600000 20170807 1", u"/"},
      {"5d.txt", "1 60*00? 20170807 1", u"60*00?"},
      {"e.txt", "sh6/../x 2017-08-07 1", u"sh6/../x"},
      {"f.txt", "sh60|\"<> 2017-08-07 1", u"sh60|\"<>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_name);
    folder_.Remove("src");
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    MakeInstallFolders();
    const bool orvane = std::isdigit(c.source_name[0]);
    Source(c.source_name, {orvane ? "0 000001 20170807 1" : "sz000001 2017-08-07 1",
                           "a line the gate skips", c.line});
    const CommandResult result = orvane ? Orvane() : Dzh();
    ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(result.line_number, 3);
    EXPECT_NE(result.error.message.find(c.field), std::u16string::npos) << Utf8(result.error.message);
    EXPECT_NE(result.error.message.find(Utf8ToUtf16(c.source_name)), std::u16string::npos);
    // Only the first line's stock got a record file.
    const auto tree = folder_.Snapshot();
    int record_files = 0;
    for (const auto& entry : tree) {
      if (entry.first.size() > 4 && entry.first.substr(entry.first.size() - 4) == ".dat") {
        ++record_files;
      }
    }
    EXPECT_EQ(record_files, 1);
  }
}

// A source file name with a line end or a tab (POSIX allows them), which
// the journal would read as lines of its own ("文本副本" and a path: a copy
// for undo to remove): refused at its file before anything is made for it,
// and named on one line in the outcome, the summary and the journal.
TEST_F(InstallTest, SourceNameWithControlCharactersStopsTheInstallAtIt) {
  struct Case {
    InstallCommand command;
    std::u16string name;
    std::string line;
  };
  const Case cases[] = {
      {InstallCommand::kAll, u"9a\n文本副本\tvictim5.txt\n.txt", "1 600000 20170807 1.25"},
      {InstallCommand::kOrvane, u"5\r.txt", "1 600000 20170807 1.25"},
      {InstallCommand::kDzh, u"资金\t流向.txt", "sh600000\t2017-08-07\t1.25"},
  };
  const std::u16string location = LocationPath();
  for (const Case& c : cases) {
    const std::u16string shown = ShownName(c.name);
    SCOPED_TRACE(Utf8(shown));
    folder_.Remove("src");
    folder_.Remove("安装记录");
    MakeInstallFolders();
    {
      auto made = os_->CreateTextFile(folders_.SourceDir + c.name);
      if (!made.ok()) {
        GTEST_SKIP() << "this file system refuses control characters in names: "
                     << Utf8(made.error.message);
      }
      const std::string bytes = c.line + "\r\n";
      ASSERT_FALSE(made.value->Write(bytes.data(), bytes.size()).failed());
      ASSERT_FALSE(made.value->Close().failed());
    }
    const auto before = folder_.Snapshot();
    const std::vector<CommandResult> results = Install(c.command);

    ASSERT_EQ(results.size(), 1u) << "one-click stops after the Orvane half";
    const CommandResult& result = results[0];
    ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(result.failed_part, FailedPart::kSourceFile);
    EXPECT_EQ(result.error.message, SourceNameRefusal(c.name));
    EXPECT_NE(result.error.message.find(u"含有换行符、制表符等控制字符"), std::u16string::npos);
    EXPECT_EQ(result.source_file, shown);
    ASSERT_EQ(result.summary.files.size(), 1u);
    EXPECT_EQ(result.summary.files[0].name, shown);
    // Nothing made for it: no record file, no folder, no "DZH_" copy.
    auto after = folder_.Snapshot();
    for (auto it = after.begin(); it != after.end();) {
      it = testing::StartsWith(it->first, "安装记录/") ? after.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, before);

    const std::vector<JournalEntry> entries = ReadJournal(*os_, JournalFolderFor(location));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].failed);
    EXPECT_EQ(entries[0].source_files, std::vector<std::u16string>{shown});
    EXPECT_TRUE(entries[0].copies.empty()) << "a line of the name was read as a copy";
    EXPECT_TRUE(entries[0].record_files.empty());
  }
}

TEST_F(InstallTest, EmptyFolderSettingStopsTheCommandBeforeWritingAnything) {
  Source("5abc.txt", {"1 600000 20170807 1"});
  Source("plain.txt", {"sh600001 2017-08-09 3"});
  const auto before = folder_.Snapshot();
  struct Case {
    const char* name;
    std::u16string FolderSettings::*setting;
    bool orvane;
    const char16_t* line;
  };
  const Case cases[] = {
      {"OrvaneDir", &FolderSettings::OrvaneDir, true, u"第 4 行"},
      {"SourceDir for Orvane", &FolderSettings::SourceDir, true, u"第 8 行"},
      {"DzhDir", &FolderSettings::DzhDir, false, u"第 6 行"},
      {"SourceDir for DZH", &FolderSettings::SourceDir, false, u"第 8 行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderSettings folders = folders_;
    folders.*c.setting = u"";
    const CommandResult result = c.orvane ? RunOrvaneImport(folders, conversions_, *os_)
                                          : RunDzhImport(folders, conversions_, *os_);
    ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_NE(result.error.message.find(kLocationFileName), std::u16string::npos);
    EXPECT_NE(result.error.message.find(c.line), std::u16string::npos) << Utf8(result.error.message);
    EXPECT_EQ(folder_.Snapshot(), before);
  }
}

// A folder setting that names no folder stops every command before it
// writes anything, the one-click install before its Orvane half too; the
// journal marks each such install failed, as history then shows it.
TEST_F(InstallTest, FolderSettingThatNamesNoFolderIsJournaledAsAFailure) {
  struct Case {
    const char* what;
    InstallCommand command;
    const char* missing;  // the folder removed
  };
  const Case cases[] = {
      {"one-click, no DZH folder", InstallCommand::kAll, "dzh"},
      {"one-click, no Orvane folder", InstallCommand::kAll, "orvane"},
      {"one-click, no source folder", InstallCommand::kAll, "src"},
      {"Orvane, no Orvane folder", InstallCommand::kOrvane, "orvane"},
      {"DZH, no DZH folder", InstallCommand::kDzh, "dzh"},
  };
  const std::u16string location = LocationPath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Remove("安装记录");
    MakeInstallFolders();
    Source("5abc.txt", {"1 600000 20170807 1"});
    Source("plain.txt", {"sh600001 2017-08-09 3"});
    folder_.Remove(c.missing);
    const auto before = folder_.Snapshot();
    const std::vector<CommandResult> results = Install(c.command);

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, CommandOutcome::kFailed);
    EXPECT_EQ(results[0].failed_part, FailedPart::kSetting);
    auto after = folder_.Snapshot();
    for (auto it = after.begin(); it != after.end();) {
      it = testing::StartsWith(it->first, "安装记录/") ? after.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, before) << "nothing written";
    const std::vector<JournalEntry> entries = ReadJournal(*os_, JournalFolderFor(location));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].failed);
    EXPECT_TRUE(entries[0].finished);
    EXPECT_EQ(entries[0].records_added, 0u);
    EXPECT_TRUE(entries[0].record_files.empty());
  }
}

TEST_F(InstallTest, SourceFolderWithoutTrailingSeparatorStillWorks) {
  folders_.SourceDir = folder_.Path("src");
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  const auto outcomes = OneClick();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[1].outcome, CommandOutcome::kInstalled) << Utf8(outcomes[1].error.message);
  EXPECT_EQ(Read("src/DZH_5abc.txt"), "sh600000\t2017-08-07\t1.25\r\n");
  EXPECT_EQ(Read(std::string(kSelfData) + "DZH_5abc/sh600000.dat"),
            Records({{1502064000u, 1.25f}}));
}

// The summary names the days of the records added: one date with its
// number of stocks, a few one by one, many by the first and the last; over
// several source files it counts record files, not stocks.
TEST_F(InstallTest, SummaryNamesTheDaysAdded) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::vector<std::string>>> sources;
    std::u16string orvane;  // DaysAddedText of the Orvane half
    std::u16string dzh;     // of the DZH half
  } cases[] = {
      {"one date",
       {{"5abc.txt", {"1 600000 20240205 1", "1 600001 20240205 2", "0 000001 20240205 3"}}},
       u"Orvane：新增 2024-02-05 的记录（3 只股票）",
       u"大智慧：新增 2024-02-05 的记录（3 只股票）"},
      {"a few dates",
       {{"5abc.txt", {"1 600000 20240206 1", "1 600001 20240206 2", "1 600000 20240205 3"}}},
       u"Orvane：新增 2 个日期的记录：2024-02-05（1 只股票）、2024-02-06（2 只股票）",
       u"大智慧：新增 2 个日期的记录：2024-02-05（1 只股票）、2024-02-06（2 只股票）"},
      {"many dates over two files",
       {{"5abc.txt",
         {"1 600000 20240301 1", "1 600000 20240302 1", "1 600000 20240303 1",
          "1 600000 20240304 1", "1 600000 20240305 1"}},
        {"6abc.txt", {"1 600000 20240229 1", "1 600000 20240306 1"}}},
       u"Orvane：新增 7 个日期的记录，从 2024-02-29 到 2024-03-06",
       u"大智慧：新增 7 个日期的记录，从 2024-02-29 到 2024-03-06"},
      {"two files, one date",
       {{"5abc.txt", {"1 600000 20240205 1"}}, {"6abc.txt", {"1 600000 20240205 1"}}},
       u"Orvane：新增 2024-02-05 的记录（2 个文件）", u"大智慧：新增 2024-02-05 的记录（2 个文件）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* top : {"src", "orvane", "dzh"}) folder_.Remove(top);
    MakeInstallFolders();
    for (const auto& [name, lines] : c.sources) Source(name, lines);
    const auto outcomes = OneClick();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(DaysAddedText(outcomes[0].summary), c.orvane);
    EXPECT_EQ(DaysAddedText(outcomes[1].summary), c.dzh);
    // Before the counts, which stay as they were.
    EXPECT_EQ(InstallSummaryText(outcomes[0].summary),
              c.orvane + u"\n" + SummaryText(kOrvaneImportLabel, outcomes[0].summary.total));
  }
  // Nothing new: no days to name.
  const auto again = OneClick();
  EXPECT_EQ(DaysAddedText(again[0].summary), u"");
  EXPECT_EQ(InstallSummaryText(again[0].summary),
            SummaryText(kOrvaneImportLabel, again[0].summary.total));
}

// A day skipped because the record file holds it with another value is
// named by source file, stock and date; a day given twice in one source
// file is counted and named as such, not as a day already there. The first
// three of each, then how many more.
TEST_F(InstallTest, SummaryNamesTheDaysSkippedWithAnotherValue) {
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat", Records({{20240205, 0.99f}}));
  Source("5abc.txt", {"1 600000 20240205 999", "1 600001 20240205 1", "1 600001 20240205 2",
                      "1 600001 20240206 3", "1 600001 20240206 3"});
  CommandResult result = Orvane();
  ASSERT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf8(result.error.message);
  EXPECT_EQ(SummaryText(kOrvaneImportLabel, result.summary.total),
            u"Orvane：新增 2 条记录（1 个文件）；已有日期跳过 1 条，其中 1 条数值不同；"
            u"同一源文件里重复的日期跳过 2 条，其中 1 条数值不同");
  EXPECT_EQ(InstallSummaryText(result.summary),
            u"Orvane：新增 2 个日期的记录：2024-02-05（1 只股票）、2024-02-06（1 只股票）\n" +
                SummaryText(kOrvaneImportLabel, result.summary.total) +
                u"\nOrvane：已有日期中数值不同、没有装入的：“5abc.txt”的 1_600000 在 2024-02-05"
                u"（保留记录文件已有的 0.99，跳过 999）"
                u"\nOrvane：同一源文件里重复的日期：“5abc.txt”的 1_600001 在 2024-02-05"
                u"（保留前面一行的 1，跳过 2）、“5abc.txt”的 1_600001 在 2024-02-06"
                u"（保留前面一行的 3，跳过 3）");

  // Five stocks held with another value: three named, two more counted.
  folder_.Remove("src");
  std::vector<std::string> lines;
  for (int stock = 0; stock < 5; ++stock) {
    const std::string code = "60000" + std::to_string(stock);
    folder_.WriteFile(std::string(kUser5) + "1_" + code + ".dat", Records({{20240301, 1.0f}}));
    lines.push_back("1 " + code + " 20240301 2");
  }
  Source("5abc.txt", lines);
  result = Orvane();
  ASSERT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf8(result.error.message);
  const std::u16string different = DifferentDaysText(result.summary);
  const std::u16string more = u"；另有 2 条";
  ASSERT_GT(different.size(), more.size());
  EXPECT_EQ(different.substr(different.size() - more.size()), more) << Utf8(different);
  EXPECT_EQ(result.summary.named.different.size(), kNamedSkippedDays);
  EXPECT_EQ(result.summary.named.different[0].source_file, u"5abc.txt");
  EXPECT_EQ(RepeatedDaysText(result.summary), u"");
}

// Lines whose market digit is not 0 or 1, or whose code is not six digits,
// go in as given, and the summary names them (the first three, then how
// many more) instead of leaving the trader to find an odd file later.
TEST_F(InstallTest, SummaryNamesTheLinesWithAnOddCodeOrMarket) {
  Source("5abc.txt", {"1 600000 20240205 1", "2 600000 20240205 1", "1 60000x 20240205 1",
                      "0 1,2024 20240205 1", "1 600001 20240205 1", "3 600002 20240205 1"});
  const CommandResult result = Orvane();
  ASSERT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf8(result.error.message);
  EXPECT_EQ(result.summary.total.records_added, 6u);
  EXPECT_EQ(result.summary.total.odd_codes, 4u);
  EXPECT_EQ(result.summary.files[0].counts.odd_codes, 4u);
  EXPECT_EQ(OddCodesText(result.summary),
            u"Orvane：股票代码不是 6 位数字或市场代码不是 0、1 的行照原样装入，"
            u"看盘软件不会把它们当作股票的数据：“5abc.txt”第 2 行（2_600000.dat）、"
            u"“5abc.txt”第 3 行（1_60000x.dat）、“5abc.txt”第 4 行（0_1,2024.dat）；另有 1 行。"
            u"请改正源文件（检查源文件会列出每一行）");
  const std::u16string whole = InstallSummaryText(result.summary);
  EXPECT_EQ(whole.substr(whole.size() - OddCodesText(result.summary).size()),
            OddCodesText(result.summary));

  // The DZH copies carry the same codes: the DZH install names them too,
  // and a file of sound codes names nothing.
  const CommandResult dzh = Dzh();
  ASSERT_EQ(dzh.outcome, CommandOutcome::kInstalled) << Utf8(dzh.error.message);
  EXPECT_EQ(dzh.summary.total.odd_codes, 2u) << "60000x and 1,2024 are no six digits";
  folder_.Remove("src");
  Source("6def.txt", {"1 600000 20240206 1"});
  EXPECT_EQ(OddCodesText(Orvane().summary), u"");
}

// A command that failed and put nothing new in never says that every day
// was there already.
TEST_F(InstallTest, FailedCommandWithNothingNewSaysSoItself) {
  Source("5abc.txt", {"1 600000 20240205 1"});
  ASSERT_EQ(Orvane().outcome, CommandOutcome::kInstalled);
  Source("5abc.txt", {"1 600000 20240205 1", "1 600000 2024020X 1"});
  const CommandResult failed = Orvane();
  ASSERT_EQ(failed.outcome, CommandOutcome::kFailed);
  EXPECT_EQ(SummaryText(kOrvaneImportLabel, failed.summary.total, true),
            u"Orvane：出错前没有新增记录；已有日期跳过 1 条，其中 0 条数值不同");
  EXPECT_EQ(InstallSummaryText(failed.summary, true),
            SummaryText(kOrvaneImportLabel, failed.summary.total, true));
  EXPECT_EQ(SummaryText(kOrvaneImportLabel, failed.summary.total),
            u"Orvane：没有新增记录，所有日期都已有数据；已有日期跳过 1 条，其中 0 条数值不同");
}

// The steps a command reports while it runs, in order, each naming its
// source file and the records added by the files before.
class ActivityLog : public ImportProgress {
 public:
  void OnProgress(size_t, size_t, uint64_t) override {}
  void OnActivity(const InstallActivity& activity) override { steps.push_back(activity); }
  std::vector<InstallActivity> steps;
};

TEST_F(InstallTest, CommandsTellEachStepOfEachSourceFile) {
  Source("5abc.txt", {"1 600000 20170807 1", "1 600001 20170807 2"});
  Source("6abc.txt", {"1 600000 20170807 3"});
  const auto list = ListTextFiles(*os_, folders_.SourceDir);
  ActivityLog log;
  CommandOptions options;
  options.progress = &log;
  ASSERT_EQ(RunOrvaneImport(folders_, conversions_, *os_, options).outcome,
            CommandOutcome::kInstalled);
  const InstallStep per_file[] = {InstallStep::kReadingSourceFile, InstallStep::kWritingTextCopy,
                                  InstallStep::kWritingRecordFiles};
  ASSERT_EQ(log.steps.size(), 6u);
  const uint64_t first_adds = list[0] == u"5abc.txt" ? 2 : 1;
  for (size_t i = 0; i < log.steps.size(); ++i) {
    SCOPED_TRACE(i);
    const InstallActivity& step = log.steps[i];
    EXPECT_EQ(step.step, per_file[i % 3]);
    EXPECT_EQ(step.label, kOrvaneImportLabel);
    EXPECT_EQ(step.source_file, list[i / 3]);
    EXPECT_EQ(step.file_number, i / 3 + 1);
    EXPECT_EQ(step.files_total, 2u);
    EXPECT_EQ(step.records_added, i < 3 ? 0u : first_adds);
    EXPECT_EQ(step.lines_read, i % 3 == 0 ? 0u : (list[i / 3] == u"5abc.txt" ? 2u : 1u));
  }
  EXPECT_EQ(ActivityText(log.steps[4]),
            u"Orvane：正在写入源文件“" + list[1] + u"”的文本副本 DZH_" + list[1] +
                u"（第 2 个，共 2 个）；已新增 " + GroupedNumber(first_adds) + u" 条记录");

  // A DZH source file has no text copy to write.
  log.steps.clear();
  folder_.Remove("src");
  Source("series.txt", {"sh600000 2017-08-07 1"});
  ASSERT_EQ(RunDzhImport(folders_, conversions_, *os_, options).outcome,
            CommandOutcome::kInstalled);
  ASSERT_EQ(log.steps.size(), 2u);
  EXPECT_EQ(log.steps[1].step, InstallStep::kWritingRecordFiles);
  EXPECT_EQ(ActivityText(log.steps[0]),
            u"大智慧：正在读取源文件“series.txt”（第 1 个，共 1 个）；已新增 0 条记录");
}

// Generated source folders, installed by the engine and by the line-by-line
// reference from the same starting tree: the trees and results must match,
// also when a bad line stops the command midway, whether the engine holds
// every record file from its first line to its append, only a few (the
// others closed and opened again), or none.
class EngineMatchesReference : public InstallTest {
 protected:
  using Tree = std::map<std::string, std::string>;

  void Generate(std::mt19937& random, bool with_failure) {
    std::uniform_int_distribution<int> stock(0, 11), day(1, 20), coin(0, 9);
    const char* names[] = {"5abc.txt", "5xyz.txt", "12q.txt", "series.txt", "DZH_old.txt"};
    const int files = 2 + static_cast<int>(random() % 4);
    const int failing_file = with_failure ? static_cast<int>(random() % files) : -1;
    for (int f = 0; f < files; ++f) {
      const bool dzh = !std::isdigit(names[f][0]);
      std::vector<std::string> lines;
      const int count = 5 + static_cast<int>(random() % 40);
      const int failing_line = f == failing_file ? static_cast<int>(random() % count) : -1;
      for (int i = 0; i < count; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "6%05d", stock(random));
        char date[16];
        const int d = day(random);
        std::string value = std::to_string(random() % 1000) + "." + std::to_string(coin(random));
        if (i == failing_line) value = coin(random) < 5 ? "bad" : "1E39";
        std::string line;
        if (dzh) {
          std::snprintf(date, sizeof date, "2017-08-%02d", d);
          line = std::string(coin(random) < 5 ? "sh" : "sz") + code + " " + date + " " + value;
        } else {
          std::snprintf(date, sizeof date, "201708%02d", d);
          line = std::string(1, static_cast<char>('0' + coin(random) % 2)) + " " + code + " " +
                 date + " " + value;
        }
        if (coin(random) == 0) line = "# a comment line";
        lines.push_back(line);
      }
      Source(names[f], lines);
    }
    // Some record files exist already, holding some of the days.
    for (int s = 0; s < 6; ++s) {
      char name[32];
      std::snprintf(name, sizeof name, "1_6%05d.dat", s);
      folder_.WriteFile(std::string(kUser5) + name, Records({{20170801u + s, 1.0f}}));
    }
  }

  void Restore(const Tree& tree) {
    for (const char* top : {"src", "orvane", "dzh"}) folder_.Remove(top);
    for (const auto& [path, bytes] : tree) {
      if (path.back() == '/') {
        folder_.MakeFolder(path);
      } else {
        folder_.WriteFile(path, bytes);
      }
    }
  }

  std::u16string Relative(std::u16string message) {
    const std::u16string root = folder_.Root();
    for (size_t at; (at = message.find(root)) != std::u16string::npos;) message.erase(at, root.size());
    return message;
  }
};

TEST_F(EngineMatchesReference, OnGeneratedFolders) {
  std::mt19937 random(20170807);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    folder_.Remove("src");
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    MakeInstallFolders();
    Generate(random, round % 2 == 1);
    const Tree start = folder_.Snapshot();

    testing::FaultyOs limited(*os_);  // with no faults: only the limit is its own
    const size_t held[] = {os_->RecordFilesHeldAtOnce(), 3, 0};
    limited.SetRecordFilesHeldAtOnce(held[round % 3]);
    std::vector<CommandResult> engine = OneClick(limited);
    const Tree engine_tree = folder_.Snapshot();

    Restore(start);
    std::vector<CommandResult> reference{
        testing::ReferenceOrvaneImport(folders_, conversions_, *os_)};
    if (reference[0].outcome != CommandOutcome::kFailed) {
      reference.push_back(testing::ReferenceDzhImport(folders_, conversions_, *os_));
    }
    const Tree reference_tree = folder_.Snapshot();

    ASSERT_EQ(engine.size(), reference.size());
    for (size_t i = 0; i < engine.size(); ++i) {
      EXPECT_EQ(engine[i].outcome, reference[i].outcome);
      EXPECT_EQ(Utf8(Relative(engine[i].error.message)), Utf8(Relative(reference[i].error.message)));
      EXPECT_EQ(engine[i].notice, reference[i].notice);
      EXPECT_EQ(engine[i].source_file, reference[i].source_file);
      EXPECT_EQ(engine[i].line_number, reference[i].line_number);
    }
    EXPECT_EQ(engine_tree, reference_tree);
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A first line naming the columns is counted as a header, not as a skipped
// line; the same line further down, or a short line, stays a skipped line,
// and the records installed are the same either way.
TEST_F(InstallTest, AFirstLineNamingTheColumnsIsCountedAsAHeader) {
  Source("5abc.txt", {"市场 代码 日期 数值", "1 600000 20170807 1.25", "市场 代码 日期 数值", "x"});
  Source("6def.txt", {"1 600001 20170807 2", "注"});
  const CommandResult result = Orvane();
  ASSERT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf8(result.error.message);
  ASSERT_EQ(result.summary.files.size(), 2u);
  const InstallCounts& first = result.summary.files[0].counts;
  EXPECT_EQ(first.lines_gated, 3u);
  EXPECT_EQ(first.header_lines, 1u);
  EXPECT_EQ(first.records_added, 1u);
  EXPECT_EQ(result.summary.files[1].counts.header_lines, 0u);
  EXPECT_EQ(result.summary.total.header_lines, 1u);
  EXPECT_EQ(folder_.ReadFile(std::string(kUser5) + "/1_600000.dat"),
            Records({{20170807, 1.25f}}));
}

}  // namespace
}  // namespace velmora
