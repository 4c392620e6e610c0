// Removing a record folder installs made: only what the journal proves
// Velmora wrote goes, journaled first; anything else refuses it, changing
// nothing; and undo of the installs afterwards harms nothing.
#include "install/remove_series.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/sha256.h"
#include "base/unicode.h"
#include "install/install_run.h"
#include "history/install_history.h"
#include "journal/journal_reader.h"
#include "tests/support/faulty_os.h"
#include "tests/support/install_fixture.h"
#include "tests/support/tree_checks.h"
#include "undo/undo.h"

namespace velmora {
namespace {

using testing::Tree;
using testing::Utf8;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Contains(const std::u16string& text, const std::string& part) {
  return Utf8(text).find(part) != std::string::npos;
}

class RemoveSeriesTest : public testing::JournaledInstallFixture {
 protected:
  RemoveSeriesResult Remove(const std::u16string& given, bool dry_run = false) {
    RemoveSeriesRequest request;
    request.location_path = LocationPath();
    request.folders = folders_;
    request.folder = given;
    request.dry_run = dry_run;
    return RunLockedRemoveSeries(request, *os_);
  }

  // Everything below `prefix` taken out of `tree`.
  static Tree Without(Tree tree, const std::string& prefix) {
    for (auto it = tree.begin(); it != tree.end();) {
      it = it->first.compare(0, prefix.size(), prefix) == 0 ? tree.erase(it) : std::next(it);
    }
    return tree;
  }

  // Undo until nothing is left to take back; every one must go through.
  void UndoEverything() {
    for (int i = 0; i < 10; ++i) {
      const UndoResult undone = RunUndo(*os_, LocationPath(), folders_, false);
      if (undone.status == UndoStatus::kNothingToUndo) return;
      ASSERT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    }
    FAIL() << "undo never ran out of installs";
  }

  void StartAgain() {
    for (const char* top : {"src", "orvane", "dzh", "安装记录"}) folder_.Remove(top);
    MakeInstallFolders();
  }

