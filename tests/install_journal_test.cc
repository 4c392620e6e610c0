// The install journal, the summary of an install and undo, on a real disk:
// what an install tells before it changes anything lets undo give back the
// tree as it was, byte for byte, also after a failure or a crash midway.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "install/install_run.h"
#include "journal/journal_reader.h"
#include "records/summary_texts.h"
#include "tests/support/faulty_os.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_data.h"
#include "tests/support/tree_checks.h"
#include "undo/undo.h"

namespace velmora {
namespace {

using testing::Lines;
using testing::Records;
using testing::Tree;
using testing::Utf8;
using testing::kUser5;


class InstallJournalTest : public testing::JournaledInstallFixture {
 protected:
  UndoResult Undo(bool dry_run = false) {
    return RunUndo(*os_, LocationPath(), folders_, dry_run);
  }

  void SourcesForBothPrograms() {
    Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 2.5",
                        "0 000001 20170807 -3"});
    Source("资金流向.txt", {"sh600000\t2017-08-07\t7", "sz000001\t2017-08-08\t8"});
  }
};

std::string Describe(const std::vector<CommandResult>& results) {
  std::string text;
  for (const auto& result : results) text += Utf8(result.error.message) + "; ";
  return text;
}

TEST_F(InstallJournalTest, InstallThenUndoGivesBackTheTreeByteForByte) {
  struct Case {
    const char* name;
    InstallCommand command;
    size_t outcomes;
  };
  const Case cases[] = {{"orvane", InstallCommand::kOrvane, 1},
                        {"dzh", InstallCommand::kDzh, 1},
                        {"all", InstallCommand::kAll, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourcesForBothPrograms();
    // An existing record file the install appends to, beside new ones.
    folder_.MakeFolder(kUser5);
    folder_.WriteFile(std::string(kUser5) + "1_600000.dat", Records({{20170101u, 9.0f}}));
    const Tree before = Files();

    const std::vector<CommandResult> results = Install(c.command);
    ASSERT_EQ(results.size(), c.outcomes);
    for (const auto& result : results) {
      ASSERT_EQ(result.outcome, CommandOutcome::kInstalled) << Describe(results);
      EXPECT_GT(result.summary.total.records_added, 0u);
    }
    ASSERT_NE(Files(), before);

    const UndoResult undone = Undo();
    EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Undo().status, UndoStatus::kNothingToUndo);
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

TEST_F(InstallJournalTest, TwoInstallsThenTwoUndosWalkBackInOrder) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  const Tree empty = Files();
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const Tree first = Files();
  Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 2.5"});
  Source("6new.txt", {"0 000001 20170808 4"});
  const Tree second_sources = Files();
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);

  const UndoResult one = Undo();
  ASSERT_EQ(one.status, UndoStatus::kUndone) << Utf8(one.message);
  EXPECT_EQ(one.entry_number, 2);
  // The text copies go: the next Orvane install writes them again.
  Tree expected = second_sources;
  expected.erase("src/DZH_5abc.txt");
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(folder_.ReadFile(std::string(kUser5) + "1_600000.dat"), first.at(std::string(kUser5) + "1_600000.dat"));

  const UndoResult two = Undo();
  ASSERT_EQ(two.status, UndoStatus::kUndone) << Utf8(two.message);
  EXPECT_EQ(two.entry_number, 1);
  Tree sources_only = empty;
  sources_only["src/5abc.txt"] = second_sources.at("src/5abc.txt");
  sources_only["src/6new.txt"] = second_sources.at("src/6new.txt");
  EXPECT_EQ(Files(), sources_only);
  EXPECT_EQ(Undo().status, UndoStatus::kNothingToUndo);

  const std::vector<std::u16string> history = HistoryLines(*os_, LocationPath());
  ASSERT_EQ(history.size(), 4u);
  EXPECT_NE(Utf8(history[0]).find("撤销第 1 次安装"), std::string::npos) << Utf8(history[0]);
  EXPECT_NE(Utf8(history[2]).find("已撤销"), std::string::npos) << Utf8(history[2]);
  EXPECT_NE(Utf8(history[2]).find("5abc.txt、6new.txt"), std::string::npos) << Utf8(history[2]);
  EXPECT_NE(Utf8(history[3]).find("新增 1 条记录"), std::string::npos) << Utf8(history[3]);
}

