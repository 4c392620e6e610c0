// The install history read from the journal: the button each install was
// run by, the days it added (as journaled, else read back from its record
// files), its counts and state, and the details of one install.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/install_run.h"
#include "history/install_history.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_data.h"
#include "undo/undo.h"

namespace velmora {
namespace {

using testing::Utf8;

std::vector<std::string> Fields(const HistoryItem& item) {
  std::vector<std::string> fields;
  for (const auto& field : HistoryItemFields(item)) fields.push_back(Utf8(field));
  return fields;
}

class InstallHistoryTest : public testing::JournaledInstallFixture {
 protected:
  std::vector<HistoryItem> History() { return ReadInstallHistory(*os_, LocationPath()); }
  UndoResult Undo(int number = 0) { return RunUndo(*os_, LocationPath(), folders_, false, number); }
};

// Each button's install, named as the trader knows it, with the days it
// added: one date, a few, or the first and last of many; an install that
// added nothing says so and shows no days; one taken back says so and keeps
// the days it had put in.
TEST_F(InstallHistoryTest, NamesTheButtonAndTheDaysOfEachInstall) {
  Source("5abc.txt", {"1 600000 20240205 1", "1 600001 20240205 2"});
  ASSERT_EQ(Install(InstallCommand::kAll).size(), 2u);  // 1: one date, two stocks
  Source("5abc.txt", {"1 600000 20240206 1", "1 600000 20240207 1", "1 600000 20240209 1"});
  Install(InstallCommand::kOrvane);  // 2: a few
  std::vector<std::string> many;  // a backfill: more than one digest block per file
  for (int i = 0; i < 100; ++i) {
    many.push_back("1 600002 " + std::to_string(20240000 + (3 + i / 28) * 100 + 1 + i % 28) + " 3");
  }
  Source("5abc.txt", many);
  Install(InstallCommand::kDzh);  // 3: the copy the Orvane install wrote
  Install(InstallCommand::kAll);  // 4: many, in both programs
  Install(InstallCommand::kAll, DayConflict::kOverwriteDifferent);  // 5: nothing to correct
  Install(InstallCommand::kOrvane);  // 6: taken back below
  ASSERT_EQ(Undo(4).status, UndoStatus::kUndone);
  const std::vector<HistoryItem> items = History();
  ASSERT_EQ(items.size(), 7u);
  struct Expected {
    const char* button;
    const char* days;
    const char* records;
    const char* files;
    const char* state;
  };
  const Expected expected[] = {
      {"撤销", "", "", "", "撤销第 4 次安装"},
      {"Orvane", "—", "0", "0", "无改动"},
      {"改正", "—", "0", "0", "无改动"},
      {"一键安装", "2024-03-01–2024-06-16", "200", "2", "已撤销"},
      {"大智慧", "2024-02-06、2024-02-07、2024-02-09", "3", "1", ""},
      {"Orvane", "2024-02-06、2024-02-07、2024-02-09", "3", "1", ""},
      {"一键安装", "2024-02-05", "4", "4", ""},
  };
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(Utf8(HistoryItemLine(items[i])));
    const std::vector<std::string> fields = Fields(items[i]);
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[0], std::to_string(items.size() - i));
    EXPECT_EQ(fields[2], expected[i].button);
    EXPECT_EQ(fields[3], expected[i].days);
    EXPECT_EQ(fields[4], expected[i].records);
    EXPECT_EQ(fields[5], expected[i].files);
    EXPECT_EQ(fields[6], expected[i].state);
  }
}

