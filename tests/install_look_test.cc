// The look before an install and the offer after it, on real folders: which
// files go in against their names for each button and what leaving them
// out leaves out, which lines the check's reading finds for each button,
// the correction an install offers and the `correct` it runs (journaled and
// taken back whole), and the wording of the questions.
#include "check/install_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "check/install_look_texts.h"
#include "undo/undo.h"
#include "tests/support/install_fixture.h"

namespace velmora {
namespace {

using testing::EndsWith;
using testing::StartsWith;
using testing::kSelfData;
using testing::kUser5;
using testing::Records;
using testing::Tree;
using testing::Utf8;

bool Contains(const std::u16string& text, const std::string& part) {
  return Utf8(text).find(part) != std::string::npos;
}

std::vector<std::string> Utf8All(const std::vector<std::u16string>& texts) {
  std::vector<std::string> all;
  for (const auto& text : texts) all.push_back(Utf8(text));
  return all;
}

// The paths where two trees differ, for a readable failure.
void ExpectSameTree(const Tree& actual, const Tree& expected) {
  std::vector<std::string> differ;
  for (const auto& [path, bytes] : actual) {
    const auto it = expected.find(path);
    if (it == expected.end() || it->second != bytes) differ.push_back(path);
  }
  for (const auto& [path, bytes] : expected) {
    if (actual.count(path) == 0) differ.push_back(path + " (missing)");
  }
  EXPECT_TRUE(differ.empty()) << ::testing::PrintToString(differ);
}

class InstallLookTest : public testing::JournaledInstallFixture {
 protected:
  std::vector<CommandResult> InstallLeavingOut(InstallCommand command,
                                               const std::vector<std::u16string>& left_out,
                                               DayConflict conflict = DayConflict::kKeepFirst) {
    InstallRequest request;
    request.command = command;
    request.conflict = conflict;
    request.folders = folders_;
    request.conversions = conversions_;
    request.location_path = LocationPath();
    request.left_out = left_out;
    std::vector<CommandResult> results;
    RunJournaledInstall(request, *os_, [&](const CommandResult& r) { results.push_back(r); });
    return results;
  }
  // "FILE:LINE" of each failing line the look finds, and the count.
  std::vector<std::string> Failing(InstallCommand command,
                                   const std::vector<std::u16string>& left_out, uint64_t* count) {
    const FailingLines found =
        LookForFailingLines(folders_, conversions_, *os_, command, left_out);
    std::vector<std::string> told;
    for (const CheckProblem& p : found.first) {
      told.push_back(Utf8(p.source_file) + ":" + std::to_string(p.line_number));
    }
    *count = found.count;
    return told;
  }
};

// A stock's code or a doubled extension as the name, an odd number, a copy
// without its numbered file: each is asked about by the buttons that install
// it, and leaving a numbered one out leaves its copy out too.
TEST_F(InstallLookTest, FilesAgainstTheirNamesAreThoseTheButtonInstalls) {
  Source("5abc.txt", {"1 600000 20240205 1"});
  Source("sh600000.txt", {"sh600000\t2024-02-05\t1"});
  Source("主力.txt.txt", {"sh600000\t2024-02-05\t2"});
  Source("1600000.txt", {"1 600000 20240205 3"});
  Source("DZH_7gone.txt", {"sh600000\t2024-02-05\t4"});
  folder_.WriteFile("src/表.csv", "1,600000\r\n");
  const std::vector<FolderFinding> findings = LookAtFolders(folders_, *os_);
  struct Case {
    const char* name;
    InstallCommand command;
    std::vector<std::string> asked;
    std::vector<std::string> left_out;
  };
  const Case cases[] = {
      {"Orvane", InstallCommand::kOrvane, {"1600000.txt"}, {"1600000.txt", "DZH_1600000.txt"}},
      {"大智慧", InstallCommand::kDzh,
       {"DZH_7gone.txt", "sh600000.txt", "主力.txt.txt"},
       {"DZH_7gone.txt", "sh600000.txt", "主力.txt.txt"}},
      {"一键安装", InstallCommand::kAll,
       {"1600000.txt", "DZH_7gone.txt", "sh600000.txt", "主力.txt.txt"},
       {"1600000.txt", "DZH_1600000.txt", "DZH_7gone.txt", "sh600000.txt", "主力.txt.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FolderFinding> asked = UnexpectedInstalls(c.command, findings);
    std::vector<std::u16string> files;
    for (const FolderFinding& finding : asked) files.push_back(finding.file);
    EXPECT_EQ(Utf8All(files), c.asked);
    EXPECT_EQ(Utf8All(FilesToLeaveOut(asked)), c.left_out);
    const std::u16string question = UnexpectedFilesQuestion(asked);
    for (const FolderFinding& finding : asked) EXPECT_TRUE(Contains(question, Utf8(finding.text)));
    EXPECT_TRUE(Contains(question, "选“否”只安装其余的文件")) << Utf8(question);
  }
}

// "Install the others only": the one-click install with the junk left out
// makes neither its series nor its user folder, nor a copy of the numbered
// one, and journals only what it read; the rest goes in as without them.
TEST_F(InstallLookTest, LeftOutFilesAreNotInstalled) {
  Source("5abc.txt", {"1 600000 20240205 1.25"});
  Source("sh600000.txt", {"sh600000\t2024-02-05\t1"});
  Source("主力.txt.txt", {"sh600000\t2024-02-05\t2"});
  Source("1600000.txt", {"1 600000 20240205 3"});
  const std::vector<std::u16string> left_out =
      FilesToLeaveOut(UnexpectedInstalls(InstallCommand::kAll, LookAtFolders(folders_, *os_)));
  const Tree before = Files();
  const std::vector<CommandResult> results = InstallLeavingOut(InstallCommand::kAll, left_out);
  ASSERT_EQ(results.size(), 2u);
  for (const CommandResult& result : results) {
    EXPECT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf8(result.error.message);
  }
  Tree expected = before;
  expected[std::string(kUser5)] = "";
  expected[std::string(kUser5) + "1_600000.dat"] = Records({{20240205u, 1.25f}});
  expected["src/DZH_5abc.txt"] = "sh600000\t2024-02-05\t1.25\r\n";
  expected[std::string(kSelfData) + "DZH_5abc/"] = "";
  expected[std::string(kSelfData) + "DZH_5abc/sh600000.dat"] = Records({{1707091200u, 1.25f}});
  const Tree after = Files();
  for (const auto& [path, bytes] : after) {
    if (!EndsWith(path, "/")) continue;
    expected.emplace(path, bytes);  // the parents the installs made
  }
  EXPECT_EQ(after, expected);
  for (const auto& [path, bytes] : after) {
    if (StartsWith(path, "src/")) continue;
    EXPECT_EQ(path.find("signals_user_1600000"), std::string::npos) << path;
    EXPECT_EQ(path.find("sh600000/"), std::string::npos) << path;
    EXPECT_EQ(path.find("主力.txt"), std::string::npos) << path;
  }
  // Taken back as a whole: the left-out files were never part of it.
  EXPECT_EQ(RunUndo(*os_, LocationPath(), folders_, false).status, UndoStatus::kUndone);
  EXPECT_EQ(Files(), before);
}

// The check's reading of the files each button installs: the Orvane button
// reads the numbered files as the Orvane import does (a date only the DZH
// import refuses does not stop it), the 大智慧 button the others, the
// one-click install both, and a file left out is not read.
TEST_F(InstallLookTest, FailingLinesAreThoseOfTheFilesTheButtonInstalls) {
  Source("5abc.txt", {"1 600000 20240205 1", "1 600000 20240206 #N/A", "1 600000 20240207 x"});
  Source("6def.txt", {"1 600000 00000000 1"});  // an integer, but no day
  Source("资金.txt", {"sh600000\t2024-02-05\t1", "sh600000\t2024/x2/06\t2"});
  Source("主力.txt.txt", {"sh600000\t2024-02-05\tbad"});
  struct Case {
    const char* name;
    InstallCommand command;
    std::vector<std::u16string> left_out;
    std::vector<std::string> failing;
    uint64_t count;
  };
  const Case cases[] = {
      {"Orvane", InstallCommand::kOrvane, {}, {"5abc.txt:2", "5abc.txt:3"}, 2},
      {"大智慧", InstallCommand::kDzh, {}, {"主力.txt.txt:1", "资金.txt:2"}, 2},
      {"大智慧 without the junk", InstallCommand::kDzh, {u"主力.txt.txt"}, {"资金.txt:2"}, 1},
      {"一键安装", InstallCommand::kAll, {},
       {"5abc.txt:2", "5abc.txt:3", "6def.txt:1", "主力.txt.txt:1", "资金.txt:2"}, 5},
  };
  const Tree before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t count = 0;
    std::vector<std::string> failing = Failing(c.command, c.left_out, &count);
    std::sort(failing.begin(), failing.end());
    EXPECT_EQ(failing, c.failing);
    EXPECT_EQ(count, c.count);
  }
  EXPECT_EQ(Files(), before) << "the look wrote something";
}

// The question names the first failing lines by file and line, and how
// many there are in all.
TEST_F(InstallLookTest, FailingLinesQuestionNamesTheFirstAndTheCount) {
  std::vector<std::string> lines;
  for (int i = 0; i < 8; ++i) lines.push_back("1 600000 2024020" + std::to_string(i + 1) + " #N/A");
  Source("5abc.txt", lines);
  const FailingLines found =
      LookForFailingLines(folders_, conversions_, *os_, InstallCommand::kAll, {});
  EXPECT_EQ(found.count, 8u);
  ASSERT_EQ(found.first.size(), kNamedFailingLines);
  const std::u16string question = FailingLinesQuestion(found);
  EXPECT_TRUE(Contains(question, "发现 8 处")) << Utf8(question);
  EXPECT_TRUE(Contains(question, "“5abc.txt”第 1 行：'#N/A' is not a valid floating point value"))
      << Utf8(question);
  EXPECT_TRUE(Contains(question, "“5abc.txt”第 5 行")) << Utf8(question);
  EXPECT_FALSE(Contains(question, "第 6 行")) << Utf8(question);
  EXPECT_TRUE(Contains(question, "另有 3 处")) << Utf8(question);
}

TEST(CorrectionCommandTest, FollowsWhichOutcomeTheUserWantedCorrected) {
  struct Case {
    InstallCommand installed;
    bool orvane;
    bool dzh;
    std::optional<InstallCommand> correct;
  };
  const Case cases[] = {
      {InstallCommand::kOrvane, true, false, InstallCommand::kOrvane},
      {InstallCommand::kOrvane, false, false, std::nullopt},
      {InstallCommand::kDzh, false, true, InstallCommand::kDzh},
      {InstallCommand::kDzh, false, false, std::nullopt},
      {InstallCommand::kAll, true, false, InstallCommand::kAll},
      {InstallCommand::kAll, true, true, InstallCommand::kAll},
      {InstallCommand::kAll, false, true, InstallCommand::kDzh},
      {InstallCommand::kAll, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.installed)) + (c.orvane ? " orvane" : "") +
                 (c.dzh ? " dzh" : ""));
    EXPECT_EQ(CorrectionCommand(c.installed, c.orvane, c.dzh), c.correct);
  }
}

// The wrong evening: values ×100 installed, the corrected file installed
// again skips every day and offers to correct, naming old → new and the
// count; the `correct` it runs fixes exactly those values in both programs,
// is journaled, and is taken back whole.
TEST_F(InstallLookTest, WrongEveningIsCorrectedByTheOffer) {
  std::vector<std::string> wrong;
  std::vector<std::string> right;
  for (int stock = 0; stock < 50; ++stock) {
    const std::string code = std::to_string(600000 + stock);
    wrong.push_back("1 " + code + " 20240205 " + std::to_string(125 + stock));
    right.push_back("1 " + code + " 20240205 " + std::to_string(125 + stock) + "e-2");
  }
  Source("5abc.txt", wrong);
  ASSERT_EQ(Install(InstallCommand::kAll).size(), 2u);
  Source("5abc.txt", right);
  const Tree wrong_tree = Files();
  const std::vector<CommandResult> again = Install(InstallCommand::kAll);
  ASSERT_EQ(again.size(), 2u);
  for (const CommandResult& result : again) {
    SCOPED_TRACE(Utf8(result.summary.label));
    EXPECT_TRUE(OffersCorrection(result));
    EXPECT_EQ(result.summary.total.days_different, 50u);
    const std::u16string offer = CorrectionOfferText(result.summary);
    EXPECT_TRUE(Contains(offer, "50 个已有日期的数值和源文件不同")) << Utf8(offer);
    EXPECT_TRUE(Contains(offer, "“5abc.txt” 1_600000 2024-02-05：125 → 1.25") ||
                Contains(offer, "“DZH_5abc.txt” sh600000 2024-02-05：125 → 1.25"))
        << Utf8(offer);
    EXPECT_TRUE(Contains(offer, "另有 47 个")) << Utf8(offer);
    EXPECT_FALSE(Contains(SummaryBeforeCorrectionOffer(result.summary), "保留"));
  }
  const Tree skipped = Files();

  InstallRequest install;
  install.command = InstallCommand::kAll;
  install.folders = folders_;
  install.conversions = conversions_;
  install.location_path = LocationPath();
  const std::optional<InstallCommand> command = CorrectionCommand(InstallCommand::kAll, true, true);
  ASSERT_TRUE(command);
  std::vector<CommandResult> corrected;
  RunJournaledInstall(CorrectionRequest(install, *command), *os_,
                      [&](const CommandResult& r) { corrected.push_back(r); });
  ASSERT_EQ(corrected.size(), 2u);
  for (const CommandResult& result : corrected) {
    SCOPED_TRACE(Utf8(result.summary.label));
    EXPECT_EQ(result.summary.total.values_corrected, 50u);
    EXPECT_EQ(result.summary.total.records_added, 0u);
    const std::u16string text = CorrectionResultText(result.summary);
    EXPECT_TRUE(Contains(text, "改正了 50 个数值")) << Utf8(text);
    EXPECT_TRUE(Contains(text, " 1_600000 2024-02-05：125 → 1.25") ||
                Contains(text, " sh600000 2024-02-05：125 → 1.25"))
        << Utf8(text);
    EXPECT_TRUE(Contains(text, "另有 45 个数值")) << Utf8(text);
  }
  EXPECT_EQ(folder_.ReadFile(std::string(kUser5) + "1_600000.dat"),
            Records({{20240205u, 1.25f}}));
  EXPECT_EQ(folder_.ReadFile(std::string(kSelfData) + "DZH_5abc/sh600049.dat"),
            Records({{1707091200u, 1.74f}}));
  // Nothing else changed than those values.
  Tree expected = skipped;
  for (auto& [path, bytes] : expected) {
    if (EndsWith(path, ".dat")) bytes = folder_.ReadFile(path);
  }
  ExpectSameTree(Files(), expected);
  EXPECT_EQ(RunUndo(*os_, LocationPath(), folders_, false).status, UndoStatus::kUndone);
  // Every record as the wrong evening left it; the text copy the correction
  // wrote is removed, as undo removes every copy (the next install writes it).
  Tree undone = wrong_tree;
  undone.erase("src/DZH_5abc.txt");
  ExpectSameTree(Files(), undone);
}

// The 改正数值 window's preview: a dry run of `correct` says each value it
// would change and what it would add, and changes nothing.
TEST_F(InstallLookTest, CorrectPreviewNamesTheValuesAndChangesNothing) {
  Source("5abc.txt", {"1 600000 20240205 125", "1 600001 20240205 3"});
  ASSERT_EQ(Install(InstallCommand::kAll).size(), 2u);
  Source("5abc.txt", {"1 600000 20240205 1.25", "1 600001 20240205 3", "1 600001 20240206 4"});
  const Tree before = Files();
  InstallRequest request;
  request.command = InstallCommand::kAll;
  request.conflict = DayConflict::kOverwriteDifferent;
  request.folders = folders_;
  request.conversions = conversions_;
  request.location_path = LocationPath();
  std::vector<CommandResult> outcomes;
  PreviewInstall(request, *os_, [&](const CommandResult& r) { outcomes.push_back(r); });
  bool any_change = false;
  const std::u16string text = CorrectPreviewText(outcomes, any_change);
  EXPECT_TRUE(any_change);
  EXPECT_TRUE(Contains(text, "Orvane：将改正 1 个数值")) << Utf8(text);
  EXPECT_TRUE(Contains(text, "1_600000.dat 2024-02-05：125 → 1.25")) << Utf8(text);
  EXPECT_TRUE(Contains(text, "大智慧：将改正 1 个数值")) << Utf8(text);
  EXPECT_TRUE(Contains(text, "Orvane：另外将新增 1 条记录（1 个文件）")) << Utf8(text);
  EXPECT_EQ(Files(), before);

  Source("5abc.txt", {"1 600000 20240205 125", "1 600001 20240205 3"});
  outcomes.clear();
  PreviewInstall(request, *os_, [&](const CommandResult& r) { outcomes.push_back(r); });
  const std::u16string none = CorrectPreviewText(outcomes, any_change);
  EXPECT_FALSE(any_change);
  EXPECT_TRUE(Contains(none, "Orvane：没有需要改正的数值")) << Utf8(none);
}

// Undo of an evening that later installs changed too is refused naming, for
// each later install, its files (the first few, then how many), and points
// to 改正数值 when the goal is to change values.
TEST_F(InstallLookTest, UndoRefusalNamesEachLaterInstallsFilesAndSuggestsCorrecting) {
  auto day_lines = [](int day, int stocks) {
    std::vector<std::string> lines;
    for (int stock = 0; stock < stocks; ++stock) {
      lines.push_back("1 " + std::to_string(600000 + stock) + " 2024020" + std::to_string(day) +
                      " 1");
    }
    return lines;
  };
  Source("5abc.txt", day_lines(1, 5));
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);  // 1
  Source("5abc.txt", day_lines(2, 5));
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);  // 2
  Source("5abc.txt", day_lines(3, 2));
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);  // 3
  const Tree before = Files();
  const UndoResult refused = RunUndo(*os_, LocationPath(), folders_, false, 1);
  EXPECT_EQ(refused.status, UndoStatus::kRefused);
  EXPECT_EQ(Files(), before);
  const std::string message = Utf8(refused.message);
  const size_t second = message.find("第 2 次安装");
  const size_t third = message.find("第 3 次安装");
  ASSERT_NE(second, std::string::npos) << message;
  ASSERT_NE(third, std::string::npos) << message;
  const std::string second_line = message.substr(second, message.find('\n', second) - second);
  const std::string third_line = message.substr(third, message.find('\n', third) - third);
  struct Case {
    const std::string& line;
    std::vector<std::string> named;
    std::string count;  // empty: every file named
  };
  const Case cases[] = {
      {second_line, {"1_600000.dat", "1_600001.dat", "1_600002.dat"}, " 等 5 个记录文件"},
      {third_line, {"1_600000.dat", "1_600001.dat"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (const std::string& file : c.named) EXPECT_NE(c.line.find(file), std::string::npos);
    EXPECT_EQ(c.line.find("1_600003.dat"), std::string::npos);
    if (c.count.empty()) {
      EXPECT_EQ(c.line.find("等"), std::string::npos);
    } else {
      EXPECT_TRUE(EndsWith(c.line, c.count));
    }
  }
  EXPECT_NE(message.find("“改正数值…”"), std::string::npos) << message;
}

// A record file the install could not use stops it as a bad line does: the
// look finds a broken one among a thousand, looked at side by side, at the
// line that names it first.
TEST_F(InstallLookTest, FailingLinesIncludeARecordFileTheInstallCannotUse) {
  std::vector<std::string> lines;
  for (int stock = 0; stock < 1000; ++stock) {
    const std::string code = std::to_string(600000 + stock);
    lines.push_back("1 " + code + " 20240205 1");
    folder_.WriteFile(std::string(kUser5) + "1_" + code + ".dat", Records({{20240202u, 1.0f}}));
  }
  lines.push_back("1 600700 20240206 1");
  folder_.WriteFile(std::string(kUser5) + "1_600700.dat", Records({{20240202u, 1.0f}}) + "x");
  Source("5abc.txt", lines);
  const Tree before = Files();
  const FailingLines found =
      LookForFailingLines(folders_, conversions_, *os_, InstallCommand::kOrvane, {});
  EXPECT_EQ(found.count, 1u);
  ASSERT_EQ(found.first.size(), 1u);
  EXPECT_EQ(Utf8(found.first[0].source_file), "5abc.txt");
  EXPECT_EQ(found.first[0].line_number, 701);
  EXPECT_TRUE(Contains(found.first[0].message, "1_600700.dat")) << Utf8(found.first[0].message);
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace velmora