TEST_F(InstallJournalTest, UndoRefusesAndChangesNothingWhenAFileChangedSince) {
  struct Case {
    const char* name;
    std::function<void(testing::TestFolder&, const std::string&)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"another install appended",
       [](testing::TestFolder& folder, const std::string& path) {
         folder.WriteFile(path, folder.ReadFile(path) + Records({{20170901u, 1.0f}}));
       },
       "现在长度为 24 字节"},
      {"a value was rewritten",
       [](testing::TestFolder& folder, const std::string& path) {
         std::string bytes = folder.ReadFile(path);
         bytes[bytes.size() - 1] ^= 0x01;
         folder.WriteFile(path, bytes);
       },
       "安装追加的记录已被改动"},
      {"the file was deleted",
       [](testing::TestFolder& folder, const std::string& path) { folder.Remove(path); },
       "文件已不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = std::string(kUser5) + "1_600000.dat";
    folder_.MakeFolder(kUser5);
    folder_.WriteFile(record, Records({{20170101u, 9.0f}}));
    Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170807 2"});
    ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
    c.change(folder_, record);
    const Tree changed = Files();

    for (const bool dry_run : {true, false}) {
      const UndoResult refused = Undo(dry_run);
      EXPECT_EQ(refused.status, UndoStatus::kRefused);
      const std::string message = Utf8(refused.message);
      EXPECT_NE(message.find("没有改动任何文件"), std::string::npos) << message;
      EXPECT_NE(message.find("1_600000.dat：" + std::string(c.reason)), std::string::npos)
          << message;
      EXPECT_EQ(message.find("0_000001.dat"), std::string::npos) << message;
      EXPECT_EQ(Files(), changed);
    }
    folder_.Remove("orvane");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

TEST_F(InstallJournalTest, DryRunSaysWhatUndoWouldDoAndChangesNothing) {
  Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 2.5"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const Tree installed = Files();
  const UndoResult dry = Undo(true);
  EXPECT_EQ(dry.status, UndoStatus::kUndone);
  const std::string message = Utf8(dry.message);
  EXPECT_NE(message.find("从 1 个记录文件收回 2 条记录，删除 1 个文本副本"), std::string::npos)
      << message;
  EXPECT_NE(message.find("试运行"), std::string::npos) << message;
  EXPECT_EQ(Files(), installed);
  const UndoPreview preview = PreviewUndo(*os_, LocationPath());
  ASSERT_TRUE(preview.found);
  EXPECT_EQ(preview.records, 2u);
  EXPECT_EQ(preview.record_files, 1u);
  EXPECT_EQ(preview.entry.command, u"orvane");
  EXPECT_EQ(Undo().status, UndoStatus::kUndone);
}

TEST_F(InstallJournalTest, AnInstallThatCannotBeJournaledDoesNotStart) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  folder_.WriteFile("安装记录", "a file where the journal folder should be");
  const Tree before = folder_.Snapshot();
  const std::vector<CommandResult> results = Install(InstallCommand::kAll);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, CommandOutcome::kFailed);
  const std::string message = Utf8(results[0].error.message);
  EXPECT_NE(message.find("无法写入安装记录"), std::string::npos) << message;
  EXPECT_NE(message.find("安装没有开始"), std::string::npos) << message;
  EXPECT_EQ(folder_.Snapshot(), before);
}

TEST_F(InstallJournalTest, UndoTakesBackAnInstallThatFailedMidway) {
  folder_.MakeFolder(kUser5);
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat", Records({{20170101u, 9.0f}}));
  // The failing line's record file is not made at all.
  Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170807 2", "1 600001 20170808 x"});
  const Tree before = Files();
  const std::vector<CommandResult> results = Install(InstallCommand::kAll);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].outcome, CommandOutcome::kFailed);
  EXPECT_EQ(results[0].line_number, 3);
  EXPECT_EQ(results[0].summary.total.records_added, 2u);  // the lines before the failure
  EXPECT_FALSE(folder_.Exists(std::string(kUser5) + "1_600001.dat"));

  const UndoResult undone = Undo();
  EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
  EXPECT_EQ(Files(), before);
  const std::vector<std::u16string> history = HistoryLines(*os_, LocationPath());
  EXPECT_NE(Utf8(history[1]).find("失败"), std::string::npos) << Utf8(history[1]);
}

