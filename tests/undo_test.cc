// Undo under damage, hostile entries, other programs and bad luck, on a
// real disk: it acts only on the record files and text copies an install
// wrote, inside the configured folders; it takes back an install that was
// stopped midway; it never cuts away another program's bytes; it takes
// back a chosen install when no later one is in the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "base/unicode.h"
#include "check/explanations.h"
#include "install/install_run.h"
#include "journal/journal_index.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "tests/support/faulty_os.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_data.h"
#include "tests/support/tree_checks.h"
#include "undo/undo.h"

namespace velmora {
namespace {

using testing::FaultyOs;
using testing::Lines;
using testing::Records;
using testing::Tree;
using testing::Utf8;
using testing::kUser5;

constexpr char kRecord[] = "orvane/t0002/signals/signals_user_5/1_600000.dat";

bool Contains(const std::u16string& text, const std::string& part) {
  return Utf8(text).find(part) != std::string::npos;
}

// `count` days of one stock from 2017-01-02 on, one line each.
std::vector<std::string> OrvaneDays(int count, const std::string& value = "1.5") {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    const int day = 20170000 + (1 + i / 28) * 100 + 1 + i % 28;  // valid dates, rising
    lines.push_back("1 600000 " + std::to_string(day) + " " + value);
  }
  return lines;
}

// Recomputes every digest line of a journal entry, as someone who edits the
// journal by hand and knows its form would.
std::string Resealed(const std::string& text) {
  const bool compact = text.find("\n格式\t4\n") != std::string::npos;
  const std::string label = "校验\t";
  std::string out;
  size_t step = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(at, label.size(), label) == 0) {
      const std::string body = out.substr(step);
      out += compact ? journal_format::CompactCheckLine(body) : label + Sha256Hex(body).substr(0, 16) + "\n";
      step = out.size();
    } else {
      out.append(text, at, end - at);
    }
    at = end;
  }
  return out;
}

class UndoTest : public testing::JournaledInstallFixture {
 protected:
  UndoResult Undo(int number = 0, Os* os = nullptr) {
    return RunUndo(os ? *os : *os_, LocationPath(), folders_, false, number);
  }

  // The newest entry of the journal, relative to the test folder.
  std::string LastEntry() const {
    std::string last;
    for (const auto& [path, bytes] : folder_.Snapshot()) {
      if (testing::StartsWith(path, kJournalFolder) && testing::EndsWith(path, ".txt")) last = path;
    }
    return last;
  }

  void ExistingRecordFile() {
    folder_.MakeFolder(kUser5);
    folder_.WriteFile(kRecord, Records({{20161230u, 9.0f}}));
  }
};

// Lines an attacker (or a damaged disk) could put into an entry: whatever
// they name outside the record folders, undo touches nothing at all.
TEST_F(UndoTest, AnEntryNamingPathsOutsideTheFoldersIsRefusedTouchingNothing) {
  const std::string victim_bytes = Records({{20170101u, 1.0f}, {20170102u, 2.0f}});
  const std::string victim_sha = Sha256Hex(victim_bytes.substr(8));
  struct Case {
    const char* name;
    std::string line;  // added after the entry's first record-file line
    const char* named;  // in the refusal
  };
  const std::string orvane = Utf8(folders_.OrvaneDir);
  const std::string root = Utf8(folder_.Root());
  const Case cases[] = {
      {"an absolute path", "记录文件\t已有\t8\t16\t" + victim_sha + "\t" + root + "victim.dat", "victim.dat"},
      {"a path that climbs out with ..",
       "记录文件\t已有\t8\t16\t" + victim_sha + "\t" + orvane +
           "\\t0002\\signals\\signals_user_5\\..\\..\\..\\..\\victim.dat", "victim.dat"},
      {"another drive", "记录文件\t已有\t8\t16\t" + victim_sha + "\tE:\\victim.dat", "E:\\victim.dat"},
      {"no record file", "记录文件\t已有\t8\t16\t" + victim_sha + "\t" + orvane +
                             "\\t0002\\signals\\signals_user_5\\victim.txt", "victim.txt"},
      {"a record folder that climbs out with ..", "记录目录\tOrvane\t..\n文件\t8+8\t-\t..\\..\\victim",
       "victim.dat"},
      {"a record file's name that climbs out with ..",
       "文件\t8+8\t-\t..\\..\\..\\..\\victim", "victim.dat"},
      {"a record folder on another drive", "记录目录\t大智慧\tE:\n文件\t8+8\t-\tvictim", "victim.dat"},
      {"a record folder that names a root",
       "记录目录\tOrvane\t" + root.substr(0, root.size() - 1) + "\n文件\t8+8\t-\tvictim", "victim.dat"},
      {"a folder above the record folders", "新建文件夹\t" + root + "keep", "keep"},
      {"the program's own folder", "新建文件夹\t" + orvane, "orvane"},
      {"a text copy outside the source folder", "文本副本\t" + root + "DZH_victim.txt", "DZH_victim.txt"},
      {"a text copy that is no copy", "文本副本\t" + Utf8(folders_.SourceDir) + "5abc.txt", "5abc.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.WriteFile("victim.dat", victim_bytes);
    folder_.WriteFile("DZH_victim.txt", "kept");
    folder_.MakeFolder("keep");
    folder_.WriteFile("keep/empty.dat", "");
    Source("5abc.txt", {"1 600000 20170807 1.25"});
    ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
    const std::string entry = LastEntry();
    std::string text = folder_.ReadFile(entry);
    const size_t record_line = text.find("\n文件\t");
    ASSERT_NE(record_line, std::string::npos) << text;
    const size_t after = text.find('\n', record_line + 1) + 1;
    text.insert(after, c.line + "\n");
    folder_.WriteFile(entry, Resealed(text));
    const Tree installed = folder_.Snapshot();

    const UndoResult refused = Undo();
    EXPECT_EQ(refused.status, UndoStatus::kRefused) << Utf8(refused.message);
    EXPECT_TRUE(Contains(refused.message, "没有改动任何文件")) << Utf8(refused.message);
    EXPECT_TRUE(Contains(refused.message, Utf8(PathForDisplay(Utf8ToUtf16(c.named)))))
        << Utf8(refused.message);
    EXPECT_EQ(folder_.Snapshot(), installed);
    folder_.Remove("orvane");
    folder_.Remove("src");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

// A record folder that became a link to somewhere else after the install:
// undo does not follow it.
TEST_F(UndoTest, APathThatLeadsThroughALinkIsRefusedTouchingNothing) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const std::filesystem::path user5(folder_.Path("orvane/t0002/signals/signals_user_5"));
  const std::filesystem::path elsewhere(folder_.Path("elsewhere"));
  std::filesystem::rename(user5, elsewhere);
  std::error_code linked;
  std::filesystem::create_directory_symlink(elsewhere, user5, linked);
  if (linked) GTEST_SKIP() << "this system lets this user make no link: " << linked.message();
  const std::string outside = folder_.ReadFile("elsewhere/1_600000.dat");

  const UndoResult refused = Undo();
  EXPECT_EQ(refused.status, UndoStatus::kRefused) << Utf8(refused.message);
  EXPECT_TRUE(Contains(refused.message, "经过链接")) << Utf8(refused.message);
  EXPECT_EQ(folder_.ReadFile("elsewhere/1_600000.dat"), outside);
}

// A record file of the install replaced by a link to another record file
// after it: the file it appended to, and the file it made (which undo would
// remove). Undo refuses, and neither the link nor what it points to changes.
TEST_F(UndoTest, ARecordFileReplacedByALinkIsRefusedTouchingNothing) {
  const std::string made = std::string(kUser5) + "0_000001.dat";
  struct Case {
    const char* name;
    std::string replaced;  // becomes a link to `target`
    std::string target;
  };
  const Case cases[] = {{"the file it appended to", kRecord, made},
                        {"the file it made", made, kRecord}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExistingRecordFile();
    Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170807 2"});
    ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
    folder_.Remove(c.replaced);
    std::string why;
    if (!folder_.MakeFileLink(c.replaced, c.target, why)) {
      GTEST_SKIP() << "this system lets this user make no link: " << why;
    }
    const Tree linked = folder_.Snapshot();

    const UndoResult refused = Undo();
    EXPECT_EQ(refused.status, UndoStatus::kRefused) << Utf8(refused.message);
    EXPECT_TRUE(Contains(refused.message, "经过链接")) << Utf8(refused.message);
    EXPECT_TRUE(Contains(refused.message, c.replaced.substr(c.replaced.rfind('/') + 1)))
        << Utf8(refused.message);
    EXPECT_EQ(folder_.Snapshot(), linked);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::path(folder_.Path(c.replaced))));
    folder_.Remove("orvane");
    folder_.Remove("src");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

// A file more than undo may hold at once is opened again for its cut; one
// replaced by a link between its look and its cut (here to a copy outside
// the folders, alike byte for byte) is left, named, and the copy not cut.
TEST_F(UndoTest, AFileReplacedByALinkBeforeItsCutIsLeftAndNamed) {
  ExistingRecordFile();
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const std::string installed = folder_.ReadFile(kRecord);
  folder_.MakeFolder("elsewhere");

  FaultyOs faulty(*os_);
  faulty.SetRecordFilesHeldAtOnce(0);
  int opens = 0;
  bool linked = false;
  std::string why;
  faulty.RunBefore(testing::OsCall::kOpen, [&](const std::u16string& path) {
    if (!testing::EndsWith(Utf8(path), "1_600000.dat") || ++opens < 2) return false;
    folder_.WriteFile("elsewhere/1_600000.dat", installed);
    folder_.Remove(kRecord);
    linked = folder_.MakeFileLink(kRecord, "elsewhere/1_600000.dat", why);
    if (!linked) folder_.WriteFile(kRecord, installed);
    return true;
  });
  const UndoResult undone = Undo(0, &faulty);
  if (!linked) GTEST_SKIP() << "this system lets this user make no link: " << why;
  EXPECT_EQ(undone.status, UndoStatus::kFailed) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "1_600000.dat")) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "经过链接")) << Utf8(undone.message);
  EXPECT_EQ(folder_.ReadFile("elsewhere/1_600000.dat"), installed);
}

