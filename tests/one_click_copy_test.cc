// The one-click install takes the lines of the "DZH_" copies its Orvane
// import writes without reading them back: it must leave exactly what the
// Orvane command followed by the DZH command leaves, which read every copy
// from the disk. Compared byte for byte: the record files, the copies, the
// journal entry, and each command's result with its summary.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "install/import_commands.h"
#include "install/install_run.h"
#include "journal/journal_format.h"
#include "journal/journal_writer.h"
#include "tests/support/install_fixture.h"

namespace velmora {
namespace {

using testing::Lines;
using testing::Utf8;

// Every field of a result, as text, so that a difference shows where it is.
std::string Describe(const CommandResult& result) {
  std::ostringstream out;
  out << "outcome " << static_cast<int>(result.outcome) << " message " << Utf8(result.error.message) << " notice " << Utf8(result.notice)
      << " file " << Utf8(result.source_file) << " line " << result.line_number << " part "
      << static_cast<int>(result.failed_part) << " text " << Utf8(result.line) << " path "
      << Utf8(result.path) << " code " << result.error.code << " gone " << result.copy_source_gone
      << "\nnot installed:";
  for (const auto& name : result.not_installed) out << " " << Utf8(name);
  const InstallSummary& summary = result.summary;
  const auto counts = [&out](const InstallCounts& c) {
    out << " " << c.records_added << "/" << c.files_added_to << "/" << c.days_present << "/"
        << c.days_different << "/" << c.values_corrected << "/" << c.empty_as_zero << "/"
        << c.lines_gated << "/" << c.header_lines << "/" << c.days_repeated << "/"
        << c.days_repeated_different << "/" << c.odd_codes;
  };
  out << "\nsummary " << Utf8(summary.label) << " total";
  counts(summary.total);
  for (const auto& file : summary.files) {
    out << "\n  " << Utf8(file.name);
    counts(file.counts);
  }
  out << "\ndays:";
  for (const auto& day : summary.days_added) out << " " << day.key << "x" << day.records;
  for (const auto* days : {&summary.named.different, &summary.named.repeated,
                           &summary.named.corrected}) {
    out << "\nnamed:";
    for (const auto& day : *days) {
      out << " " << Utf8(day.source_file) << "|" << Utf8(day.record_file) << "|" << day.key << "|"
          << day.kept_bits << "|" << day.other_bits;
    }
  }
  out << "\nodd:";
  for (const auto& line : summary.odd_code_lines) {
    out << " " << Utf8(line.source_file) << ":" << line.line_number << ":"
        << Utf8(line.record_name);
  }
  return out.str();
}

std::string Describe(const std::vector<CommandResult>& results) {
  std::string text;
  for (const auto& result : results) text += Describe(result) + "\n====\n";
  return text;
}

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // below the test folder
};

std::string Utf8Bom(const std::string& text) { return "\xEF\xBB\xBF" + text; }

const std::vector<Case> kCases = {
    {"a new copy, both markets, a day given twice, an empty value",
     {{"src/5abc.txt", Lines({"1 600000 20170807 1.25", "0 000001 20170807 -3",
                              "1 600000 20170808", "1 600000 20170807 9.5",
                              "0 000001 20170808 2.5e1", "too short", "1 600000 20170809 7"})}}},
    {"a copy from an earlier run beside a new one, and an old copy rewritten",
     {{"src/DZH_9gone.txt", Lines({"sh600000\t2017-08-07\t4", "sz000001\t2017-08-09\t5"})},
      {"src/DZH_5abc.txt", Lines({"sh600001\t2017-08-01\t8"})},
      {"src/5abc.txt", Lines({"1 600000 20170807 1.25", "1 600000 20170810 2"})}}},
    {"a line that fails in the Orvane import",
     {{"src/5abc.txt", Lines({"1 600000 20170807 1.25", "1 600000 20170808 x1", "1 600000 20170809 3"})},
      {"src/DZH_9gone.txt", Lines({"sh600000\t2017-08-07\t4"})}}},
    {"a line whose date only the DZH import refuses",
     {{"src/5abc.txt", Lines({"1 600000 20170807 1.25", "1 600000 20171340 2", "1 600000 20170809 3"})}}},
    {"a short date, read into the copy as it stands",
     {{"src/5abc.txt", Lines({"1 600000 20170807 1.25", "1 600000 2017", "1 600000 20170809 3"})}}},
    {"the same stock and day from two files and two markets",
     {{"src/5a.txt", Lines({"1 600000 20170807 1", "2 600000 20170807 2", "1 600000 20170808 3"})},
      {"src/5b.txt", Lines({"2 600000 20170808 4", "1 600000 20170807 5", "0 600000 20170807 6"})},
      {"src/12c.txt", Lines({"1 600000 20170807 7"})}}},
    {"a code the copy cannot hold in its code page",
     {{"src/5abc.txt", Utf8Bom(Lines({"1 600000 20170807 1", "1 6\xF0\x9F\x98\x80" "000 20170807 2",
                                      "1 600000 20170808 3"}))}}},
    {"a broken DZH record file",
     {{"src/5abc.txt", Lines({"1 600000 20170807 1.25", "1 600001 20170807 2"})},
      {"dzh/userdata/selfdata/DZH_5abc/sh600001.dat", "12345"}}},
    {"a numbered file without accepted lines", {{"src/5abc.txt", Lines({"header", ""})}}},
    {"record files that hold some of the days already, one with another value",
     {{"src/5abc.txt", Lines({"1 600000 20170807 1.25", "1 600000 20170808 2", "0 000001 20170807 3"})},
      {"dzh/userdata/selfdata/DZH_5abc/sh600000.dat",
       testing::Records({{1502064000u, 1.25f}, {1502150400u, 9.0f}})}}},
};

class OneClickCopyTest : public testing::JournaledInstallFixture {
 protected:
  // The case's files in fresh folders, without any journal.
  void LayOut(const Case& c) {
    for (const std::string top : {"src", "orvane", "dzh", "安装记录"}) {
      if (folder_.Exists(top)) folder_.Remove(top);
    }
    MakeInstallFolders();
    for (const auto& [path, bytes] : c.files) {
      const size_t slash = path.rfind('/');
      folder_.MakeFolder(path.substr(0, slash));
      folder_.WriteFile(path, bytes);
    }
  }