// A crash after any call of the install leaves a journal from which undo
// gives back the tree as it was. (An empty record file created in a folder
// that was there before, by a line read after the last journal write, is
// not known to the journal and stays; so the folder that exists here gets
// appended to, not created in.)
TEST_F(InstallJournalTest, UndoAfterACrashAtAnyPointGivesBackTheTree) {
  Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 2.5"});
  Source("6xyz.txt", {"0 000001 20170807 -3"});  // into a folder made by the install
  Source("资金流向.txt", {"sh600000\t2017-08-07\t7", "sz000001\t2017-08-08\t8"});
  folder_.MakeFolder(kUser5);
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat", Records({{20170101u, 9.0f}}));
  const Tree before = Files();
  int calls = 0;
  {
    testing::FaultyOs counting(*os_);
    Install(InstallCommand::kAll, counting);
    calls = counting.total_calls();
    ASSERT_EQ(Undo().status, UndoStatus::kUndone);
    ASSERT_EQ(Files(), before);
  }
  // Every other call, so that the run stays short under Wine; the calls
  // alternate between kinds, so each kind is met.
  for (int n = 1; n < calls; n += 2) {
    SCOPED_TRACE(n);
    {
      testing::FaultyOs crashing(*os_);
      crashing.CrashAfter(n);
      Install(InstallCommand::kAll, crashing);
    }
    const UndoResult undone = Undo();
    EXPECT_NE(undone.status, UndoStatus::kRefused) << Utf8(undone.message);
    EXPECT_NE(undone.status, UndoStatus::kFailed) << Utf8(undone.message);
    EXPECT_EQ(Files(), before);
    if (HasFailure()) return;
  }
}

// An undo that crashes midway is completed by the next undo.
TEST_F(InstallJournalTest, UndoKilledMidwayIsCompletedByRunningItAgain) {
  SourcesForBothPrograms();
  const Tree before = Files();
  ASSERT_EQ(Install(InstallCommand::kAll).size(), 2u);
  int calls = 0;
  {
    testing::FaultyOs counting(*os_);
    ASSERT_EQ(RunUndo(counting, LocationPath(), folders_, true).status, UndoStatus::kUndone);
  }
  const Tree installed = folder_.Snapshot();
  {
    testing::FaultyOs counting(*os_);
    // Counted on a copy of the state: undo it, then put the install back.
    ASSERT_EQ(RunUndo(counting, LocationPath(), folders_, false).status, UndoStatus::kUndone);
    calls = counting.total_calls();
  }
  for (int n = 1; n < calls; n += 3) {
    SCOPED_TRACE(n);
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    folder_.Remove("安装记录");
    MakeInstallFolders();
    for (const auto& [path, bytes] : installed) {
      if (testing::EndsWith(path, "/")) {
        folder_.MakeFolder(path);
      } else {
        folder_.WriteFile(path, bytes);
      }
    }
    {
      testing::FaultyOs crashing(*os_);
      crashing.CrashAfter(n);
      RunUndo(crashing, LocationPath(), folders_, false);
    }
    // Crashed after its last line, the undo was complete: nothing is left to do.
    const UndoResult again = Undo();
    EXPECT_TRUE(again.status == UndoStatus::kUndone || again.status == UndoStatus::kNothingToUndo)
        << Utf8(again.message);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Undo().status, UndoStatus::kNothingToUndo);
    if (HasFailure()) return;
  }
}