// The folders an entry names must be the location file's now: an entry of
// another set of folders is not undone here.
TEST_F(UndoTest, AnEntryOfOtherFoldersIsRefusedNamingTheLine) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const Tree installed = Files();
  FolderSettings elsewhere = folders_;
  elsewhere.OrvaneDir = folder_.Path("other");
  folder_.MakeFolder("other/t0002");
  const UndoResult refused = RunUndo(*os_, LocationPath(), elsewhere, false);
  EXPECT_EQ(refused.status, UndoStatus::kRefused);
  EXPECT_TRUE(Contains(refused.message, "第 4 行")) << Utf8(refused.message);
  folder_.Remove("other");
  EXPECT_EQ(Files(), installed);
}

// Names that hold control characters stay one field: the journal reads back
// exactly the files it was told, and no line more.
TEST_F(UndoTest, JournalFieldsKeepControlCharactersAndPercentInside) {
  const std::u16string evil = u"9a\n文本副本\tvictim5.txt\r\n%41.txt";
  const std::u16string copy = folders_.SourceDir + u"DZH_" + evil;
  JournalHeader header;
  header.command = u"orvane";
  header.location_path = LocationPath();
  header.folders = folders_;
  auto journal = InstallJournal::Start(*os_, JournalFolderFor(LocationPath()), header);
  ASSERT_TRUE(journal.ok()) << Utf8(journal.error.message);
  ASSERT_FALSE(journal.value->BeginCommand(u"Orvane", RecordKeyKind::kOrvaneDate, {evil}, {copy}, {})
                   .failed());
  ASSERT_FALSE(journal.value->RecordSourceFile(evil, {}, copy, true, 12).failed());
  ASSERT_FALSE(journal.value->Finish().failed());

  const std::vector<JournalEntry> entries = ReadJournal(*os_, JournalFolderFor(LocationPath()));
  ASSERT_EQ(entries.size(), 1u);
  const JournalEntry& entry = entries[0];
  EXPECT_FALSE(entry.damaged);
  EXPECT_TRUE(entry.finished);
  ASSERT_EQ(entry.source_files, std::vector<std::u16string>{evil});
  ASSERT_EQ(entry.copies.size(), 1u);
  EXPECT_EQ(entry.copies[0].path, copy);
  EXPECT_TRUE(entry.copies[0].length_known);
  EXPECT_EQ(entry.copies[0].length, 12u);
}

// What an entry says, for comparing two readings of it.
std::string Said(const JournalEntry& entry) {
  std::string text = Utf8(entry.command) + "|";
  for (const auto& name : entry.source_files) text += Utf8(name) + ";";
  for (const auto& copy : entry.copies) {
    text += Utf8(copy.path) + "=" + std::to_string(copy.length_known) + std::to_string(copy.length) + ";";
  }
  for (const auto& folder : entry.new_folders) text += Utf8(folder) + ";";
  for (const auto& file : entry.record_files) {
    text += Utf8(file.path) + " " + std::to_string(file.old_size) + "-" +
            std::to_string(file.new_size) + " " + file.appended.whole_sha256 + " " +
            std::to_string(file.appended.blocks.size()) + ";";
  }
  return text + (entry.finished ? "|end" : "");
}

