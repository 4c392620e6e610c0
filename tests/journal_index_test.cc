// The journal's index: the history, undo's choice and the later-installs
// check read it instead of every entry, and it is never trusted over the
// entries: missing, damaged, of another form or out of step with the
// entries' files, it is made again from them; what it says of an undo that
// is not there never makes undo pass an install over; and an index that
// cannot be written fails nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "install/install_run.h"
#include "history/install_history.h"
#include "journal/journal_format.h"
#include "journal/journal_index.h"
#include "journal/journal_reader.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_data.h"
#include "undo/undo.h"

namespace velmora {
namespace {

using testing::Utf8;

constexpr char kIndex[] = "安装记录/安装记录索引.idx";

// What the history and undo's choice take from an entry.
std::string Summary(const JournalEntry& entry) {
  std::string text = std::to_string(entry.number) + " " + Utf8(entry.command) + " " +
                     std::to_string(entry.undoes) + " " + std::to_string(entry.records_added) + " " +
                     std::to_string(entry.changed_something()) + std::to_string(entry.damaged) +
                     std::to_string(entry.finished) + std::to_string(entry.failed);
  for (const auto& name : entry.source_files) text += " " + Utf8(name);
  for (const auto& copy : entry.copies) text += " " + Utf8(copy.path) + "=" + std::to_string(copy.length);
  for (const auto& days : entry.days_added) text += " " + Utf8(days.first) + "~" + Utf8(days.last);
  return text;
}

std::vector<std::string> Summaries(const std::vector<JournalEntry>& entries) {
  std::vector<std::string> lines;
  for (const JournalEntry& entry : entries) lines.push_back(Summary(entry));
  return lines;
}

class JournalIndexTest : public testing::JournaledInstallFixture {
 protected:
  std::u16string Folder() const { return JournalFolderFor(LocationPath()); }
  std::filesystem::path Native(const std::string& relative) const {
    return std::filesystem::u8path(Utf8(PathForDisplay(folder_.Path(relative))));
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& [path, bytes] : folder_.Snapshot()) {
      if (testing::StartsWith(path, kJournalFolder) && testing::EndsWith(path, ".txt")) names.push_back(path);
    }
    return names;
  }
  // Every entry as written an hour ago, and the index written since: its
  // lines are trusted.
  void AgeTheEntries() {
    for (const std::string& entry : Entries()) {
      std::filesystem::last_write_time(
          Native(entry), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    UpdateJournalIndex(*os_, Folder());
  }
  std::vector<std::string> FromTheEntries() const {
    std::vector<JournalEntry> whole = ReadJournal(*os_, Folder());
    std::vector<JournalEntry> summaries;
    for (const JournalEntry& entry : whole) summaries.push_back(SummaryOf(entry));
    return Summaries(summaries);
  }
  void Installs(int count) {
    for (int i = 0; i < count; ++i) {
      Source("5abc.txt", {"1 600000 " + std::to_string(20240205 + i) + " " + std::to_string(i + 1)});
      ASSERT_EQ(Install(InstallCommand::kOrvane)[0].outcome, CommandOutcome::kInstalled);
    }
  }
};

TEST_F(JournalIndexTest, IsMadeAgainWhenMissingDamagedOrOutOfStepWithTheEntries) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const auto edit = [this](const std::string& path, const std::string& from, const std::string& to) {
    std::string text = folder_.ReadFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
    folder_.WriteFile(path, text);
  };
  const Case cases[] = {
      {"missing", [this] { folder_.Remove(kIndex); }},
      {"a line changed by hand", [&] { edit(kIndex, "\tOrvane\t", "\tOrvane\t\t"); }},
      {"of another form", [&] { edit(kIndex, "\n格式\t1\n", "\n格式\t9\n"); }},
      {"an entry added behind it",
       [this] {
         folder_.WriteFile("安装记录/000004-20240301-200000-orvane.txt", folder_.ReadFile(Entries().back()));
       }},
      {"an entry removed behind it", [this] { folder_.Remove(Entries()[1]); }},
      {"an entry changed behind it, its length kept",
       [&, this] {
         const std::string last = Entries().back();
         edit(last, "\n新增记录\t1\n", "\n新增记录\t7\n");
         std::filesystem::last_write_time(
             Native(last), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(30));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installs(3);
    AgeTheEntries();
    ASSERT_TRUE(folder_.Exists(kIndex));
    c.change();
    const std::vector<std::string> expected = FromTheEntries();
    EXPECT_EQ(Summaries(ReadJournalSummaries(*os_, Folder())), expected);
    // The history and undo's choice see the same.
    const std::vector<HistoryItem> history = ReadInstallHistory(*os_, LocationPath());
    ASSERT_EQ(history.size(), expected.size());
    EXPECT_EQ(Summary(history.front().entry), expected.back());
    // A missing or damaged index is written again at once, and then read.
    EXPECT_TRUE(folder_.Exists(kIndex));
    EXPECT_EQ(Summaries(ReadJournalSummaries(*os_, Folder())), expected);
    folder_.Remove("orvane");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

// Where the index fits an entry's file, by name, length and time, the
// entry is not read: the history of years reads one small file.
TEST_F(JournalIndexTest, IsReadInsteadOfTheEntriesWhereItFitsThem) {
  Installs(2);
  AgeTheEntries();
  const std::string last = Entries().back();
  const auto written = std::filesystem::last_write_time(Native(last));
  std::string text = folder_.ReadFile(last);
  const size_t at = text.find("\n新增记录\t1\n");
  ASSERT_NE(at, std::string::npos);
  text[at + 14] = '7';
  folder_.WriteFile(last, text);
  std::filesystem::last_write_time(Native(last), written);
  EXPECT_EQ(ReadJournalSummaries(*os_, Folder()).back().records_added, 1u);
  EXPECT_EQ(ReadJournal(*os_, Folder()).back().damaged, true);
}

// The index says an undo took back install 2, of an undo entry that is not
// in the journal: undo still takes back install 2, and the history does not
// call it taken back. So does an index changed by hand to say install 2 is
// an undo.
TEST_F(JournalIndexTest, NeverMakesUndoPassOverAnInstallItWronglyCallsTakenBack) {
  struct Case {
    const char* name;
    bool reseal;  // the index's digest line made to fit again
  };
  const Case cases[] = {{"a line for an undo entry that is not there", true},
                        {"install 2's line changed to an undo, unsealed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installs(2);
    AgeTheEntries();
    std::string index = folder_.ReadFile(kIndex);
    const size_t line_start = index.find("\n条目\t000002-") + 1;
    ASSERT_NE(line_start, 0u) << index;
    const size_t line_end = index.find('\n', line_start) + 1;
    std::vector<std::string> fields;
    for (size_t at = line_start; at < line_end;) {
      const size_t end = std::min(index.find('\t', at), line_end - 1);
      fields.push_back(index.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_GT(fields.size(), 8u);
    fields[6] = "undo";  // the command
    fields[7] = "2";     // the install it takes back
    std::string body;
    if (c.reseal) {
      fields[1] = "000003-20240301-200000-undo.txt";
      body = index.substr(0, line_end);
    } else {
      body = index.substr(0, line_start);
    }
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
    body += line + "\n";
    if (c.reseal) {
      body += index.substr(line_end, index.rfind("校验\t") - line_end);
      body += journal_format::CompactCheckLine(body);
    } else {
      body += index.substr(line_end);
    }
    folder_.WriteFile(kIndex, body);

    const std::vector<HistoryItem> history = ReadInstallHistory(*os_, LocationPath());
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(history[0].states.empty()) << Utf8(HistoryItemLine(history[0]));
    const UndoResult undone = RunUndo(*os_, LocationPath(), folders_, false);
    EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
    EXPECT_EQ(undone.entry_number, 2);
    folder_.Remove("orvane");
    folder_.Remove("安装记录");
    MakeInstallFolders();
  }
}

// An index that cannot be written (a folder stands in its place) fails no
// install, and the history still reads every entry.
TEST_F(JournalIndexTest, ThatCannotBeWrittenFailsNothing) {
  folder_.MakeFolder("安装记录/安装记录索引.idx");
  Installs(2);
  EXPECT_EQ(ReadInstallHistory(*os_, LocationPath()).size(), 2u);
  EXPECT_TRUE(folder_.IsDirectory("安装记录/安装记录索引.idx"));
  EXPECT_FALSE(folder_.Exists("安装记录/安装记录索引.idx.part"));
  EXPECT_EQ(RunUndo(*os_, LocationPath(), folders_, false).entry_number, 2);
}

}  // namespace
}  // namespace velmora