TEST_F(InstallJournalTest, SummaryCountsWhatWentInAndWhatWasSkipped) {
  folder_.MakeFolder(kUser5);
  folder_.WriteFile(std::string(kUser5) + "1_600000.dat",
                    Records({{20170801u, 1.0f}, {20170802u, 2.0f}}));
  // Days out of order, in the file and in the lines, count the same.
  const std::string unordered = Records({{20170805u, 5.0f}, {20170801u, 1.0f}});
  folder_.WriteFile(std::string(kUser5) + "1_600002.dat", unordered);
  Source("5abc.txt", {
                         "1 600000 20170801 1",     // present, same value
                         "1 600000 20170802 2.5",   // present, another value
                         "1 600000 20170803 3",     // new
                         "1 600000 20170803 4",     // a day twice in the source
                         "1 600000 20170804 ",      // empty: installed as 0
                         "short",                   // the line gate skips it
                         "1 600001 20170801 5",     // new, in a new file
                         "",
                         "1 600002 20170803 3",     // new
                         "1 600002 20170801 1",     // an earlier day: present, same value
                         "1 600002 20170803 4",     // twice, after a day out of order
                         "1 600002 20170805 6",     // present, another value
                     });
  Source("5more.txt", {"1 600001 20170801 6"});  // present from the file before
  const std::vector<CommandResult> results = Install(InstallCommand::kOrvane);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].outcome, CommandOutcome::kInstalled) << Describe(results);
  const InstallSummary& summary = results[0].summary;
  ASSERT_EQ(summary.files.size(), 2u);
  struct Expected {
    const char* what;
    uint64_t actual;
    uint64_t expected;
  };
  const InstallCounts& first = summary.files[0].counts;
  const InstallCounts& total = summary.total;
  const Expected expected[] = {
      {"added", first.records_added, 4},      {"files", first.files_added_to, 3},
      {"present", first.days_present, 4},     {"different", first.days_different, 2},
      {"repeated", first.days_repeated, 2},   {"repeated different", first.days_repeated_different, 2},
      {"empty", first.empty_as_zero, 1},      {"gated", first.lines_gated, 2},
      {"total added", total.records_added, 4}, {"total present", total.days_present, 5},
      {"total different", total.days_different, 3}, {"corrected", total.values_corrected, 0},
      {"total repeated", total.days_repeated, 2},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.what);
    EXPECT_EQ(e.actual, e.expected);
  }
  EXPECT_EQ(SummaryText(kOrvaneImportLabel, total),
            u"Orvane：新增 4 条记录（3 个文件）；已有日期跳过 5 条，其中 3 条数值不同；"
            u"同一源文件里重复的日期跳过 2 条，其中 2 条数值不同；"
            u"空值按 0 安装 1 条；跳过 2 行（不足8个字符或第3个字符不是数字）");
  EXPECT_EQ(SummaryText(kOrvaneImportLabel, InstallCounts{}),
            u"Orvane：没有新增记录，没有可安装的行");

  // The journal lists the skipped days with another value.
  const std::vector<JournalEntry> entries = ReadJournal(*os_, folder_.Path("安装记录") + u"\\");
  ASSERT_EQ(entries.size(), 1u);
  const std::string journal = folder_.ReadFile("安装记录/" + Utf8(entries[0].path.substr(entries[0].path.find_last_of(u"\\/") + 1)));
  EXPECT_NE(journal.find("数值不同\t2017-08-02\t2\t2.5\t"), std::string::npos) << journal;
  EXPECT_NE(journal.find("数值不同\t2017-08-03\t3\t4\t"), std::string::npos) << journal;
  EXPECT_NE(journal.find("数值不同\t2017-08-01\t5\t6\t"), std::string::npos) << journal;
  EXPECT_NE(journal.find("数值不同\t2017-08-05\t5\t6\t"), std::string::npos) << journal;
  // Only the day it lacked went into the file out of order.
  EXPECT_EQ(folder_.ReadFile(std::string(kUser5) + "1_600002.dat"),
            unordered + Records({{20170803u, 3.0f}}));

  // Nothing new the second time, said plainly.
  const std::vector<CommandResult> again = Install(InstallCommand::kOrvane);
  EXPECT_EQ(again[0].summary.total.records_added, 0u);
  EXPECT_EQ(SummaryText(kOrvaneImportLabel, again[0].summary.total)
                .rfind(u"Orvane：没有新增记录，所有日期都已有数据；已有日期跳过 9 条", 0),
            0u);
}