// An entry cut short at any byte (a crash while writing it, a damaged disk)
// reads as the steps before the cut, and as damaged unless the cut falls
// between two steps; undo of it, at every step and within each, leaves each
// record file as before the install or as after it, touches nothing beside
// the folders, and never says that a damaged entry was taken back whole.
TEST_F(UndoTest, AnEntryCutShortAtAnyByteIsNeverTakenAsWhole) {
  ExistingRecordFile();
  Source("5abc.txt", OrvaneDays(80));  // more than one digest block
  Source("6xyz.txt", {"0 000001 20170807 -3"});
  Source("资金流向.txt", {"sh600000\t2017-08-07\t7", "sz000001\t2017-08-08\t8"});
  folder_.WriteFile("orvane/keep.dat", "");  // beside the folders, never touched
  const Tree before = Files();
  ASSERT_EQ(Install(InstallCommand::kAll).size(), 2u);
  const Tree installed = Files();
  const std::string entry = LastEntry();
  const std::string whole = folder_.ReadFile(entry);

  // Where the steps end: just after each digest line.
  std::vector<size_t> step_ends{0};
  for (size_t at = whole.find("\n校验\t"); at != std::string::npos; at = whole.find("\n校验\t", at + 1)) {
    step_ends.push_back(whole.find('\n', at + 1) + 1);
  }
  ASSERT_GE(step_ends.size(), 6u);
  ASSERT_EQ(step_ends.back(), whole.size());
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("entry cut to " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    const size_t step_end = *(std::upper_bound(step_ends.begin(), step_ends.end(), cut) - 1);
    const JournalEntry cut_short = ParseJournalEntry(whole.substr(0, cut));
    EXPECT_EQ(Said(cut_short), Said(ParseJournalEntry(whole.substr(0, step_end))));
    EXPECT_TRUE(cut_short.damaged || cut == step_end);
    EXPECT_TRUE(cut_short.damaged || !cut_short.finished);
    if (HasFailure()) return;
  }

  // Undo at each step's end and in the middle of each step.
  std::vector<size_t> cuts;
  for (size_t i = 0; i + 1 < step_ends.size(); ++i) {
    cuts.push_back(step_ends[i]);
    cuts.push_back((step_ends[i] + step_ends[i + 1]) / 2);
  }
  std::vector<std::string> records;  // of either tree
  for (const Tree* tree : {&before, &installed}) {
    for (const auto& [path, bytes] : *tree) {
      if (testing::EndsWith(path, ".dat") &&
          std::find(records.begin(), records.end(), path) == records.end()) {
        records.push_back(path);
      }
    }
  }
  const std::u16string journal_folder = JournalFolderFor(LocationPath());
  for (const size_t cut : cuts) {
    SCOPED_TRACE("undo of the entry cut to " + std::to_string(cut));
    folder_.WriteFile(entry, whole.substr(0, cut));
    const UndoResult undone = Undo();
    for (const std::string& path : records) {
      const bool exists = folder_.Exists(path);
      const std::string bytes = exists ? folder_.ReadFile(path) : std::string();
      const bool as_before = before.count(path) ? exists && before.at(path) == bytes : !exists;
      const bool as_installed =
          installed.count(path) ? exists && installed.at(path) == bytes : !exists;
      EXPECT_TRUE(as_before || as_installed) << path << " is neither as before nor as installed";
      if (installed.count(path) && !as_installed) folder_.WriteFile(path, installed.at(path));
    }
    EXPECT_TRUE(folder_.Exists("orvane/keep.dat"));
    if (undone.status == UndoStatus::kUndone) {
      EXPECT_TRUE(Contains(undone.message, "注意")) << Utf8(undone.message);
    }
    if (HasFailure()) return;
    // Back to the installed tree for the next cut: the copies, and the
    // undo's own entry gone.
    folder_.WriteFile("src/DZH_5abc.txt", installed.at("src/DZH_5abc.txt"));
    folder_.WriteFile("src/DZH_6xyz.txt", installed.at("src/DZH_6xyz.txt"));
    for (const DirEntry& name : os_->ListFolder(journal_folder)) {
      if (journal_folder + name.name != folder_.Path(entry)) os_->RemoveFile(journal_folder + name.name);
    }
  }
  EXPECT_EQ(Files(), installed);
  folder_.WriteFile(entry, whole);
  EXPECT_EQ(Undo().status, UndoStatus::kUndone);
  EXPECT_EQ(Files(), before);
}

// Another program appends to a record file after undo looked at it and
// before it cuts: that file is left as the other program left it and named,
// the rest is taken back, and the next undo refuses the file.
TEST_F(UndoTest, AForeignAppendBetweenTheLookAndTheCutIsLeftAndNamed) {
  ExistingRecordFile();
  Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170807 2"});
  const Tree before = Files();
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const std::string installed = folder_.ReadFile(kRecord);
  const std::string foreign = Records({{20170901u, 4.0f}});

  FaultyOs faulty(*os_);
  int opens = 0;
  faulty.RunBefore(testing::OsCall::kOpen, [&](const std::u16string& path) {
    if (!testing::EndsWith(Utf8(path), "1_600000.dat") || ++opens < 2) return false;
    EXPECT_TRUE(folder_.AppendToFile(kRecord, foreign));
    return true;
  });
  const UndoResult undone = Undo(0, &faulty);
  EXPECT_EQ(undone.status, UndoStatus::kFailed) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "1_600000.dat")) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "收回 1 条记录")) << Utf8(undone.message);
  EXPECT_EQ(folder_.ReadFile(kRecord), installed + foreign);
  EXPECT_FALSE(folder_.Exists("orvane/t0002/signals/signals_user_5/0_000001.dat"));

  const UndoResult again = Undo();
  EXPECT_EQ(again.status, UndoStatus::kRefused) << Utf8(again.message);
  EXPECT_EQ(folder_.ReadFile(kRecord), installed + foreign);
  EXPECT_NE(Files(), before);
}