// The same days whatever the size of the append: a backfill is read at
// the two ends of each file's new records only.
TEST_F(InstallHistoryTest, ABackfillShowsItsFirstAndLastDay) {
  std::vector<std::string> lines;
  for (int stock = 0; stock < 3; ++stock) {
    for (int i = 0; i < 100 + stock; ++i) {
      lines.push_back("1 60000" + std::to_string(stock) + " " +
                      std::to_string(20240000 + (1 + i / 28) * 100 + 1 + i % 28) + " 1");
    }
  }
  Source("5abc.txt", lines);
  Install(InstallCommand::kAll);
  const std::vector<HistoryItem> items = History();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(Fields(items[0])[3], "2024-01-01–2024-04-18");
  EXPECT_EQ(Fields(items[0])[4], "606");
  EXPECT_EQ(Fields(items[0])[5], "6");
}

// The days come from what the install counted as it went, not from the
// two ends of each file's append: a backfill whose lines run out of date
// order still shows its true first and last day, and so does one whose
// record file another program has since removed.
TEST_F(InstallHistoryTest, ABackfillOutOfDateOrderShowsItsTrueFirstAndLastDay) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) {
    lines.push_back("1 600000 " + std::to_string(20240200 + 1 + i % 28 + (i / 28) * 100) + " 1");
  }
  lines.insert(lines.begin() + 50, "1 600000 20230105 1");  // the first day, mid-file
  lines.insert(lines.begin() + 60, "1 600000 20251231 1");  // the last day, mid-file
  Source("5abc.txt", lines);
  Install(InstallCommand::kOrvane);
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(Fields(History()[0])[3], "2023-01-05–2025-12-31");
  folder_.Remove("orvane/t0002/signals/signals_user_5/1_600000.dat");
  EXPECT_EQ(Fields(History()[0])[3], "2023-01-05–2025-12-31");
}

// Failures are marked alike, whichever part failed; a failure that left
// records shows their days.
TEST_F(InstallHistoryTest, EveryFailureIsMarkedAlike) {
  Source("5abc.txt", {"1 600000 20240205 1", "1 600001 2024x206 1"});
  Install(InstallCommand::kAll);  // fails on line 2 after line 1 went in
  const FolderSettings good = folders_;
  folders_.OrvaneDir += u"x";
  Install(InstallCommand::kAll);
  Install(InstallCommand::kOrvane);
  folders_ = good;
  folders_.DzhDir += u"x";
  Install(InstallCommand::kDzh);
  folders_ = good;
  folders_.SourceDir = folder_.Path("nosuch") + u"\\";
  Install(InstallCommand::kAll);
  const std::vector<HistoryItem> items = History();
  ASSERT_EQ(items.size(), 5u);
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    SCOPED_TRACE(Utf8(HistoryItemLine(items[i])));
    EXPECT_EQ(Fields(items[i])[6], "失败、无改动");
    EXPECT_NE(Utf8(HistoryItemLine(items[i])).find("  失败、无改动"), std::string::npos);
  }
  EXPECT_EQ(Fields(items[4])[6], "失败");
  EXPECT_EQ(Fields(items[4])[3], "2024-02-05");
  // The details say what failed, as the box did.
  const std::string details = Utf8(InstallDetailsText(*os_, items[4]));
  EXPECT_NE(details.find("\n出错：'2024x206' is not a valid"), std::string::npos) << details;
}