// The entry's time is the local time of the install, told twice: in its
// "YYYY-MM-DD HH:MM:SS" field and packed into its file name; read back
// through the C library's own mktime, it lies between the moments before
// and after the install.
TEST_F(InstallJournalTest, EntryTellsTheLocalTimeOfTheInstallInItsFieldAndName) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(Install(InstallCommand::kAll)[0].outcome, CommandOutcome::kInstalled);
  const std::time_t after = std::time(nullptr);
  const std::vector<JournalEntry> entries = ReadJournal(*os_, folder_.Path("安装记录") + u"\\");
  ASSERT_EQ(entries.size(), 1u);
  const std::string time = Utf8(entries[0].time);
  std::tm fields{};
  char rest = 0;
  ASSERT_EQ(std::sscanf(time.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &fields.tm_year, &fields.tm_mon,
                        &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &rest),
            6)
      << time;
  ASSERT_EQ(time.size(), 19u) << time;
  std::string packed;
  for (const char c : time) {
    if (c != '-' && c != ':' && c != ' ') packed.push_back(c);
  }
  packed.insert(8, 1, '-');
  const std::u16string path = entries[0].path;
  const std::string name = Utf8(path.substr(path.find_last_of(u"\\/") + 1));
  EXPECT_EQ(name, "000001-" + packed + "-all.txt");
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  fields.tm_isdst = -1;
  const std::time_t told = std::mktime(&fields);
  EXPECT_GE(told, before - 1) << time;
  EXPECT_LE(told, after + 1) << time;
}

// Before any record reaches a record file, the journal has told it and is
// flushed: each record append finds every journal write before it flushed
// but the one mark that says this file's append begins (written right
// before it, which a killed process cannot take back), so that an install
// that dies at any later call leaves an entry undo reads.
TEST_F(InstallJournalTest, JournalIsFlushedBeforeEachRecordAppend) {
  for (const InstallCommand command :
       {InstallCommand::kOrvane, InstallCommand::kDzh, InstallCommand::kAll}) {
    InstallRequest request;
    request.command = command;
    SCOPED_TRACE(Utf8(CommandWord(request)));
    SourcesForBothPrograms();
    Source("5more.txt", {"1 600001 20170807 4"});
    testing::FaultyOs logging(*os_);
    ASSERT_GE(Install(command, logging).size(), 1u);
    const std::u16string journal_folder = JournalFolderFor(LocationPath());
    bool journal_written = false;
    int unflushed = 0;  // journal writes since its last flush or the last append
    int appends = 0;
    for (const testing::LoggedCall& call : logging.call_log()) {
      const bool in_journal = call.path.rfind(journal_folder, 0) == 0;
      if (in_journal && call.call == testing::OsCall::kWrite) {
        journal_written = true;
        ++unflushed;
      }
      if (in_journal && call.call == testing::OsCall::kFlush) unflushed = 0;
      if (call.record_file && call.call == testing::OsCall::kWrite) {
        ++appends;
        EXPECT_TRUE(journal_written) << "appended before the journal was begun: " << Utf8(call.path);
        EXPECT_LE(unflushed, 1) << "appended before the journal's flush: " << Utf8(call.path);
        unflushed = 0;
      }
    }
    EXPECT_GT(appends, 0) << "nothing was appended";
    // The next command starts on the tree as it was.
    for (const char* made : {"orvane", "dzh", "src", "安装记录"}) folder_.Remove(made);
    MakeInstallFolders();
  }
}