// An install stopped in the middle of an append: a full disk that also
// refuses the cut back, a size limit, or a kill right there. Undo shows the
// part that reached the file to be the install's and cuts it back.
TEST_F(UndoTest, AnAppendStoppedMidwayIsTakenBack) {
  struct Case {
    const char* name;
    testing::FaultEffect effect;
    bool kill;  // the process dies at the write
  };
  const Case cases[] = {{"full disk, cut refused", testing::FaultEffect::kFailAfterPart, false},
                        {"short write told as done", testing::FaultEffect::kShortWriteOk, false},
                        {"killed at the write", testing::FaultEffect::kFailAfterPart, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExistingRecordFile();
    Source("5abc.txt", OrvaneDays(150));  // 1,200 bytes: two whole blocks and a part
    const Tree before = Files();
    int write_call = 0;
    {
      FaultyOs counting(*os_);
      counting.RunBefore(testing::OsCall::kWrite, [&](const std::u16string& path) {
        if (!testing::EndsWith(Utf8(path), ".dat")) return false;
        write_call = counting.total_calls();
        return true;
      });
      // Counted once: install, then undo, to know which call it is.
      Install(InstallCommand::kOrvane, counting);
      ASSERT_EQ(Undo().status, UndoStatus::kUndone);
      ASSERT_EQ(Files(), before);
    }
    ASSERT_GT(write_call, 0);
    {
      FaultyOs faulty(*os_);
      testing::Fault write;
      write.call = testing::OsCall::kWrite;
      write.effect = c.effect;
      write.files = testing::FileScope::kRecordFiles;
      faulty.AddFault(write);
      testing::Fault cut;
      cut.call = testing::OsCall::kTruncate;
      cut.persistent = true;
      faulty.AddFault(cut);
      if (c.kill) faulty.CrashAfter(write_call);
      Install(InstallCommand::kOrvane, faulty);
    }
    const std::string torn = folder_.ReadFile(kRecord);
    ASSERT_GT(torn.size(), before.at(kRecord).size()) << "no part of the append reached the file";
    const UndoResult undone = Undo();
    EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    EXPECT_EQ(Files(), before);
    folder_.Remove("orvane");
    folder_.Remove("src");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

// A disk that fills while the text copy is written: the old copy stays
// whole, so the DZH install that follows stores no value cut short.
TEST_F(UndoTest, AFullDiskDuringTheCopyLeavesTheOldCopyWhole) {
  Source("5abc.txt", {"1 600006 20150217 140.464925"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const std::string old_copy = folder_.ReadFile("src/DZH_5abc.txt");
  std::vector<std::string> grown;
  for (int day = 1; day <= 28; ++day) {
    grown.push_back("1 600006 201502" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                    " 318.5917");
  }
  Source("5abc.txt", grown);
  {
    FaultyOs faulty(*os_);
    testing::Fault write;
    write.call = testing::OsCall::kWrite;
    write.effect = testing::FaultEffect::kFailAfterPart;
    write.files = testing::FileScope::kTextFiles;
    write.nth = 3;  // after the journal's header and the command's list
    faulty.AddFault(write);
    const std::vector<CommandResult> results = Install(InstallCommand::kOrvane, faulty);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, CommandOutcome::kFailed);
    ASSERT_EQ(faulty.fired().size(), 1u);
    EXPECT_TRUE(testing::EndsWith(Utf8(faulty.fired()[0].path), "DZH_5abc.txt.part"));
  }
  EXPECT_EQ(folder_.ReadFile("src/DZH_5abc.txt"), old_copy);
  EXPECT_FALSE(folder_.Exists("src/DZH_5abc.txt.part"));
  ASSERT_EQ(Install(InstallCommand::kDzh)[0].outcome, CommandOutcome::kInstalled);
  const std::string series = "dzh/userdata/selfdata/DZH_5abc/sh600006.dat";
  EXPECT_EQ(folder_.ReadFile(series), Records({{1424131200u, 140.464925f}}));
}

// undo N takes back a chosen install when no later install not taken back
// changed the same record files, and names the one in the way otherwise.
TEST_F(UndoTest, UndoOfAChosenInstallUnlessALaterOneIsInTheWay) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  const Tree empty = Files();
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);  // 1
  const std::string first = folder_.ReadFile(kRecord);
  Source("7other.txt", {"0 000001 20170807 2"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);  // 2
  Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 2.5"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);  // 3
  const std::string third = folder_.ReadFile(kRecord);
  const std::string other = "orvane/t0002/signals/signals_user_7/0_000001.dat";

  const UndoResult blocked = Undo(1);
  EXPECT_EQ(blocked.status, UndoStatus::kRefused) << Utf8(blocked.message);
  EXPECT_TRUE(Contains(blocked.message, "第 3 次安装")) << Utf8(blocked.message);
  EXPECT_EQ(folder_.ReadFile(kRecord), third);

  const UndoResult second = Undo(2);
  EXPECT_EQ(second.status, UndoStatus::kUndone) << Utf8(second.message);
  EXPECT_FALSE(folder_.Exists(other));
  EXPECT_EQ(folder_.ReadFile(kRecord), third);
  EXPECT_EQ(Undo(2).status, UndoStatus::kNothingToUndo);
  EXPECT_EQ(Undo(9).status, UndoStatus::kRefused);

  ASSERT_EQ(Undo(3).status, UndoStatus::kUndone);
  EXPECT_EQ(folder_.ReadFile(kRecord), first);
  ASSERT_EQ(Undo(1).status, UndoStatus::kUndone);
  Tree expected = empty;
  expected["src/5abc.txt"] = Files().at("src/5abc.txt");
  expected["src/7other.txt"] = Files().at("src/7other.txt");
  EXPECT_EQ(Files(), expected);
}

// correct with two source files of one folder that give one day different
// values: taken back whole, every value as before.
TEST_F(UndoTest, CorrectWithTwoFilesOfOneFolderIsTakenBack) {
  ExistingRecordFile();
  folder_.WriteFile(kRecord, Records({{20161230u, 9.0f}, {20170807u, 3.0f}}));
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  Source("5xyz.txt", {"1 600000 20170807 7.5", "1 600000 20170808 8"});
  const Tree before = Files();
  const std::vector<CommandResult> results =
      Install(InstallCommand::kOrvane, DayConflict::kOverwriteDifferent);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].outcome, CommandOutcome::kInstalled) << Utf8(results[0].error.message);
  ASSERT_NE(Files(), before);
  const UndoResult undone = Undo();
  EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
  EXPECT_EQ(Files(), before);
}

// An evening's install that adds nothing writes a small entry, history says
// so, and undo of "the last install" passes over it.
TEST_F(UndoTest, AnInstallThatChangedNothingIsSmallAndPassedOver) {
  std::vector<std::string> history_file;
  for (int stock = 0; stock < 200; ++stock) {
    const std::string code = std::to_string(600000 + stock);
    for (int day = 1; day <= 5; ++day) history_file.push_back("1 " + code + " 2017080" + std::to_string(day) + " 1");
  }
  Source("5abc.txt", history_file);
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const Tree installed = Files();
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const std::string nothing = folder_.ReadFile(LastEntry());
  EXPECT_LT(nothing.size(), 4096u) << nothing;
  const std::vector<std::u16string> history = HistoryLines(*os_, LocationPath());
  ASSERT_EQ(history.size(), 2u);
  EXPECT_TRUE(Contains(history[0], "无改动")) << Utf8(history[0]);
  EXPECT_FALSE(Contains(history[1], "无改动")) << Utf8(history[1]);
  const UndoResult undone = Undo();
  EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
  EXPECT_EQ(undone.entry_number, 1);
  EXPECT_NE(Files(), installed);
}

// An install that fails at a record file (a write error, a file another
// program holds): the files it had not reached keep their old length, and
// the failed one is back at its old length. Another program then appends
// to one of them; undo takes back what the install wrote and leaves the
// other program's bytes, naming the file.
TEST_F(UndoTest, AWriteErrorThenAForeignAppendThenUndoKeepsTheForeignBytes) {
  const std::string files[] = {"0_000001.dat", "1_600000.dat", "1_600001.dat", "1_600002.dat"};
  struct Case {
    const char* what;
    size_t fails;     // the record file whose append fails (its order in the log of writes)
    size_t foreign;   // the record file another program appends to afterwards
  };
  const Case cases[] = {{"a file after the failed one", 1, 3},
                        {"the failed file itself", 1, 1},
                        {"the first file, which failed", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : files) {
      folder_.MakeFolder(kUser5);
      folder_.WriteFile(std::string(kUser5) + name, Records({{20161230u, 9.0f}}) +
                                                        Records({{20161231u, 8.0f}}));
    }
    std::vector<std::string> lines;
    for (const char* code : {"0 000001", "1 600000", "1 600001", "1 600002"}) {
      for (int day = 1; day <= 10; ++day) {
        lines.push_back(std::string(code) + " 201708" + (day < 10 ? "0" : "") +
                        std::to_string(day) + " " + std::to_string(day));
      }
    }
    Source("5abc.txt", lines);
    const Tree before = Files();

    FaultyOs faulty(*os_);
    testing::Fault write;
    write.call = testing::OsCall::kWrite;
    write.nth = static_cast<int>(c.fails) + 1;
    write.files = testing::FileScope::kRecordFiles;
    faulty.AddFault(write);
    const std::vector<CommandResult> failed = Install(InstallCommand::kOrvane, faulty);
    ASSERT_EQ(failed.size(), 1u);
    ASSERT_EQ(failed[0].outcome, CommandOutcome::kFailed);
    ASSERT_EQ(faulty.fired().size(), 1u);
    const std::string failed_file = Utf8(faulty.fired()[0].path);

    // The files in the order the install appended to them: the one after
    // the failed one was not reached.
    std::vector<std::string> order;
    for (const testing::LoggedCall& call : faulty.call_log()) {
      const std::string path = Utf8(call.path);
      if (call.record_file && call.call == testing::OsCall::kWrite &&
          std::find(order.begin(), order.end(), path) == order.end()) {
        order.push_back(path);
      }
    }
    std::string target = failed_file;
    if (c.foreign != c.fails) {
      for (const std::string& name : files) {
        const std::string path = Utf8(folder_.Path(std::string(kUser5) + name));
        if (std::find(order.begin(), order.end(), path) == order.end()) target = path;
      }
    }
    ASSERT_NE(target, "");
    const std::string relative =
        std::string(kUser5) + target.substr(target.find_last_of("\\/") + 1);
    const std::string foreign = Records({{20180101u, 4.0f}});
    ASSERT_TRUE(folder_.AppendToFile(relative, foreign));

    const UndoResult undone = Undo();
    EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    EXPECT_TRUE(Contains(undone.message, relative.substr(relative.rfind('/') + 1)))
        << Utf8(undone.message);
    EXPECT_TRUE(Contains(undone.message, "其他程序")) << Utf8(undone.message);
    Tree expected = before;
    expected[relative] += foreign;
    EXPECT_EQ(Files(), expected);
    folder_.Remove("orvane");
    folder_.Remove("src");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

// Killed between making a new stock's record file (and the staged text
// copy) and the journal's step for the source file: the journal named the
// file before it was made, so undo removes it and the staged copy, also
// after another install has run in between.
TEST_F(UndoTest, AKillBetweenMakingAFileAndJournalingItLeavesNothingBehind) {
  const std::string made = std::string(kUser5) + "1_600099.dat";
  for (const bool install_between : {false, true}) {
    SCOPED_TRACE(install_between ? "an install, then two undoes" : "undo right away");
    ExistingRecordFile();
    Source("5abc.txt", {"1 600000 20170807 1.25", "1 600099 20170807 2", "1 600000 20170808 3"});
    const Tree before = Files();
    int create_call = 0;
    {
      FaultyOs counting(*os_);
      counting.RunBefore(testing::OsCall::kCreate, [&](const std::u16string& path) {
        if (!testing::EndsWith(Utf8(path), "1_600099.dat")) return false;
        create_call = counting.total_calls();
        return true;
      });
      Install(InstallCommand::kOrvane, counting);
      ASSERT_EQ(Undo().status, UndoStatus::kUndone);
      ASSERT_EQ(Files(), before);
    }
    ASSERT_GT(create_call, 0);
    {
      FaultyOs killed(*os_);
      killed.CrashAfter(create_call);
      Install(InstallCommand::kOrvane, killed);
    }
    ASSERT_TRUE(folder_.Exists(made));
    EXPECT_EQ(folder_.ReadFile(made), "");
    EXPECT_TRUE(folder_.Exists("src/DZH_5abc.txt.part"));
    if (install_between) {
      ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
      ASSERT_EQ(Undo().status, UndoStatus::kUndone);
      EXPECT_EQ(folder_.ReadFile(made), "") << "the later install's record stays";
    }
    const UndoResult undone = Undo();
    EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Undo().status, UndoStatus::kNothingToUndo);
    folder_.Remove("orvane");
    folder_.Remove("src");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

// Two source files of one install append to one record file, and another
// program cuts the file in between: the first source file's append, now
// partly gone, is not taken for one that was stopped midway. Undo refuses,
// naming the file, and changes nothing.
TEST_F(UndoTest, AFileAnotherProgramCutBetweenTwoSourceFilesIsRefused) {
  ExistingRecordFile();
  Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 1.5"});
  Source("5xyz.txt", {"1 600000 20170809 2", "1 600000 20170810 2.5"});
  FaultyOs faulty(*os_);
  int source_opens = 0;
  std::string cut;
  faulty.RunBefore(testing::OsCall::kOpen, [&](const std::u16string& path) {
    const std::string name = Utf8(path);
    if (!testing::EndsWith(name, "5abc.txt") && !testing::EndsWith(name, "5xyz.txt")) return false;
    if (++source_opens < 2) return false;
    // The second source file opens: the first has appended its records.
    cut = folder_.ReadFile(kRecord);
    cut.resize(cut.size() - 8);
    folder_.WriteFile(kRecord, cut);
    return true;
  });
  const std::vector<CommandResult> results = Install(InstallCommand::kOrvane, faulty);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].outcome, CommandOutcome::kInstalled) << Utf8(results[0].error.message);
  ASSERT_FALSE(cut.empty());
  const Tree installed = Files();

  const UndoResult undone = Undo();
  EXPECT_EQ(undone.status, UndoStatus::kRefused) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "1_600000.dat")) << Utf8(undone.message);
  EXPECT_EQ(Files(), installed);
}

