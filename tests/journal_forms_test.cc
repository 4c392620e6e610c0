// The compact form of the journal (format 4) against the form before it
// (format 3): the same install written in either form reads back alike,
// record file for record file, digest for digest and mark for mark, and is
// taken back alike; and the base64 of the record digests, which a field of
// any other length or alphabet makes match nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sha256.h"
#include "base/text_helpers.h"
#include "base/unicode.h"
#include "install/install_run.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_data.h"
#include "undo/undo.h"

namespace velmora {
namespace {

using testing::Utf8;


std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    const size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

// A format-4 entry as format 3 wrote the same install: each record file on
// a line of its own with its whole path and its digests in hexadecimal,
// each step's digest line in hexadecimal.
std::string AsFormat3(const std::string& text, const FolderSettings& folders) {
  std::string out;
  std::string step;
  journal_format::RecordFilePlace place;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::vector<std::string> fields = SplitTabs(line);
    if (line == "格式\t4") {
      line = "格式\t3";
    } else if (fields[0] == "记录目录") {
      place.dzh = fields[1] == "大智慧";
      place.folder = Utf8ToUtf16(fields[2]);
      continue;
    } else if (fields[0] == "文件") {
      const bool created = fields[1][0] == '*';
      const std::string lengths = fields[1].substr(created ? 1 : 0);
      const uint64_t old_size = std::stoull(lengths.substr(0, lengths.find('+')));
      const uint64_t added = std::stoull(lengths.substr(lengths.find('+') + 1));
      std::vector<uint32_t> digests;
      std::u16string hex;
      if (fields[2] != "-") {
        EXPECT_TRUE(journal_format::DecodeRecordDigests(fields[2], digests));
        for (const uint32_t digest : digests) AppendHex(hex, digest, 8, HexCase::kUpper);
      }
      place.name = Utf8ToUtf16(fields[3]);
      line = "记录文件\t" + std::string(created ? "新建" : "已有") + "\t" + std::to_string(old_size) + "\t" +
             std::to_string(old_size + added) + "\t" + (hex.empty() ? "-" : Utf8(hex)) + "\t" +
             Utf8(journal_format::JoinRecordFilePath(folders, place));
    } else if (fields[0] == "校验") {
      line = "校验\t" + Sha256Hex(step).substr(0, 16);
      out += line + "\n";
      step.clear();
      continue;
    }
    step += line + "\n";
    out += line + "\n";
  }
  return out;
}

// What undo takes from an entry's record files.
std::string RecordFilesSaid(const JournalEntry& entry) {
  std::string text;
  for (const JournaledRecordFile& file : entry.record_files) {
    text += Utf8(file.path) + " " + std::to_string(file.created) + " " + std::to_string(file.old_size) +
            "-" + std::to_string(file.new_size) + " mark " + std::to_string(static_cast<int>(file.mark)) +
            " " + std::to_string(file.appended.per_record) + ":";
    for (const uint32_t digest : file.appended.records) text += " " + std::to_string(digest);
    for (const ValueOverwrite& overwrite : file.overwrites) text += " @" + std::to_string(overwrite.offset);
    text += "\n";
  }
  for (const auto& path : entry.made_files) text += "made " + Utf8(path) + "\n";
  return text + (entry.damaged ? "damaged" : "") + (entry.finished ? "finished" : "");
}

class JournalFormsTest : public testing::JournaledInstallFixture {};

// One install with files made and appended to, in both programs, read in
// both forms, whole and stopped after each step; then taken back from the
// format-3 entry.
TEST_F(JournalFormsTest, AnInstallReadsAndIsTakenBackAlikeInFormat3) {
  folder_.MakeFolder(testing::kUser5);
  folder_.WriteFile(std::string(testing::kUser5) + "1_600000.dat", testing::Records({{20170801u, 9.0f}}));
  Source("5abc.txt", {"1 600000 20170807 1.25", "1 600000 20170808 2.5", "0 000001 20170807 3"});
  Source("资金流向.txt", {"sh600000\t2017-08-07\t7", "sz000001\t2017-08-08\t8"});
  const testing::Tree before = Files();
  ASSERT_EQ(Install(InstallCommand::kAll).size(), 2u);
  std::string entry_path;
  for (const auto& [path, bytes] : folder_.Snapshot()) {
    if (testing::StartsWith(path, kJournalFolder) && testing::EndsWith(path, ".txt")) entry_path = path;
  }
  const std::string compact = folder_.ReadFile(entry_path);
  const std::string older = AsFormat3(compact, folders_);
  ASSERT_NE(older.find("\n格式\t3\n"), std::string::npos);
  ASSERT_EQ(older.find("\n文件\t"), std::string::npos);

  const JournalEntry read = ParseJournalEntry(compact);
  EXPECT_TRUE(read.compact);
  EXPECT_FALSE(read.damaged);
  ASSERT_EQ(read.record_files.size(), 6u);  // two in Orvane, two in each DZH series
  EXPECT_EQ(RecordFilesSaid(ParseJournalEntry(older)), RecordFilesSaid(read));
  // Stopped after each step: the same files, at the same marks.
  size_t steps = 0;
  for (size_t at = compact.find("\n校验\t"), older_at = older.find("\n校验\t"); at != std::string::npos;
       at = compact.find("\n校验\t", at + 1), older_at = older.find("\n校验\t", older_at + 1)) {
    ASSERT_NE(older_at, std::string::npos);
    const size_t end = compact.find('\n', at + 1) + 1;
    const size_t older_end = older.find('\n', older_at + 1) + 1;
    EXPECT_EQ(RecordFilesSaid(ParseJournalEntry(older.substr(0, older_end))),
              RecordFilesSaid(ParseJournalEntry(compact.substr(0, end))));
    ++steps;
  }
  EXPECT_GE(steps, 8u);

  folder_.WriteFile(entry_path, older);
  const UndoResult undone = RunUndo(*os_, LocationPath(), folders_, false);
  EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
  folder_.Remove("src/DZH_5abc.txt");
  EXPECT_EQ(Files(), before);
}

TEST(JournalDigestsTest, ReadBackAsWrittenAndAnyOtherFieldMatchesNothing) {
  struct Case {
    const char* name;
    std::vector<uint32_t> digests;
  };
  const Case cases[] = {{"none", {}},
                        {"one", {0x01020304u}},
                        {"two", {0xFFFFFFFFu, 0}},
                        {"three, a whole number of base64 groups", {1, 0x80000000u, 0x7F7F7F7Fu}},
                        {"five", {5, 4, 3, 2, 0xDEADBEEFu}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes;
    for (const uint32_t digest : c.digests) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(digest >> shift));
    }
    std::string field;
    journal_format::AppendBase64(bytes.data(), bytes.size(), field);
    EXPECT_EQ(field.size(), (bytes.size() * 8 + 5) / 6);
    std::vector<uint32_t> read;
    EXPECT_TRUE(journal_format::DecodeRecordDigests(field, read));
    EXPECT_EQ(read, c.digests);
  }
  const char* const wrong[] = {"A", "AAAA", "AAAAAAAAA", "AQIDB%", "AQID\tA", "AQIDBA=="};
  for (const char* field : wrong) {
    SCOPED_TRACE(field);
    std::vector<uint32_t> read;
    EXPECT_FALSE(journal_format::DecodeRecordDigests(field, read));
  }
}

}  // namespace
}  // namespace velmora