TEST_F(InstallJournalTest, CorrectOverwritesDifferentValuesAndUndoPutsThemBack) {
  const std::string record = std::string(kUser5) + "1_600000.dat";
  folder_.MakeFolder(kUser5);
  const std::string old_bytes = Records({{20170801u, 1.0f}, {20170802u, 999.0f}});
  folder_.WriteFile(record, old_bytes);
  Source("5abc.txt", {"1 600000 20170801 1", "1 600000 20170802 0.99", "1 600000 20170803 3"});
  const Tree before = Files();

  // The dry run tells the same counts and changes nothing, the journal included.
  InstallRequest preview;
  preview.command = InstallCommand::kAll;
  preview.conflict = DayConflict::kOverwriteDifferent;
  preview.folders = folders_;
  preview.conversions = conversions_;
  preview.location_path = LocationPath();
  std::vector<CommandResult> previewed;
  const Tree untouched = folder_.Snapshot();
  PreviewInstall(preview, *os_, [&](const CommandResult& result) { previewed.push_back(result); });
  ASSERT_EQ(previewed.size(), 2u);
  EXPECT_EQ(previewed[0].summary.total.values_corrected, 1u);
  EXPECT_EQ(previewed[0].summary.total.records_added, 1u);
  EXPECT_EQ(previewed[1].summary.total.records_added, 3u) << "the DZH part reads the copy";
  EXPECT_EQ(folder_.Snapshot(), untouched);

  const std::vector<CommandResult> results =
      Install(InstallCommand::kOrvane, DayConflict::kOverwriteDifferent);
  ASSERT_EQ(results[0].outcome, CommandOutcome::kInstalled) << Describe(results);
  EXPECT_EQ(results[0].summary.total.values_corrected, 1u);
  EXPECT_EQ(results[0].summary.total.records_added, 1u);
  EXPECT_EQ(results[0].summary.total.days_present, 1u);
  EXPECT_EQ(folder_.ReadFile(record),
            Records({{20170801u, 1.0f}, {20170802u, 0.99f}, {20170803u, 3.0f}}));
  EXPECT_NE(Utf8(SummaryText(u"Orvane", results[0].summary.total)).find("改正数值 1 条"),
            std::string::npos);
  // Each corrected value is named: in the result, and in the journal under
  // its record file, old → new.
  const NamedDays& named = results[0].summary.named;
  ASSERT_EQ(named.corrected.size(), 1u);
  const std::u16string record_path =
      folders_.OrvaneDir + u"\\t0002\\signals\\signals_user_5\\1_600000.dat";
  EXPECT_EQ(CorrectedValueLine(named.corrected[0], results[0].summary.keys),
            u"改正 " + PathForDisplay(record_path) + u" 2017-08-02：999 → 0.99");
  const std::vector<JournalEntry> entries = ReadJournal(*os_, folder_.Path("安装记录") + u"\\");
  ASSERT_EQ(entries.size(), 1u);
  const std::string journal = folder_.ReadFile(
      "安装记录/" + Utf8(entries[0].path.substr(entries[0].path.find_last_of(u"\\/") + 1)));
  const size_t file_line = journal.find("\n记录目录\tOrvane\tsignals_user_5\n文件\t16+8\t");
  const size_t overwrite_line = journal.find("改写\t8\t2017-08-02\t");
  ASSERT_NE(overwrite_line, std::string::npos) << journal;
  EXPECT_LT(file_line, overwrite_line) << journal;
  EXPECT_NE(journal.find("\t999 → 0.99\n", overwrite_line), std::string::npos) << journal;
  // The day added, read back from the journal.
  ASSERT_EQ(entries[0].days_added.size(), 1u);
  const JournaledDays& days = entries[0].days_added[0];
  EXPECT_EQ(days.label, u"Orvane");
  EXPECT_EQ(days.dates, 1u);
  EXPECT_EQ(days.first, u"2017-08-03");
  EXPECT_EQ(days.last, u"2017-08-03");
  ASSERT_EQ(days.each.size(), 1u);
  EXPECT_EQ(days.each[0].date, u"2017-08-03");
  EXPECT_EQ(days.each[0].records, 1u);

  const UndoResult undone = Undo();
  EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
  EXPECT_NE(Utf8(undone.message).find("改回 1 个数值"), std::string::npos) << Utf8(undone.message);
  EXPECT_EQ(Files(), before);
}

TEST(InstallJournalTextTest, GroupedNumbersAndTheJournalFolder) {
  EXPECT_EQ(GroupedNumber(2500), u"2,500");
  EXPECT_EQ(GroupedNumber(1234567), u"1,234,567");
  EXPECT_EQ(GroupedNumber(999), u"999");
  EXPECT_EQ(GroupedNumber(0), u"0");
  EXPECT_EQ(JournalFolderFor(u"D:\\Velmora\\股软位置.ini"), u"D:\\Velmora\\安装记录\\");
}


