// The check before an install, on real folders: every kind of line problem
// at its line, both imports' view of a numbered line, record files looked at
// once, the counts, that nothing is created or written, and that it agrees
// with the one-click install on where that install would stop.
#include "check/source_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "check/check_texts.h"
#include "check/check_warnings.h"
#include "config/config_texts.h"
#include "records/day_record_text.h"
#include "records/day_records.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_texts.h"
#include "tests/support/install_fixture.h"

namespace velmora {
namespace {

using testing::kSelfData;
using testing::kUser5;
using testing::Lines;
using testing::Records;
using testing::Utf8;

// A problem as "FILE:LINE: message", easy to compare and to read in a failure.
std::string Told(const CheckProblem& problem) {
  return Utf16ToUtf8(problem.source_file) + ":" + std::to_string(problem.line_number) + ": " +
         Utf16ToUtf8(problem.message);
}
std::string Told(const std::string& file, int line, const std::u16string& message) {
  return file + ":" + std::to_string(line) + ": " + Utf16ToUtf8(message);
}

class SourceCheckTest : public testing::InstallFixture {
 protected:
  // The problems told; the warnings go to `warnings_`.
  std::vector<std::string> Check() {
    std::vector<std::string> told;
    warnings_.clear();
    summary_ = CheckSourceFiles(folders_, conversions_, *os_, [&](const CheckProblem& p) {
      (p.level == CheckLevel::kProblem ? told : warnings_).push_back(Told(p));
    });
    return told;
  }
  std::u16string User5(const std::u16string& file) const {
    return folders_.OrvaneDir + u"\\t0002\\signals\\signals_user_5\\" + file;
  }
  std::u16string SelfData(const std::u16string& file) const {
    return folders_.DzhDir + u"\\userdata\\selfdata\\" + file;
  }