// The details: what went in per source file, the values corrected with
// old and new value, and the record files, the first ones and how many more.
TEST_F(InstallHistoryTest, DetailsNameWhatWentInTheCorrectionsAndTheFiles) {
  Source("5abc.txt", {"1 600000 20240205 12.5", "1 600001 20240205 2", "1 600002 20240205 3"});
  Install(InstallCommand::kOrvane);
  Source("5abc.txt", {"1 600000 20240205 1.25", "1 600000 20240206 4"});
  Install(InstallCommand::kOrvane, DayConflict::kOverwriteDifferent);
  const std::vector<HistoryItem> items = History();
  ASSERT_EQ(items.size(), 2u);
  const std::string corrected = Utf8(InstallDetailsText(*os_, items[0]));
  SCOPED_TRACE(corrected);
  EXPECT_EQ(corrected.rfind("第 2 次安装（", 0), 0u);
  EXPECT_NE(corrected.find("，改正）\n"), std::string::npos);
  EXPECT_NE(corrected.find("源文件：5abc.txt\n"), std::string::npos);
  EXPECT_NE(corrected.find("\n    5abc.txt：新增 1 条记录"), std::string::npos);
  EXPECT_NE(corrected.find("1_600000.dat  2024-02-05  12.5 → 1.25\n"), std::string::npos);
  EXPECT_NE(corrected.find("改动的记录文件（1 个）：\n"), std::string::npos);
  EXPECT_NE(corrected.find("1_600000.dat：新增 1 条记录，改正 1 个数值\n"), std::string::npos);

  const std::string first = Utf8(InstallDetailsText(*os_, items[1], 2));
  SCOPED_TRACE(first);
  EXPECT_NE(first.find("改动的记录文件（3 个）：\n"), std::string::npos);
  EXPECT_NE(first.find("1_600000.dat：新建，新增 1 条记录\n"), std::string::npos);
  EXPECT_NE(first.find("1_600001.dat：新建，新增 1 条记录\n"), std::string::npos);
  EXPECT_EQ(first.find("1_600002.dat"), std::string::npos);
  EXPECT_NE(first.find("……还有 1 个记录文件\n"), std::string::npos);
  EXPECT_EQ(first.find("改正的数值"), std::string::npos);
}


// Up to five days are named one by one, more by the first and the last.
TEST_F(InstallHistoryTest, FiveDaysAreNamedOneByOneAndSixByTheFirstAndLast) {
  struct Case {
    int days;
    const char* shown;
  };
  const Case cases[] = {
      {4, "2024-02-01、2024-02-02、2024-02-03、2024-02-04"},
      {5, "2024-02-01、2024-02-02、2024-02-03、2024-02-04、2024-02-05"},
      {6, "2024-02-01–2024-02-06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    std::vector<std::string> lines;
    for (int day = 1; day <= c.days; ++day) {
      lines.push_back("1 600000 " + std::to_string(20240200 + day) + " 1");
    }
    Source("5abc.txt", lines);
    Install(InstallCommand::kAll);
    const std::vector<HistoryItem> items = History();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Fields(items[0])[3], c.shown);
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

// An entry whose digest no longer fits is marked 记录损坏 alone: what it
// changed is not known, so it is never called 无改动, whether the install
// added records or not.
TEST_F(InstallHistoryTest, ADamagedEntryIsNeverCalledUnchanged) {
  struct Case {
    const char* name;
    int installs;         // the newest one is damaged
    const char* damaged;  // a line of it, changed by one character
  };
  const Case cases[] = {
      {"an install that added records, damaged where its record files are", 1,
       "\n文件\t*0+8\t"},
      {"an install that added nothing, damaged at its end", 2, "\n结束\t完成\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source("5abc.txt", {"1 600000 20240205 1"});
    for (int i = 0; i < c.installs; ++i) Install(InstallCommand::kOrvane);
    std::string newest;
    for (const auto& [path, bytes] : folder_.Snapshot()) {
      // Entries only: the lock file every user's installs share lies beside them.
      if (testing::StartsWith(path, "安装记录/") && testing::EndsWith(path, ".txt")) newest = path;
    }
    std::string text = folder_.ReadFile(newest);
    const size_t at = text.find(c.damaged);
    ASSERT_NE(at, std::string::npos) << text;
    text[at + 1] = '#';  // the label becomes a comment
    folder_.WriteFile(newest, text);

    const std::vector<HistoryItem> items = History();
    ASSERT_EQ(items.size(), static_cast<size_t>(c.installs));
    EXPECT_EQ(Fields(items[0])[6], "记录损坏") << Utf8(HistoryItemLine(items[0]));
    folder_.Remove("orvane");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

}  // namespace
}  // namespace velmora