  // The Orvane command, then, unless it failed, the DZH command, in one
  // journal entry as the one-click install writes it.
  std::vector<CommandResult> TwoCommands(DayConflict conflict) {
    JournalHeader header;
    header.command = conflict == DayConflict::kOverwriteDifferent ? u"correct all" : u"all";
    header.location_path = LocationPath();
    header.folders = folders_;
    Result<std::unique_ptr<InstallJournal>> journal =
        InstallJournal::Start(*os_, JournalFolderFor(LocationPath()), header);
    EXPECT_TRUE(journal.ok());
    CommandOptions options;
    options.journal = journal.value.get();
    options.conflict = conflict;
    std::vector<CommandResult> results{RunOrvaneImport(folders_, conversions_, *os_, options)};
    if (results.back().outcome != CommandOutcome::kFailed) {
      results.push_back(RunDzhImport(folders_, conversions_, *os_, options));
    }
    journal.value->Finish();
    return results;
  }

  // The tree, each journal entry without the time it was begun (in its
  // name, its time line and the check of its header), and without the
  // install lock, which only the one-click install took.
  testing::Tree Files() const {
    testing::Tree tree;
    for (const auto& [path, bytes] : folder_.Snapshot()) {
      const bool in_journal = path.rfind(kJournalFolder, 0) == 0;
      const bool is_entry = path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
      if (in_journal && !is_entry && path != kJournalFolder) continue;
      if (!in_journal || !is_entry) {
        tree[path] = bytes;
        continue;
      }
      std::istringstream lines(bytes);
      std::string entry;
      std::string line;
      bool header_checked = false;
      while (std::getline(lines, line)) {
        if (line.rfind(Utf8(journal_format::kTimeLabel), 0) == 0) continue;
        if (!header_checked && line.rfind(Utf8(journal_format::kCheckLabel), 0) == 0) {
          header_checked = true;
          continue;
        }
        entry += line + "\n";
      }
      tree[std::string(kJournalFolder) + "entry " + path.substr(std::string(kJournalFolder).size(), 6)] =
          entry;
    }
    return tree;
  }
};

// Installs and corrections alike (a correction overwrites what the copy's
// lines say differently).
TEST_F(OneClickCopyTest, LeavesWhatTheTwoCommandsLeave) {
  for (const DayConflict conflict : {DayConflict::kKeepFirst, DayConflict::kOverwriteDifferent}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) +
                   (conflict == DayConflict::kOverwriteDifferent ? ", corrected" : ""));
      LayOut(c);
      const std::vector<CommandResult> one_click = Install(InstallCommand::kAll, conflict);
      const testing::Tree one_click_files = Files();
      LayOut(c);
      std::vector<CommandResult> two_commands = TwoCommands(conflict);
      // The one-click install also names the DZH import's files as not
      // installed when its Orvane import fails.
      ASSERT_FALSE(one_click.empty());
      if (one_click.front().outcome == CommandOutcome::kFailed) {
        two_commands.front().not_installed = one_click.front().not_installed;
      }
      EXPECT_EQ(Describe(one_click), Describe(two_commands));
      EXPECT_EQ(one_click_files, Files());
    }
  }
}

}  // namespace
}  // namespace velmora