  const std::string series_ = std::string(testing::kSelfData) + "sh600000/";
};

// A junk series (a file named after a stock), made by one install or grown
// by a second, and an Orvane user folder: removed whole, journaled, listed
// in the history; the installs can be taken back afterwards, and what they
// wrote elsewhere goes as it should.
TEST_F(RemoveSeriesTest, RemovesWhatInstallsMadeAndUndoAfterwardsHarmsNothing) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> evenings;  // source files "name|line|line", one install each
    std::string given;   // as the user names it
    std::string folder;  // below the test folder
    size_t files;
  };
  const Case cases[] = {
      {"a series of one install", {{"sh600000.txt|sh600000 2017-08-07 1.25|sz000001 2017-08-07 2"}},
       "sh600000", series_, 2},
      {"a series two installs wrote",
       {{"sh600000.txt|sh600000 2017-08-07 1.25"}, {"sh600000.txt|sh600000 2017-08-08 1.5"}},
       "sh600000", series_, 1},
      {"an Orvane user folder, named by its path", {{"7x.txt|1 600000 20170807 1.25"}},
       "orvane/t0002/signals/signals_user_7", "orvane/t0002/signals/signals_user_7/", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAgain();
    for (size_t night = 0; night < c.evenings.size(); ++night) {
      // Beside the junk, a good file of the same evening.
      Source("资金流向.txt", {"sh600000 2017-08-0" + std::to_string(night + 1) + " 3"});
      for (const std::string& file : c.evenings[night]) {
        std::vector<std::string> parts;
        size_t at = 0;
        for (size_t bar; (bar = file.find('|', at)) != std::string::npos; at = bar + 1) {
          parts.push_back(file.substr(at, bar - at));
        }
        parts.push_back(file.substr(at));
        Source(parts[0], {parts.begin() + 1, parts.end()});
      }
      for (const CommandResult& result : Install(InstallCommand::kAll)) {
        ASSERT_NE(result.outcome, CommandOutcome::kFailed) << Utf8(result.error.message);
      }
    }
    const Tree installed = Files();
    ASSERT_EQ(installed.count(c.folder), 1u);
    const std::u16string given =
        c.given.find('/') == std::string::npos ? Utf8ToUtf16(c.given) : folder_.Path(c.given);

    const RemoveSeriesResult preview = Remove(given, true);
    ASSERT_EQ(preview.status, RemoveSeriesStatus::kRemoved) << Utf8(preview.message);
    EXPECT_EQ(preview.look.files.size(), c.files);
    EXPECT_EQ(Files(), installed);

    const RemoveSeriesResult removed = Remove(given);
    ASSERT_EQ(removed.status, RemoveSeriesStatus::kRemoved) << Utf8(removed.message);
    EXPECT_TRUE(Contains(removed.message, "已删除")) << Utf8(removed.message);
    const Tree after = Without(installed, c.folder);
    EXPECT_EQ(Files(), after);

    // Journaled: each file with its length and digest, then the folder.
    const std::vector<JournalEntry> entries = ReadJournal(*os_, JournalFolderFor(LocationPath()));
    const JournalEntry& entry = entries.back();
    EXPECT_TRUE(entry.is_removal());
    EXPECT_TRUE(entry.finished);
    EXPECT_FALSE(entry.damaged);
    ASSERT_EQ(entry.removed_files.size(), c.files);
    for (const RemovedRecordFile& file : entry.removed_files) {
      std::string relative = Utf8(file.path).substr(Utf8(folder_.Path("")).size());
      for (char& ch : relative) ch = ch == '\\' ? '/' : ch;
      ASSERT_EQ(installed.count(relative), 1u) << relative;
      EXPECT_EQ(file.length, installed.at(relative).size());
      EXPECT_EQ(Utf8(file.sha256), Sha256Hex(installed.at(relative)));
    }
    ASSERT_EQ(entry.removed_folders.size(), 1u);

    // The history lists the removal, and each install it concerns names it.
    const std::vector<HistoryItem> history = ReadInstallHistory(*os_, LocationPath());
    EXPECT_EQ(Utf8(history.front().button), "删除系列");
    EXPECT_TRUE(Contains(HistoryItemFields(history.front()).back(), "个记录文件"));
    for (const HistoryItem& item : history) {
      if (item.entry.is_removal()) continue;
      ASSERT_EQ(item.removed_series.size(), 1u);
      EXPECT_TRUE(Contains(InstallDetailsText(item), "后来删除的系列"));
    }

    // Gone for good: nothing more to remove, and undo takes back the rest.
    EXPECT_EQ(Remove(given).status, RemoveSeriesStatus::kRefused);
    UndoEverything();
    for (const auto& [path, bytes] : Files()) {
      if (path.back() == '/') continue;
      EXPECT_EQ(path.compare(0, 4, "src/"), 0) << path;
      EXPECT_EQ(bytes, after.count(path) != 0 ? after.at(path) : "(not there)") << path;
    }
  }
}

// Anything the journal cannot prove Velmora's refuses the removal, changes
// nothing, and says which file and what differs.
TEST_F(RemoveSeriesTest, RefusesWhatVelmoraDidNotWriteChangingNothing) {
  struct Case {
    const char* name;
    void (*change)(const testing::TestFolder& folder, const std::string& series);
    std::string given;  // empty: the series; "@x": the test folder's path x
    std::string said;
  };
  const Case cases[] = {
      {"a foreign file", [](const auto& f, const std::string& s) { f.WriteFile(s + "说明.txt", "x"); },
       "", "说明.txt：不是记录文件"},
      {"a record file no install wrote",
       [](const auto& f, const std::string& s) { f.WriteFile(s + "sz000002.dat", testing::Records({{1, 1}})); },
       "", "sz000002.dat：安装记录里没有"},
      {"a foreign record appended",
       [](const auto& f, const std::string& s) { f.AppendToFile(s + "sh600000.dat", testing::Records({{1, 1}})); },
       "", "有 8 字节不是安装写入的"},
      {"a record changed",
       [](const auto& f, const std::string& s) {
         std::string bytes = f.ReadFile(s + "sh600000.dat");
         bytes[12] = static_cast<char>(bytes[12] ^ 1);
         f.WriteFile(s + "sh600000.dat", bytes);
       },
       "", "第 2 条记录（第 8 字节起）与安装记录不同"},
      {"a file cut short",
       [](const auto& f, const std::string& s) {
         f.WriteFile(s + "sh600000.dat", f.ReadFile(s + "sh600000.dat").substr(0, 8));
       },
       "", "sh600000.dat："},
      {"a subfolder", [](const auto& f, const std::string& s) { f.MakeFolder(s + "旧"); }, "", "旧：是子文件夹"},
      {"a folder Velmora did not make",
       [](const auto& f, const std::string&) {
         f.WriteFile(std::string(testing::kSelfData) + "手工/sh600000.dat", testing::Records({{1, 1}}));
       },
       "手工", "不是 Velmora 安装时新建的文件夹"},
      {"a path outside the record folders", [](const auto&, const std::string&) {}, "@src",
       "不在大智慧的 userdata\\selfdata 或 Orvane 的 t0002\\signals 里"},
      {"a path that climbs out", [](const auto&, const std::string&) {},
       "@dzh/userdata/selfdata/sh600000/..", "不在大智慧"},
      {"a folder that is not there", [](const auto&, const std::string&) {}, "sh688888", "文件夹不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAgain();
    Source("sh600000.txt", {"sh600000 2017-08-07 1.25", "sh600000 2017-08-08 1.5", "sz000001 2017-08-07 2"});
    ASSERT_NE(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kFailed);
    c.change(folder_, series_);
    const Tree before = folder_.Snapshot();
    const std::u16string given = c.given.empty()      ? u"sh600000"
                                 : c.given[0] == '@' ? folder_.Path(c.given.substr(1))
                                                     : Utf8ToUtf16(c.given);
    const RemoveSeriesResult refused = Remove(given);
    EXPECT_EQ(refused.status, RemoveSeriesStatus::kRefused);
    EXPECT_TRUE(Contains(refused.message, "什么也没有改动")) << Utf8(refused.message);
    EXPECT_TRUE(Contains(refused.message, c.said)) << Utf8(refused.message);
    EXPECT_EQ(folder_.Snapshot(), before);
  }
}

// A series whose install was taken back and whose folder someone made
// again by hand is no longer Velmora's.
TEST_F(RemoveSeriesTest, RefusesAFolderWhoseInstallWasTakenBack) {
  Source("sh600000.txt", {"sh600000 2017-08-07 1.25"});
  ASSERT_NE(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kFailed);
  const std::string record = folder_.ReadFile(series_ + "sh600000.dat");
  ASSERT_EQ(RunUndo(*os_, LocationPath(), folders_, false).status, UndoStatus::kUndone);
  folder_.WriteFile(series_ + "sh600000.dat", record);
  const RemoveSeriesResult refused = Remove(u"sh600000");
  EXPECT_EQ(refused.status, RemoveSeriesStatus::kRefused);
  EXPECT_TRUE(Contains(refused.message, "不是 Velmora 安装时新建的文件夹")) << Utf8(refused.message);
  EXPECT_TRUE(folder_.Exists(series_ + "sh600000.dat"));
}

// A link in the folder, or the folder itself a link, is not followed.
TEST_F(RemoveSeriesTest, RefusesALinkInsideTheFolderOrTheFolderALink) {
  Source("sh600000.txt", {"sh600000 2017-08-07 1.25"});
  ASSERT_NE(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kFailed);
  folder_.WriteFile("elsewhere/sz000001.dat", testing::Records({{1, 1}}));
  std::error_code linked;
  std::filesystem::create_symlink(std::filesystem::path(folder_.Path("elsewhere/sz000001.dat")),
                                  std::filesystem::path(folder_.Path(series_ + "sz000001.dat")), linked);
  if (linked) GTEST_SKIP() << "this system lets this user make no link: " << linked.message();
  const Tree before = folder_.Snapshot();
  RemoveSeriesResult refused = Remove(u"sh600000");
  EXPECT_EQ(refused.status, RemoveSeriesStatus::kRefused);
  EXPECT_TRUE(Contains(refused.message, "sz000001.dat：是链接")) << Utf8(refused.message);
  EXPECT_EQ(folder_.Snapshot(), before);

  folder_.Remove(series_ + "sz000001.dat");
  const std::filesystem::path series(folder_.Path(series_.substr(0, series_.size() - 1)));
  std::filesystem::rename(series, std::filesystem::path(folder_.Path("elsewhere/series")));
  std::filesystem::create_directory_symlink(std::filesystem::path(folder_.Path("elsewhere/series")),
                                            series, linked);
  ASSERT_FALSE(linked) << linked.message();
  refused = Remove(u"sh600000");
  EXPECT_EQ(refused.status, RemoveSeriesStatus::kRefused);
  EXPECT_TRUE(Contains(refused.message, "sh600000：是链接")) << Utf8(refused.message);
  EXPECT_TRUE(folder_.Exists("elsewhere/series/sh600000.dat"));
}

// An install that made only the junk series has nothing left to take back
// once it is removed: undo passes over it to the install before.
TEST_F(RemoveSeriesTest, UndoPassesOverAnInstallWhoseEveryChangeWasRemoved) {
  Source("资金流向.txt", {"sh600000 2017-08-07 3"});
  ASSERT_NE(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kFailed);
  folder_.Remove("src/资金流向.txt");
  Source("sh600000.txt", {"sh600000 2017-08-07 1.25"});
  ASSERT_NE(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kFailed);
  ASSERT_EQ(Remove(u"sh600000").status, RemoveSeriesStatus::kRemoved);
  const UndoResult undone = RunUndo(*os_, LocationPath(), folders_, false);
  EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
  EXPECT_EQ(undone.entry_number, 1);
  EXPECT_FALSE(folder_.Exists(std::string(testing::kSelfData) + "资金流向/sh600000.dat"));
}

// A value `correct` overwrote in place is still Velmora's, as long as it
// holds the corrected value; changed again by another program, it is not.
TEST_F(RemoveSeriesTest, ProvesValuesACorrectionOverwroteAndRefusesThemChangedAgain) {
  for (const bool changed_again : {false, true}) {
    SCOPED_TRACE(changed_again ? "changed again" : "as corrected");
    StartAgain();
    Source("sh600000.txt", {"sh600000 2017-08-07 1.25", "sh600000 2017-08-08 1.5"});
    ASSERT_NE(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kFailed);
    Source("sh600000.txt", {"sh600000 2017-08-07 1.25", "sh600000 2017-08-08 9.5"});
    ASSERT_NE(Install(InstallCommand::kDzh, DayConflict::kOverwriteDifferent)[0].outcome,
              CommandOutcome::kFailed);
    const std::string file = series_ + "sh600000.dat";
    ASSERT_EQ(folder_.ReadFile(file), testing::Records({{1502064000, 1.25f}, {1502150400, 9.5f}}));
    if (changed_again) {
      std::string bytes = folder_.ReadFile(file);
      bytes[15] = static_cast<char>(bytes[15] ^ 0x40);
      folder_.WriteFile(file, bytes);
    }
    const RemoveSeriesResult result = Remove(u"sh600000");
    if (!changed_again) {
      EXPECT_EQ(result.status, RemoveSeriesStatus::kRemoved) << Utf8(result.message);
      EXPECT_FALSE(folder_.Exists(series_));
      continue;
    }
    EXPECT_EQ(result.status, RemoveSeriesStatus::kRefused);
    EXPECT_TRUE(Contains(result.message, "安装改正过的数值又被改动了")) << Utf8(result.message);
    EXPECT_TRUE(folder_.Exists(file));
  }
}

// A removal stopped on its way (a file the charting program holds, a file
// changed after the look) leaves the rest as it was, says so, and run again
// completes; nothing but the series goes.
TEST_F(RemoveSeriesTest, AStoppedRemovalLeavesTheRestAndRunAgainCompletes) {
  struct Case {
    const char* name;
    bool change_second;  // else the second file cannot be removed
    std::string said;
  };
  const Case cases[] = {
      {"a file that cannot be removed", false, "没有删除："},
      {"a file changed after the look", true, "检查之后又被改动，没有删除"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAgain();
    Source("sh600000.txt", {"sh600000 2017-08-07 1.25", "sz000001 2017-08-07 2"});
    ASSERT_NE(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kFailed);
    const Tree installed = Files();
    testing::FaultyOs faulty(*os_);
    std::u16string changed;
    if (c.change_second) {
      faulty.RunBefore(testing::OsCall::kRemove, [&](const std::u16string& path) {
        const std::string other = EndsWith(Utf8(path), "sh600000.dat") ? "sz000001.dat" : "sh600000.dat";
        folder_.AppendToFile(series_ + other, testing::Records({{1, 1}}));
        changed = Utf8ToUtf16(other);
        return true;
      });
    } else {
      testing::Fault fault;
      fault.call = testing::OsCall::kRemove;
      fault.nth = 2;
      faulty.AddFault(fault);
    }
    RemoveSeriesRequest request;
    request.location_path = LocationPath();
    request.folders = folders_;
    request.folder = u"sh600000";
    const RemoveSeriesResult stopped = RunLockedRemoveSeries(request, faulty);
    EXPECT_EQ(stopped.status, RemoveSeriesStatus::kFailed);
    EXPECT_TRUE(Contains(stopped.message, "只删除了 sh600000 的 1 个记录文件（共 2 个）")) << Utf8(stopped.message);
    EXPECT_TRUE(Contains(stopped.message, c.said)) << Utf8(stopped.message);
    EXPECT_TRUE(Contains(stopped.message, "再删除一次")) << Utf8(stopped.message);
    EXPECT_TRUE(folder_.Exists(series_));
    const std::vector<JournalEntry> entries = ReadJournal(*os_, JournalFolderFor(LocationPath()));
    EXPECT_TRUE(entries.back().is_removal());
    EXPECT_FALSE(entries.back().finished);

    if (c.change_second) {
      // Another program's record is in it now: refused, and it stays.
      EXPECT_EQ(Remove(u"sh600000").status, RemoveSeriesStatus::kRefused);
      EXPECT_TRUE(folder_.Exists(series_ + Utf8(changed)));
      continue;
    }
    const RemoveSeriesResult completed = Remove(u"sh600000");
    ASSERT_EQ(completed.status, RemoveSeriesStatus::kRemoved) << Utf8(completed.message);
    EXPECT_EQ(Files(), Without(installed, series_));
    UndoEverything();
    EXPECT_FALSE(folder_.Exists(testing::kSelfData));
  }
}

// The list offers every record folder the installs made, each with why it
// can or cannot go.
TEST_F(RemoveSeriesTest, ListsTheFoldersInstallsMadeWithWhetherEachCanGo) {
  Source("sh600000.txt", {"sh600000 2017-08-07 1.25"});
  Source("主力.txt.txt", {"sh600000 2017-08-07 1.25"});
  ASSERT_NE(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kFailed);
  folder_.WriteFile(std::string(testing::kSelfData) + "主力.txt/说明.txt", "x");
  folder_.WriteFile(std::string(testing::kSelfData) + "手工/sh600000.dat", testing::Records({{1, 1}}));
  const std::vector<SeriesLook> looks = ListMadeSeries(*os_, LocationPath(), folders_);
  ASSERT_EQ(looks.size(), 2u);
  for (const SeriesLook& look : looks) {
    SCOPED_TRACE(Utf8(look.name));
    const bool junk_name = look.name == u"主力.txt";
    ASSERT_TRUE(junk_name || look.name == u"sh600000");
    EXPECT_EQ(Utf8(SeriesListLine(look)),
              junk_name ? "大智慧  主力.txt  不能删除"
                        : "大智慧  sh600000  可以删除（1 个记录文件，共 1 条记录）");
    EXPECT_TRUE(Contains(SeriesLookText(look), junk_name ? "说明.txt：不是记录文件" : "第 1 次安装"));
  }
}

}  // namespace
}  // namespace velmora