// A "DZH_" copy the user edited after the install is not the install's to
// remove: undo refuses, naming it, and changes nothing.
TEST_F(UndoTest, ATextCopyEditedSinceTheInstallIsRefused) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  ASSERT_TRUE(folder_.AppendToFile("src/DZH_5abc.txt", "sh600000\t2017-08-08\t9\r\n"));
  const Tree edited = Files();
  const UndoResult undone = Undo();
  EXPECT_EQ(undone.status, UndoStatus::kRefused) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "DZH_5abc.txt")) << Utf8(undone.message);
  EXPECT_EQ(Files(), edited);
}

// A forged entry of `files` record-file lines in one source file's step, in
// the checked form, naming files of signals_user_5.
std::string ForgedEntry(const FolderSettings& folders, const std::u16string& location,
                        uint64_t files) {
  const std::string folder = Utf8(folders.OrvaneDir) + "\\t0002\\signals\\signals_user_5\\";
  std::string text = "Velmora 安装记录\n格式\t2\n编号\t1\n时间\t2026-12-30 20:00:00\n命令\torvane\n"
                     "版本\t5.0.0\n位置文件\t" + Utf8(location) + "\nOrvane目录\t" +
                     Utf8(folders.OrvaneDir) + "\n大智慧目录\t" + Utf8(folders.DzhDir) +
                     "\n数据目录\t" + Utf8(folders.SourceDir) + "\n校验\t\n\n== Orvane\n"
                     "源文件\t5abc.txt\n新建文件夹\t" + folder.substr(0, folder.size() - 1) +
                     "\n校验\t\n-- 5abc.txt\n";
  const std::string digest(64, '0');
  for (uint64_t i = 0; i < files; ++i) {
    text += "记录文件\t已有\t8\t16\t" + digest + "\t" + folder + "1_" + std::to_string(100000 + i) +
            ".dat\n";
  }
  return Resealed(text + "校验\t\n");
}