  CheckSummary summary_;
  std::vector<std::string> warnings_;
};

TEST_F(SourceCheckTest, ReportsEachKindOfLineProblemAtItsLine) {
  struct Case {
    const char* name;
    const char* file;
    std::string line;  // becomes line 2, after a good line
    std::vector<std::u16string> messages;
  };
  const Case cases[] = {
      {"date not an integer, and so not a DZH day either", "5abc.txt", "1 600000 2017x807 1",
       {u"'2017x807' is not a valid integer value", u"'2017x807' is not a valid date"}},
      {"date with slashes: quoted as written, not as the copy's date reads", "5abc.txt",
       "1 600000 2024/2/1 1",
       {u"'2024/2/1' is not a valid integer value", u"'2024/2/1' is not a valid date"}},
      {"a CSV line whose code lost its zeros", "5abc.txt", "0,1,20240212,0.95",
       {u"'212,0.95' is not a valid integer value", u"'212,0.95' is not a valid date"}},
      {"a tab too many before the value: shown as <Tab>", "5abc.txt", "1 600000 20170807\t\t1.18",
       {u"'<Tab>1.18' is not a valid floating point value"}},
      {"value: one message for both imports", "5abc.txt", "1 600000 20170807 1,5",
       {u"'1,5' is not a valid floating point value"}},
      {"value beyond single precision", "5abc.txt", "1 600000 20170807 1E39",
       {u"Floating point overflow"}},
      {"short date: the key passes, its copy line shifts the DZH fields", "5abc.txt",
       "1 600000 2017", {u"'2017' is not a valid date"}},
      {"eight characters: no date at all", "5abc.txt", "1 600000",
       {u"'' is not a valid integer value", u"'' is not a valid date"}},
      {"market digit not a file-name part", "5abc.txt", "/ 600000 20170807 1",
       {CheckUnsafeFileNameMessage(kMarketFieldLabel, u"/")}},
      {"code not a file-name part: told once, not again for its copy", "5abc.txt",
       "1 60:000 20170807 1", {CheckUnsafeFileNameMessage(kCodeFieldLabel, u"60:000")}},
      {"a code character the code page lacks turns into ? in the copy", "5abc.txt",
       "1 60\xE0\xB8\x81" "000 20170807 1",
       {CheckUnsafeFileNameMessage(kCodeFieldLabel, u"sh60?000")}},
      {"DZH date that does not exist", "sig.txt", "sh600000\t2017-02-30\t1",
       {u"'2017-02-30' is not a valid date"}},
      {"DZH date of one-digit month and day: the field as written", "sig.txt",
       "sh600000\t2024-2-1\t0.95", {u"'2024-2-1<Tab>0' is not a valid date"}},
      {"DZH code not a file-name part", "sig.txt", "sh60*000\t2017-08-07\t1",
       {CheckUnsafeFileNameMessage(kCodeFieldLabel, u"sh60*000")}},
      {"a tab inside the code: shown as <Tab>", "sig.txt", "sh60\t0000\t2017-08-07\t1",
       {u"股票代码 \"sh60<Tab>000\" 含有文件名中不允许的字符（\\ / : * ? \" < > | 或控制字符），安装会在此行停止",
        u"'<Tab>2017-08-0' is not a valid date", u"'<Tab>1' is not a valid floating point value"}},
      {"DZH value out of range", "sig.txt", "sh600000\t2017-08-07\t1e400",
       {u"'1e400' is not a valid floating point value"}},
      {"line the gate skips", "5abc.txt", "ab-600000 x", {}},
      {"good Orvane line", "5abc.txt", "0 000001 20170809 -2.5", {}},
      {"good DZH line", "sig.txt", "sz000001\t2017/08/09\t", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Remove("src");
    const std::string good = std::string(c.file) == "sig.txt" ? "sh600000\t2017-08-07\t1.25"
                                                              : "1 600000 20170807 1.25";
    // A UTF-8 mark lets a line hold a character the ANSI code page lacks.
    folder_.WriteFile("src/" + std::string(c.file), "\xEF\xBB\xBF" + Lines({good, c.line}));
    std::vector<std::string> expected;
    for (const auto& message : c.messages) expected.push_back(Told(c.file, 2, message));
    EXPECT_EQ(Check(), expected);
    EXPECT_EQ(summary_.problems, c.messages.size());
  }
}

// After each problem, one line in Chinese: what the window's box would give
// as the likely cause, or what the field has to look like.
TEST_F(SourceCheckTest, ExplainsEachProblemInOneChineseLine) {
  struct Case {
    const char* name;
    const char* file;
    std::string line;
    std::vector<std::string> says;  // in the explanation of each problem of the line
    std::vector<std::string> never;
  };
  const Case cases[] = {
      {"a date with slashes", "5abc.txt", "1 600000 2024/2/1 1",
       {"日期写成了带“-”或“/”的形式", "yyyymmdd"}, {}},
      {"Excel dropped the leading zeros of the code", "5abc.txt", "0,1,20240212,0.95",
       {"前面的 0 丢了"}, {"日期写成了带“-”或“/”的形式"}},
      {"#N/A", "5abc.txt", "1 000001 20240212 #N/A", {"“#N/A”是电子表格的错误值"}, {}},
      {"a column too many", "5abc.txt", "1 600000 20170807\t\t1.18",
       {"数值“<Tab>1.18”里有制表符或空格"}, {}},
      {"no cause known: the layout", "sig.txt", "sh600000\t2017-02-30\t1",
       {"大智慧格式的日期在第 10–19 位"}, {"可能的原因"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Remove("src");
    Source(c.file, {c.line});
    std::vector<CheckProblem> problems;
    CheckSourceFiles(folders_, conversions_, *os_, [&](const CheckProblem& p) {
      if (p.level == CheckLevel::kProblem) problems.push_back(p);
    });
    ASSERT_FALSE(problems.empty());
    for (const CheckProblem& problem : problems) {
      const std::string text = Utf8(problem.explanation);
      for (const auto& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << text;
      for (const auto& part : c.never) EXPECT_EQ(text.find(part), std::string::npos) << text;
      EXPECT_EQ(text.find_first_of("\t\n"), std::string::npos) << text;
      // The check installs nothing: no word of what went in.
      EXPECT_EQ(text.find("已安装"), std::string::npos) << text;
    }
  }
  // A record file held open: the same cause and what to do as the box gives.
  folder_.Remove("src");
  Source("5abc.txt", {"1 600000 20170807 1"});
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat", "");
  auto held = os_->OpenRecordFile(User5(u"1_600000.dat"));
  ASSERT_TRUE(held.ok());
  std::vector<CheckProblem> problems;
  CheckSourceFiles(folders_, conversions_, *os_,
                   [&](const CheckProblem& p) { problems.push_back(p); });
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(Utf8(problems[0].explanation).find("请先关闭看盘软件"), std::string::npos)
      << Utf8(problems[0].explanation);
}


TEST_F(SourceCheckTest, CountsFilesAndLinesAcceptedAndSkipped) {
  Source("5abc.txt", {"1 600000 20170807 1", "", "1 6000", "header line", "1 600000 2017x807 1"});
  Source("sig.txt", {"sh600000\t2017-08-07\t1", "sh"});
  Source("empty.txt", {});
  folder_.MakeFolder("src/folder.txt");  // not a source file
  EXPECT_EQ(Check().size(), 2u);
  EXPECT_EQ(summary_.files, 3u);
  EXPECT_EQ(summary_.accepted_lines, 3u);
  EXPECT_EQ(summary_.skipped_lines, 4u);
  EXPECT_EQ(summary_.problems, 2u);
}

TEST_F(SourceCheckTest, RecordFileProblemsAreToldOnceAtTheFirstLineThatNamesIt) {
  Source("5abc.txt", {"1 600000 20170807 1", "1 600000 20170808 1", "1 600001 20170807 1",
                      "1 600001 20170808 1", "1 600002 20170808 1"});
  Source("sig.txt", {"sz000001\t2017-08-07\t1", "sz000001\t2017-08-08\t1"});
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat", Records({{20170101, 1.0f}}));
  folder_.WriteFile(std::string(kUser5) + "1_600001.dat", Records({{20170101, 1.0f}}) + "xyz");
  // The DZH series that the text copy of 5abc.txt installs into.
  folder_.WriteFile(std::string(kSelfData) + "DZH_5abc/sh600002.dat", "1234567");
  folder_.WriteFile(std::string(kSelfData) + "sig/sz000001.dat", std::string(9, '\0'));

  auto held = os_->OpenRecordFile(User5(u"1_600000.dat"));
  ASSERT_TRUE(held.ok());
  const std::u16string held_text = os_->OpenRecordFile(User5(u"1_600000.dat")).error.message;
  ASSERT_FALSE(held_text.empty());

  std::vector<std::string> told = Check();
  const std::vector<std::string> expected_5abc = {
      Told("5abc.txt", 1,
           u"Cannot open file \"" + PathForDisplay(User5(u"1_600000.dat")) + u"\". " + held_text),
      Told("5abc.txt", 3, CheckBrokenRecordFileMessage(User5(u"1_600001.dat"), 11)),
      Told("5abc.txt", 5, CheckBrokenRecordFileMessage(SelfData(u"DZH_5abc\\sh600002.dat"), 7)),
  };
  const std::vector<std::string> expected_sig = {
      Told("sig.txt", 1, CheckBrokenRecordFileMessage(SelfData(u"sig\\sz000001.dat"), 9)),
  };
  // Files come in enumeration order; lines within a file in order.
  std::vector<std::string> of_5abc, of_sig;
  for (const auto& line : told) (line.rfind("5abc.txt:", 0) == 0 ? of_5abc : of_sig).push_back(line);
  EXPECT_EQ(of_5abc, expected_5abc);
  EXPECT_EQ(of_sig, expected_sig);
}

TEST_F(SourceCheckTest, TextCopiesOfNumberedFilesAreCheckedThroughTheirNumberedFile) {
  Source("5abc.txt", {"1 600000 20170807 1"});
  // Rewritten by the install before the DZH import reads it.
  Source("DZH_5abc.txt", {"sh600000\tnot-a-date\t1"});
  // A copy whose numbered file is gone is installed as it is.
  Source("DZH_9z.txt", {"sh600000\tnot-a-date\t1"});
  EXPECT_EQ(Check(), std::vector<std::string>{
                         Told("DZH_9z.txt", 1, u"'not-a-date' is not a valid date")});
  EXPECT_EQ(summary_.files, 3u);
  EXPECT_EQ(summary_.accepted_lines, 2u);
}

TEST_F(SourceCheckTest, CreatesAndWritesNothing) {
  Source("5abc.txt", {"1 600000 20170807 1", "1 600001 2017x807 1"});
  Source("7.txt", {"0 000001 20170807 1"});
  Source("sig.txt", {"sh600000\t2017-08-07\t1"});
  Source("DZH_5abc.txt", {"old copy"});
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat", Records({{20170101, 1.0f}}));
  const auto before = folder_.Snapshot();
  EXPECT_EQ(Check().size(), 2u);
  // No user or series folder, no text copy, no record file, no byte changed.
  EXPECT_EQ(folder_.Snapshot(), before);
}

TEST_F(SourceCheckTest, EmptyFolderSettingsAreProblems) {
  Source("5abc.txt", {"1 600000 2017x807 1"});
  struct Case {
    FolderSettings (*change)(FolderSettings);
    std::vector<FolderSetting> settings;
    size_t line_problems;
  };
  const Case cases[] = {
      {[](FolderSettings f) { f.OrvaneDir.clear(); return f; }, {FolderSetting::kOrvaneDir}, 2},
      {[](FolderSettings f) { f.DzhDir.clear(); return f; }, {FolderSetting::kDzhDir}, 2},
      {[](FolderSettings f) { f.SourceDir.clear(); return f; }, {FolderSetting::kSourceDir}, 0},
      {[](FolderSettings) { return FolderSettings{}; },
       {FolderSetting::kOrvaneDir, FolderSetting::kDzhDir, FolderSetting::kSourceDir}, 0},
  };
  const FolderSettings full = folders_;
  for (const Case& c : cases) {
    SCOPED_TRACE("empty settings: " + std::to_string(c.settings.size()) + ", first on line " +
                 std::to_string(LocationLineNumber(c.settings.front())));
    folders_ = c.change(full);
    std::vector<std::string> expected;
    for (FolderSetting setting : c.settings) {
      expected.push_back(Told("", 0, EmptySettingMessage(setting)));
    }
    const std::vector<std::string> told = Check();
    ASSERT_EQ(told.size(), expected.size() + c.line_problems);
    EXPECT_EQ(std::vector<std::string>(told.begin(), told.begin() + expected.size()), expected);
    EXPECT_EQ(summary_.files, c.line_problems == 0 ? 0u : 1u);
  }
}

// One fixture with each kind of warning: days whose record file already
// holds a different value (on both sides of a numbered line), numbered
// files sharing a user folder, a file without an accepted line, empty
// values. Warnings are no problems; the install then does what they said.
TEST_F(SourceCheckTest, WarnsAboutDataTheInstallWouldNotTakeAsItStands) {
  Source("5资金流向.txt", {"1 600000 20170807 9",      // Orvane and DZH files hold others
                           "1 600000 20170808 1.25",   // the Orvane file holds the same
                           "1 600000 20170809 ",       // empty
                           "0 000001 20170807 2"});    // new file
  Source("5主力净额.txt", {"1 600000 20170807 1.25"});  // the same value: no word
  Source("7x.txt", {"1 600000 20170807 1"});
  Source("header.txt", {"代码	日期	数值", "", "sh"});
  Source("empty.txt", {});
  Source("sig.txt", {"sh600000	2017-08-07	", "sh600000	2017-08-08	3"});
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat",
                    Records({{20170807, 1.25f}, {20170808, 1.25f}, {20170807, 5.0f}}));
  folder_.WriteFile(std::string(kSelfData) + "DZH_5资金流向/sh600000.dat",
                    Records({{1502064000u, 0.5f}}));
  folder_.WriteFile(std::string(kSelfData) + "sig/sh600000.dat",
                    Records({{1502064000u, 3.0f}, {1502150400u, 3.0f}}));

  EXPECT_EQ(Check(), std::vector<std::string>{});
  EXPECT_EQ(summary_.problems, 0u);

  std::vector<std::u16string> sharing;
  for (const auto& name : ListTextFiles(*os_, folders_.SourceDir)) {
    if (name.front() == u'5') sharing.push_back(name);
  }
  const std::u16string dzh_copy = SelfData(u"DZH_5资金流向\\sh600000.dat");
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"", {Told("", 0, SharedUserFolderWarning(sharing, OrvaneUserFolder(folders_.OrvaneDir, u"5")))}},
      {"5资金流向.txt",
       {Told("5资金流向.txt", 1, DifferentValueWarning(User5(u"1_600000.dat"), u"2017-08-07", 1.25f, 9.0f)),
        Told("5资金流向.txt", 1, DifferentValueWarning(dzh_copy, u"2017-08-07", 0.5f, 9.0f)),
        Told("5资金流向.txt", 3, kEmptyValueWarning)}},
      {"5主力净额.txt", {}},
      {"7x.txt", {}},
      {"header.txt", {Told("header.txt", 0, NoAcceptedLineWarning(3))}},
      {"empty.txt", {}},
      {"sig.txt",
       {Told("sig.txt", 1, DifferentValueWarning(SelfData(u"sig\\sh600000.dat"), u"2017-08-07", 3.0f, 0.0f)),
        Told("sig.txt", 1, kEmptyValueWarning)}},
  };
  for (const auto& [file, lines] : expected) {
    SCOPED_TRACE(file);
    std::vector<std::string> of_file;
    for (const auto& line : warnings_) {
      if (line.rfind(file + ":", 0) == 0) of_file.push_back(line);
    }
    EXPECT_EQ(of_file, lines);
  }
  EXPECT_EQ(summary_.warnings, 7u);

  // The install keeps what the warnings named, and takes the rest.
  RunOneClickInstall(folders_, conversions_, *os_, [](const CommandResult& r) {
    EXPECT_EQ(r.outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(r.error.message);
  });
  EXPECT_EQ(folder_.ReadFile(std::string(kUser5) + "1_600000.dat"),
            Records({{20170807, 1.25f}, {20170808, 1.25f}, {20170807, 5.0f}, {20170809, 0.0f}}));
  EXPECT_EQ(folder_.ReadFile(std::string(kSelfData) + "sig/sh600000.dat"),
            Records({{1502064000u, 3.0f}, {1502150400u, 3.0f}}));
  EXPECT_EQ(folder_.ReadFile(std::string(kSelfData) + "DZH_5资金流向/sh600000.dat").substr(0, 8),
            Records({{1502064000u, 0.5f}}));
}

// A stock the programs would not know by its record file's name: a market
// digit other than 0 and 1, a code of other than six digits. The install
// still makes the file; the check names the file and line.
TEST_F(SourceCheckTest, WarnsOfStocksNoProgramKnowsByTheirFileName) {
  struct Case {
    const char* file;
    std::string line;
    std::vector<std::u16string> warnings;
  };
  const Case cases[] = {
      {"5abc.txt", "2 600000 20170807 1", {OddMarketWarning(u"2", u"2_600000.dat")}},
      {"5abc.txt", "1 60000a 20170807 1", {OddCodeWarning(u"60000a", u"1_60000a.dat")}},
      {"5abc.txt", "9 1,2024 20170807 1",
       {OddMarketWarning(u"9", u"9_1,2024.dat"), OddCodeWarning(u"1,2024", u"9_1,2024.dat")}},
      {"sig.txt", "sh60000a\t2017-08-07\t1", {OddCodeWarning(u"sh60000a", u"sh60000a.dat")}},
      {"sig.txt", "SZ000001\t2017-08-07\t1", {}},
      {"5abc.txt", "0 000001 20170807 1", {}},
      // Refused as file-name parts: a problem, no warning besides.
      {"5abc.txt", "1 60:000 20170807 1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    folder_.Remove("src");
    Source(c.file, {c.line});
    Check();
    std::vector<std::string> expected;
    for (const auto& warning : c.warnings) expected.push_back(Told(c.file, 1, warning));
    EXPECT_EQ(warnings_, expected);
  }
  EXPECT_NE(Utf8(OddCodeWarning(u"1,2024", u"0_1,2024.dat")).find("不是 6 位数字"),
            std::string::npos);
}

// The same stock and day twice in one source file: the install takes the
// first line's value and skips the others, which the check names with both
// lines (the sample file has one); across files or stocks a day is no repeat.
TEST_F(SourceCheckTest, WarnsOfADayGivenTwiceInOneSourceFile) {
  // The sample file's first stock.
  Source("5示例指标.txt", {"1 600000 20170801 1.02", "1 600000 20170802 1.10",
                           "1 600000 20170803 1.18", "1 600000 20170804 1.21",
                           "1 600000 20170807 1.25", "1 600000 20170807 9.99"});
  Source("sig.txt", {"sh600000\t2017-08-07\t1", "sz600000\t2017-08-07\t1",
                     "SH600000\t2017/08/07\t1", "sh600000\t2017-08-08\t1"});
  Source("7x.txt", {"1 600000 20170807 3", "0 600000 20170807 3", "1 600000 20170808 3"});
  Source("7y.txt", {"1 600000 20170807 4"});
  // A repeat of a day while the days rise, and after they came out of order.
  Source("8r.txt", {"1 600000 20170801 1", "1 600000 20170802 1", "1 600000 20170803 1",
                    "1 600000 20170802 5"});
  Source("9o.txt", {"1 600000 20170801 1", "1 600000 20170803 1", "1 600000 20170802 2",
                    "1 600000 20170803 3", "1 600000 20170801 1"});
  EXPECT_EQ(Check(), std::vector<std::string>{});
  std::vector<std::string> repeats;
  for (const auto& warning : warnings_) {
    if (warning.find("行是同一只股票的同一日期") != std::string::npos) repeats.push_back(warning);
  }
  std::vector<std::string> expected = {Told(
      "5示例指标.txt", 6, RepeatedDayWarning(5, u"1_600000.dat", u"2017-08-07", 1.25f, 9.99f, false)),
      Told("8r.txt", 4, RepeatedDayWarning(2, u"1_600000.dat", u"2017-08-02", 1, 5, false)),
      Told("9o.txt", 4, RepeatedDayWarning(2, u"1_600000.dat", u"2017-08-03", 1, 3, false)),
      Told("9o.txt", 5, RepeatedDayWarning(1, u"1_600000.dat", u"2017-08-01", 1, 1, true))};
  // Windows takes SH600000.dat for sh600000.dat.
  if (os_->PathsIgnoreLetterCase()) {
    expected.push_back(
        Told("sig.txt", 3, RepeatedDayWarning(1, u"SH600000.dat", u"2017-08-07", 1, 1, true)));
  }
  std::sort(repeats.begin(), repeats.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(repeats, expected);

  // What the warning said is what the install does.
  RunOrvaneImport(folders_, conversions_, *os_);
  EXPECT_EQ(folder_.ReadFile(std::string(kUser5) + "1_600000.dat").substr(4 * 8, 8),
            Records({{20170807, 1.25f}}));
}

TEST_F(SourceCheckTest, TellsTheFirstLineWarningsOfAFileAndCountsTheRest) {
  const size_t lines = CheckWarnings::kToldPerFile + 3;
  std::vector<std::string> empty_values;
  for (size_t i = 0; i < lines; ++i) {
    empty_values.push_back("sh" + std::to_string(600000 + i) + "\t2017-08-07\t");
  }
  Source("sig.txt", empty_values);
  Source("sig2.txt", {"sh600000\t2017-08-07\t"});
  EXPECT_EQ(Check(), std::vector<std::string>{});
  std::vector<std::string> of_sig;
  for (const auto& line : warnings_) {
    if (line.rfind("sig.txt:", 0) == 0) of_sig.push_back(line);
  }
  ASSERT_EQ(of_sig.size(), CheckWarnings::kToldPerFile + 1);
  EXPECT_EQ(of_sig[CheckWarnings::kToldPerFile - 1],
            Told("sig.txt", static_cast<int>(CheckWarnings::kToldPerFile), kEmptyValueWarning));
  EXPECT_EQ(of_sig.back(), Told("sig.txt", 0, UntoldWarningsLine(3, kEmptyValueKind)));
  // The next file tells its own from the first again; every one counts.
  EXPECT_NE(std::find(warnings_.begin(), warnings_.end(), Told("sig2.txt", 1, kEmptyValueWarning)),
            warnings_.end());
  EXPECT_EQ(summary_.warnings, lines + 1);
}

// The one-click install stops at its first failure; the check must have
// told that very problem, at the numbered file's line when the install
// fails in its text copy.
TEST_F(SourceCheckTest, AgreesWithTheOneClickInstallOnWhereItStops) {
  struct Case {
    const char* name;
    std::vector<std::string> numbered;  // 5abc.txt, every line accepted
    std::vector<std::string> other;     // sig.txt
    bool hold_600001;
  };
  const Case cases[] = {
      {"orvane date", {"1 600000 20170807 1", "1 600000 2017x807 1"}, {}, false},
      {"only its copy fails", {"1 600000 20170807 1", "1 600000 2017"}, {}, false},
      {"held record file", {"1 600000 20170807 1", "1 600001 20170807 1"}, {}, true},
      {"dzh value", {"1 600000 20170807 1"}, {"sh600000\t2017-08-07\t1", "sh600000\t2017-08-08\tx"},
       false},
      {"clean", {"1 600000 20170807 1"}, {"sh600000\t2017-08-07\t1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Remove("src");
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    MakeInstallFolders();
    Source("5abc.txt", c.numbered);
    if (!c.other.empty()) Source("sig.txt", c.other);
    std::unique_ptr<RecordFile> held;
    if (c.hold_600001) {
      folder_.WriteFile(std::string(kUser5) + "1_600001.dat", "");
      auto opened = os_->OpenRecordFile(User5(u"1_600001.dat"));
      ASSERT_TRUE(opened.ok());
      held = std::move(opened.value);
    }

    std::vector<CheckProblem> problems;
    CheckSourceFiles(folders_, conversions_, *os_,
                     [&](const CheckProblem& p) {
                       if (p.level == CheckLevel::kProblem) problems.push_back(p);
                     });
    std::vector<CommandResult> outcomes;
    RunOneClickInstall(folders_, conversions_, *os_,
                       [&](const CommandResult& r) { outcomes.push_back(r); });
    ASSERT_FALSE(outcomes.empty());
    const CommandResult& last = outcomes.back();
    if (last.outcome != CommandOutcome::kFailed) {
      EXPECT_TRUE(problems.empty()) << Told(problems.front());
      continue;
    }
    ASSERT_FALSE(problems.empty()) << Utf16ToUtf8(last.error.message);
    std::u16string file = last.source_file;
    std::u16string message = last.error.message;
    if (file.rfind(u"DZH_", 0) == 0 && !LeadingDigits(file.substr(4)).empty()) {
      file.erase(0, 4);
      // The check quotes the date as the numbered line has it, not as the copy's reads.
      if (last.failed_part == FailedPart::kDate) {
        message = InvalidDateMessage(
            SplitOrvaneLine(Utf8ToUtf16(c.numbered[static_cast<size_t>(last.line_number) - 1])).date);
      }
    }
    EXPECT_EQ(Told(problems.front()), Told(Utf16ToUtf8(file), last.line_number, message));
  }
}

// A record file holds a day twice: the install finds the day by its first
// record, so the check must compare a line with that first value. A file of
// more than 16 records, with its days out of order, is long enough that a
// sort which keeps equal days in their order is needed to keep it so.
TEST(CheckWarningsTest, ARepeatedDayIsComparedWithItsFirstRecordInALongFile) {
  std::vector<std::pair<uint32_t, float>> stored;
  // 40 records in two descending runs; the days 2017-08-02 to 2017-08-13
  // are in both, each with two values.
  for (uint32_t n = 40; n >= 1; --n) stored.push_back({20170801u + n % 28, static_cast<float>(n)});
  std::vector<std::pair<uint32_t, float>> first_of_day;
  for (const auto& record : stored) {
    if (std::none_of(first_of_day.begin(), first_of_day.end(),
                     [&](const auto& seen) { return seen.first == record.first; })) {
      first_of_day.push_back(record);
    }
  }
  ASSERT_GT(stored.size(), 16u);
  ASSERT_LT(first_of_day.size(), stored.size()) << "no day is repeated";
  std::vector<std::u16string> told;
  CheckWarnings warnings([&](const std::u16string&, int, std::u16string message) {
    told.push_back(std::move(message));
  });
  warnings.KeepRecordFile(u"f", Records(stored));
  for (const auto& [key, kept] : first_of_day) {
    SCOPED_TRACE(key);
    const auto later = std::find_if(stored.rbegin(), stored.rend(),
                                    [key = key](const auto& record) { return record.first == key; });
    told.clear();
    // The day's first value: the install would skip the line as present.
    warnings.LookAtRecord(u"5a.txt", 1, u"f", u"p", RecordKeyKind::kOrvaneDate, key, kept);
    EXPECT_TRUE(told.empty()) << testing::Utf8(told.empty() ? u"" : told[0]);
    if (later->second == kept) continue;
    // Its later value is one the file holds, but not the one the install keeps.
    warnings.LookAtRecord(u"5a.txt", 1, u"f", u"p", RecordKeyKind::kOrvaneDate, key, later->second);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], DifferentValueWarning(u"p", KeyText(key, RecordKeyKind::kOrvaneDate), kept,
                                             later->second));
  }
}

}  // namespace
}  // namespace velmora