// A folder setting whose last character is "%" is journaled as "%25" at
// the very end of its field and must read back as itself: otherwise the
// entry's folders differ from the location file's and undo is refused.
TEST_F(InstallJournalTest, FolderSettingsEndingInPercentReadBackAsWritten) {
  struct Case {
    const char* name;
    const char* orvane;
    const char* dzh;
  };
  const Case cases[] = {
      {"the Orvane folder ends in %", "orvane%", "dzh"},
      {"the DZH folder ends in %", "orvane", "dzh%"},
      {"both end in an escape that is no escape", "orvane%4", "dzh%%"},
  };
  const FolderSettings good = folders_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folders_.OrvaneDir = folder_.Path(c.orvane);
    folders_.DzhDir = folder_.Path(c.dzh);
    folder_.MakeFolder(std::string(c.orvane) + "/t0002");
    folder_.MakeFolder(std::string(c.dzh) + "/userdata");
    const Tree before = Files();
    SourcesForBothPrograms();
    const std::vector<CommandResult> results = Install(InstallCommand::kAll);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_EQ(results[1].outcome, CommandOutcome::kInstalled) << Describe(results);

    const std::vector<JournalEntry> entries = ReadJournal(*os_, JournalFolderFor(LocationPath()));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(Utf8(entries.back().folders.OrvaneDir), Utf8(folders_.OrvaneDir));
    EXPECT_EQ(Utf8(entries.back().folders.DzhDir), Utf8(folders_.DzhDir));
    const UndoResult undone = Undo();
    EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    folder_.Remove("src/5abc.txt");
    folder_.Remove("src/资金流向.txt");
    EXPECT_EQ(Files(), before);
    folder_.Remove(c.orvane);
    folder_.Remove(c.dzh);
    folder_.Remove("安装记录");
  }
  folders_ = good;
}

// An entry changed by hand after the install (a count, a record file's
// length, a line more) no longer fits the digest of its step: it reads as
// damaged, history says so, and the changed fact is not taken from it.
TEST_F(InstallJournalTest, AnEntryEditedByHandReadsAsDamaged) {
  struct Case {
    const char* name;
    std::string from;
    std::string to;
  };
  const Case cases[] = {
      {"a count", "\n新增记录\t2\n", "\n新增记录\t9\n"},
      {"a record file's length", "\n文件\t*0+16\t", "\n文件\t*0+24\t"},
      {"a line more", "\n源文件\t5abc.txt\n", "\n源文件\t5abc.txt\n源文件\t6abc.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 2.5"});
    ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
    const std::u16string folder = JournalFolderFor(LocationPath());
    ASSERT_EQ(ReadJournal(*os_, folder).size(), 1u);
    EXPECT_FALSE(ReadJournal(*os_, folder)[0].damaged);

    // The entry, not the lock file every user's installs share beside it.
    std::string entry_file;
    for (const DirEntry& entry : os_->ListFolder(folder)) {
      const std::string name = Utf8(entry.name);
      if (testing::EndsWith(name, ".txt")) entry_file = "安装记录/" + name;
    }
    ASSERT_FALSE(entry_file.empty());
    std::string text = folder_.ReadFile(entry_file);
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, c.from.size(), c.to);
    folder_.WriteFile(entry_file, text);

    const std::vector<JournalEntry> entries = ReadJournal(*os_, folder);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].damaged);
    EXPECT_NE(entries[0].records_added, 9u);
    EXPECT_LE(entries[0].source_files.size(), 1u);
    for (const JournaledRecordFile& file : entries[0].record_files) EXPECT_NE(file.new_size, 24u);
    const std::vector<std::u16string> history = HistoryLines(*os_, LocationPath());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_NE(Utf8(history[0]).find("记录损坏"), std::string::npos) << Utf8(history[0]);
    folder_.Remove("orvane");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

}  // namespace
}  // namespace velmora