// An entry that names more record files than an install of its folders
// could write is read up to the step where it goes beyond, and told as
// damaged from there; so is one longer than the reader reads. Past the
// record files it reads without a look, the reader allows twice the record
// files the folders hold now.
TEST_F(UndoTest, AnEntryLargerThanAnInstallCouldWriteIsDamagedThere) {
  struct Case {
    const char* what;
    uint64_t files;       // record-file lines of the entry
    uint64_t held;        // record files the folder holds
    JournalReadLimits limits;
    bool damaged;
  };
  const Case cases[] = {
      {"as many as it reads without a look", 4, 0, {4, 1 << 20}, false},
      {"one more", 5, 0, {4, 1 << 20}, true},
      {"one more, the folder holding three", 5, 3, {4, 1 << 20}, false},
      {"seven, the folder holding three", 7, 3, {4, 1 << 20}, true},
      {"longer than it reads", 4, 0, {4, 1000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Remove("安装记录");
    folder_.Remove("orvane/t0002/signals");
    for (uint64_t i = 0; i < c.held; ++i) {
      folder_.WriteFile(std::string(kUser5) + "0_00000" + std::to_string(i) + ".dat", "");
    }
    folder_.WriteFile("安装记录/000001-20261230-200000-orvane.txt",
                      ForgedEntry(folders_, LocationPath(), c.files));
    const std::vector<JournalEntry> entries =
        ReadJournal(*os_, JournalFolderFor(LocationPath()), JournalDetail::kWithoutDigests, c.limits);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].damaged, c.damaged);
    EXPECT_EQ(entries[0].record_files.size(), c.damaged ? 0u : c.files);
    EXPECT_EQ(entries[0].new_folders.size(), c.limits.bytes < 2000 ? 0u : 1u)
        << "the steps before it are read";
  }
}

// The forged entry with the reader's own bounds: one record-file line past
// them, history says 记录损坏 and undo finds nothing of that step to take
// back (the one folder it names is not there).
TEST_F(UndoTest, AForgedOversizedEntryIsToldAsDamaged) {
  folder_.WriteFile("安装记录/000001-20261230-200000-orvane.txt",
                    ForgedEntry(folders_, LocationPath(), kJournalRecordFilesRead + 1));
  const std::vector<std::u16string> history = HistoryLines(*os_, LocationPath());
  ASSERT_EQ(history.size(), 1u);
  EXPECT_TRUE(Contains(history[0], "记录损坏")) << Utf8(history[0]);
  EXPECT_TRUE(Contains(history[0], "（0 个记录文件）")) << Utf8(history[0]);
  const UndoResult undone = RunUndo(*os_, LocationPath(), folders_, true);
  EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "0 个记录文件")) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "安装记录已损坏")) << Utf8(undone.message);
}

// Entries of the forms written before the digest per record: the form 2
// of December 2026 (a step digest after each step, the SHA-256 of an append
// of up to 512 bytes, else a 分块 line of 512-byte block digests) and the
// form before it (no 格式 line, no step digests). Each is still undone,
// also an append stopped midway (its whole blocks shown, the rest of the
// last one taken on its length, as those entries allow).
TEST_F(UndoTest, EntriesOfTheOlderFormsAreStillUndone) {
  const auto block_digests = [](const std::string& bytes) {
    std::string hex;
    for (size_t at = 0; at < bytes.size(); at += 512) {
      hex += Sha256Hex(bytes.substr(at, 512)).substr(0, 16);
    }
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
  };
  struct Case {
    const char* what;
    bool checked;     // form 2; else the form before it
    size_t records;   // appended by the entry's install
    size_t present;   // of those, how many bytes reached the file
  };
  const Case cases[] = {{"form 2, a short append", true, 3, 24},
                        {"form 2, blocks", true, 150, 1200},
                        {"form 2, blocks, stopped midway", true, 150, 700},
                        {"the form before, a short append", false, 2, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Remove("安装记录");
    ExistingRecordFile();
    const std::string old = folder_.ReadFile(kRecord);
    std::string appended;
    for (size_t i = 0; i < c.records; ++i) {
      appended += Records({{20170101u + static_cast<uint32_t>(i), 1.5f}});
    }
    folder_.WriteFile(kRecord, old + appended.substr(0, c.present));
    const bool whole = appended.size() <= 512;
    const std::string path = Utf8(folders_.OrvaneDir) + "\\t0002\\signals\\signals_user_5\\1_600000.dat";
    std::string text = std::string("Velmora 安装记录\n") + (c.checked ? "格式\t2\n" : "") +
                       "编号\t1\n时间\t2026-12-20 20:00:00\n命令\torvane\n版本\t5.0.0\n位置文件\t" +
                       Utf8(LocationPath()) + "\nOrvane目录\t" + Utf8(folders_.OrvaneDir) +
                       "\n大智慧目录\t" + Utf8(folders_.DzhDir) + "\n数据目录\t" +
                       Utf8(folders_.SourceDir) + "\n" + (c.checked ? "校验\t\n" : "") +
                       "\n== Orvane\n源文件\t5abc.txt\n" + (c.checked ? "校验\t\n" : "") +
                       "-- 5abc.txt\n记录文件\t已有\t" + std::to_string(old.size()) + "\t" +
                       std::to_string(old.size() + appended.size()) + "\t" +
                       (whole ? Sha256Hex(appended) : "-") + "\t" + path + "\n";
    if (!whole) text += "分块\t512\t" + block_digests(appended) + "\n";
    if (c.checked) text += "校验\t\n";
    folder_.WriteFile("安装记录/000001-20261220-200000-orvane.txt", c.checked ? Resealed(text) : text);

    const UndoResult undone = Undo();
    EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    EXPECT_EQ(folder_.ReadFile(kRecord), old);
    EXPECT_EQ(Undo().status, UndoStatus::kNothingToUndo);
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The question and the answers name an install by the button it was run by,
// as the history lists it: 一键安装, not the journal's word "all".
TEST_F(UndoTest, NamesTheInstallByItsButton) {
  struct Case {
    InstallCommand command;
    const char* button;
  };
  const Case cases[] = {{InstallCommand::kAll, "一键安装"},
                        {InstallCommand::kOrvane, "Orvane"},
                        {InstallCommand::kDzh, "大智慧"}};
  int day = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Source("5abc.txt", {"1 600000 2017080" + std::to_string(day) + " 1"});
    Source("abc.txt", {"sh600000\t2017-08-0" + std::to_string(day) + "\t1"});
    ++day;
    Install(c.command);
    const UndoPreview preview = PreviewUndo(*os_, LocationPath());
    ASSERT_TRUE(preview.found);
    const std::string question = Utf8(preview.question);
    EXPECT_NE(question.find(std::string("，") + c.button + "）"), std::string::npos) << question;
    EXPECT_EQ(question.find("，all）"), std::string::npos) << question;
    const UndoResult undone = Undo();
    ASSERT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    // Asked again for the same install: taken back already, named the same way.
    const std::string again = Utf8(Undo(undone.entry_number).message);
    EXPECT_NE(again.find(std::string("，") + c.button + "）"), std::string::npos) << again;
  }
}

// A file the system will not let undo put back: the others are taken back,
// the failure carries the system's code and the file, and the window and
// the console say after the fixed message what stopped it and what to do;
// run again without the fault, undo completes.
TEST_F(UndoTest, AFileTheSystemRefusesIsExplainedAndTheNextUndoCompletes) {
  struct Case {
    const char* name;
    testing::OsCall call;
    int nth;  // of the record files' calls of that kind within the undo
    int code;
    const char* file;   // the file left, in the failure
    const char* cause;  // in the explanation
  };
  const Case cases[] = {
      // The look opens each file once; of the files this layer lets undo
      // hold one at a time, the one cut first stays open, the other is
      // opened again for its cut.
      {"held by a charting program", testing::OsCall::kOpen, 3, kErrorSharingViolation,
       "1_600000.dat", "正被另一个程序打开着，通常是看盘软件"},
      // The file the install made is removed, the other cut back.
      {"a denied removal", testing::OsCall::kRemove, 1, kErrorAccessDenied, "0_000001.dat",
       "没有改动文件"},
      {"a full disk", testing::OsCall::kTruncate, 1, kErrorDiskFull, "1_600000.dat",
       "磁盘已满"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExistingRecordFile();
    Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170807 2"});
    const Tree before = Files();
    ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);

    FaultyOs faulty(*os_);
    testing::Fault fault;
    fault.call = c.call;
    fault.nth = c.nth;
    fault.error = Error{c.code, u"the system's own message"};
    fault.files = testing::FileScope::kRecordFiles;
    faulty.AddFault(fault);
    const UndoResult failed = Undo(0, &faulty);
    ASSERT_EQ(failed.status, UndoStatus::kFailed) << Utf8(failed.message);
    EXPECT_EQ(failed.failed_part, UndoFailedPart::kFile);
    EXPECT_EQ(failed.error.code, c.code);
    EXPECT_TRUE(Contains(failed.path, c.file)) << Utf8(failed.path);
    EXPECT_TRUE(Contains(failed.message, c.file)) << Utf8(failed.message);

    for (const Audience audience : {Audience::kWindow, Audience::kConsole}) {
      const std::u16string told = UndoOutcomeText(failed, audience);
      // The fixed message first, as it stands; the explanation after it.
      EXPECT_EQ(told.substr(0, failed.message.size()), failed.message);
      const std::string explanation = Utf8(told.substr(failed.message.size()));
      EXPECT_NE(explanation.find(c.cause), std::string::npos) << explanation;
      EXPECT_NE(explanation.find(c.file), std::string::npos) << explanation;
      EXPECT_NE(explanation.find(audience == Audience::kWindow ? "再撤销一次即可"
                                                                : "velmora-install undo"),
                std::string::npos)
          << explanation;
    }

    const UndoResult again = Undo();
    EXPECT_EQ(again.status, UndoStatus::kUndone) << Utf8(again.message);
    EXPECT_EQ(Files(), before);
  }
}

// A record file the undo cannot open when it looks (a charting program
// holds it) refuses the undo, changing nothing: said as a file not opened,
// not as one changed, unless something else was changed too, and explained
// after the message with the system's reason; once it is let go, the undo
// goes through.
TEST_F(UndoTest, AFileThatCannotBeOpenedRefusesAndIsExplained) {
  struct Case {
    const char* name;
    bool also_changed;  // the text copy changed since the install
    const char* head;
  };
  const Case cases[] = {
      {"held alone", false, "以下文件打不开"},
      {"held beside a changed file", true, "以下文件在这次安装之后被改动过"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExistingRecordFile();
    Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170807 2"});
    const Tree installed_over = Files();
    ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
    if (c.also_changed) {
      ASSERT_TRUE(folder_.AppendToFile("src/DZH_5abc.txt", "sh600000\t2017-08-08\t9\r\n"));
    }
    const Tree before = Files();

    FaultyOs faulty(*os_);
    testing::Fault held;
    held.call = testing::OsCall::kOpen;
    held.error = Error{kErrorSharingViolation, u"the system's own message"};
    held.files = testing::FileScope::kRecordFiles;  // the look's first open
    faulty.AddFault(held);
    const UndoResult refused = Undo(0, &faulty);
    ASSERT_EQ(refused.status, UndoStatus::kRefused) << Utf8(refused.message);
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(Contains(refused.message, c.head)) << Utf8(refused.message);
    EXPECT_TRUE(Contains(refused.message, ".dat：无法读取")) << Utf8(refused.message);
    EXPECT_EQ(refused.error.code, kErrorSharingViolation);
    EXPECT_TRUE(Contains(refused.path, ".dat")) << Utf8(refused.path);
    const std::u16string told = UndoOutcomeText(refused, Audience::kWindow);
    EXPECT_EQ(told.substr(0, refused.message.size()), refused.message);
    const std::string explanation = Utf8(told.substr(refused.message.size()));
    for (const char* part : {"撤销没有改动任何文件", "通常是看盘软件", ".dat", "再撤销一次即可"}) {
      EXPECT_NE(explanation.find(part), std::string::npos) << part << "\n" << explanation;
    }
    if (!c.also_changed) {
      const UndoResult undone = Undo();
      EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
      EXPECT_EQ(Files(), installed_over);
    }
  }
}

// Outcomes other than a failure have nothing after their message.
TEST_F(UndoTest, OnlyAFailedUndoIsExplained) {
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const UndoResult undone = Undo();
  ASSERT_EQ(undone.status, UndoStatus::kUndone);
  const UndoResult nothing = Undo();
  ASSERT_EQ(nothing.status, UndoStatus::kNothingToUndo);
  for (const UndoResult* result : {&undone, &nothing}) {
    EXPECT_EQ(ExplainUndoFailure(*result, Audience::kWindow), u"");
    EXPECT_EQ(UndoOutcomeText(*result, Audience::kWindow), result->message);
  }
}

// The OS calls of one undo, per file: the journal read once (each entry,
// then the one taken back again with its digests), each record file opened
// once, held from its look to its cut, never asked after separately; the
// window's two steps (the plan and its question, then the undo) together
// no more than the undo alone.
TEST_F(UndoTest, EachFileIsOpenedOnceAndTheJournalReadOnce) {
  constexpr int kStocks = 20;
  std::vector<std::string> lines;
  for (int i = 0; i < kStocks; ++i) {
    const std::string code = std::to_string(600000 + i);
    folder_.MakeFolder(kUser5);
    folder_.WriteFile(std::string(kUser5) + "1_" + code + ".dat", Records({{20170804u, 1.0f}}));
    lines.push_back("1 " + code + " 20170807 1.25");
  }
  Source("5abc.txt", lines);
  const Tree before = Files();
  std::string entry;

  struct Counted {
    int record_opens = 0;
    int record_exists = 0;
    int entry_opens = 0;
  };
  const auto count = [&](const testing::FaultyOs& faulty) {
    Counted counted;
    for (const testing::LoggedCall& call : faulty.call_log()) {
      const std::string path = Utf8(call.path);
      if (call.record_file && call.call == testing::OsCall::kOpen) ++counted.record_opens;
      if (call.record_file && call.call == testing::OsCall::kExists) ++counted.record_exists;
      if (call.call == testing::OsCall::kOpen && testing::EndsWith(path, entry.substr(entry.rfind('/') + 1)))
        ++counted.entry_opens;
    }
    return counted;
  };
  for (const bool in_two_steps : {false, true}) {
    SCOPED_TRACE(in_two_steps ? "the window's plan, then the undo" : "the undo alone");
    ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
    entry = LastEntry();
    // Written an evening before, as an undo usually finds it: the journal's
    // index then answers for it, and it is read only by the undo.
    std::filesystem::last_write_time(
        std::filesystem::u8path(Utf8(PathForDisplay(folder_.Path(entry)))),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(12));
    UpdateJournalIndex(*os_, JournalFolderFor(LocationPath()));
    FaultyOs faulty(*os_);
    faulty.SetRecordFilesHeldAtOnce(os_->RecordFilesHeldAtOnce());
    UndoResult undone;
    if (in_two_steps) {
      const UndoPlan plan = PlanUndo(faulty, LocationPath(), folders_);
      ASSERT_TRUE(plan.found) << Utf8(plan.said.message);
      EXPECT_TRUE(Contains(plan.preview.question, "将从 20 个记录文件收回 20 条记录"))
          << Utf8(plan.preview.question);
      // The question is asked before any record file is looked at.
      EXPECT_EQ(count(faulty).record_opens, 0);
      undone = CarryOutUndo(faulty, LocationPath(), folders_, plan, false);
    } else {
      undone = Undo(0, &faulty);
    }
    ASSERT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    EXPECT_EQ(Files(), before);
    const Counted counted = count(faulty);
    EXPECT_EQ(counted.record_opens, kStocks);
    EXPECT_EQ(counted.record_exists, 0);
    EXPECT_EQ(counted.entry_opens, 2);
    EXPECT_EQ(faulty.calls(testing::OsCall::kSize), kStocks);
    EXPECT_EQ(faulty.calls(testing::OsCall::kTruncate), kStocks);
    // Where each file leads is told by the handle it is read by, once; the
    // real paths looked up by path are the folders' and the text copy's.
    EXPECT_EQ(faulty.final_paths(), kStocks);
    EXPECT_LE(faulty.real_folder_paths(), 4);
  }
}

// An install journaled between the question and the undo that changed the
// same record file: the undo plans again from the journal as it is now and
// refuses, changing nothing; the question's install is the one refused.
TEST_F(UndoTest, AnInstallJournaledAfterTheQuestionIsNotUndoneOver) {
  ExistingRecordFile();
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const UndoPlan plan = PlanUndo(*os_, LocationPath(), folders_);
  ASSERT_TRUE(plan.found) << Utf8(plan.said.message);
  ASSERT_EQ(plan.preview.entry.number, 1);

  Source("5def.txt", {"1 600000 20170808 2"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const Tree installed = Files();
  const UndoResult refused = CarryOutUndo(*os_, LocationPath(), folders_, plan, false);
  EXPECT_EQ(refused.status, UndoStatus::kRefused) << Utf8(refused.message);
  EXPECT_EQ(refused.entry_number, 1);
  EXPECT_TRUE(Contains(refused.message, "第 2 次安装")) << Utf8(refused.message);
  EXPECT_EQ(Files(), installed);
}

// Another program that takes no lock appends to a file undo holds, between
// its look and its cut (POSIX; Windows keeps it out, as the file is held
// without sharing): the file is left as the other program left it, named,
// and the rest taken back.
TEST_F(UndoTest, AForeignAppendToAHeldFileIsLeftAndNamed) {
  ExistingRecordFile();
  Source("5abc.txt", {"1 600000 20170807 1.25", "0 000001 20170807 2"});
  ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
  const std::string installed = folder_.ReadFile(kRecord);
  const std::string foreign = Records({{20170901u, 4.0f}});

  FaultyOs faulty(*os_);
  faulty.SetRecordFilesHeldAtOnce(os_->RecordFilesHeldAtOnce());
  bool appended = false;
  faulty.RunBefore(testing::OsCall::kSize, [&](const std::u16string& path) {
    if (!testing::EndsWith(Utf8(path), "1_600000.dat")) return false;
    appended = folder_.AppendToFile(kRecord, foreign);
    return true;
  });
  const UndoResult undone = Undo(0, &faulty);
  EXPECT_FALSE(folder_.Exists("orvane/t0002/signals/signals_user_5/0_000001.dat"));
  if (!appended) {
    EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    return;
  }
  EXPECT_EQ(undone.status, UndoStatus::kFailed) << Utf8(undone.message);
  EXPECT_TRUE(Contains(undone.message, "1_600000.dat")) << Utf8(undone.message);
  EXPECT_EQ(folder_.ReadFile(kRecord), installed + foreign);
}

}  // namespace
}  // namespace velmora
