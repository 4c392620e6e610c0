// The contract of the OS layer, checked against the real system of each
// build: the POSIX layer natively and the Win32 layer under Wine run this
// same source. Paths are spelt as the engine spells them, with "\" between
// parts and Chinese names, on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "os/os.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using Entries = std::vector<std::pair<std::string, bool>>;  // name, is a directory

// Both builds are held to these same numbers, so the POSIX layer has to report its failures in the
// Win32 numbering and not as errno values.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kSharingViolation = 32;
constexpr int kFileExists = 80;
constexpr int kNotRegularFile = 222;

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

// Reads to the end in small pieces, so that sequential reads are exercised.
template <typename File>
std::string ReadToEnd(File& file) {
  // A read of 0 bytes is the end, so 16 bytes arrive as 5, 5, 5 and 1, then 0. A failed read is
  // reported and ends the loop with what was read so far. EXPECT is used because ASSERT returns
  // without a value and does not compile in a function that returns a string.
  std::string content;
  char buffer[5];
  for (;;) {
    const Result<size_t> read = file.Read(buffer, sizeof(buffer));
    EXPECT_TRUE(read.ok()) << Utf8(read.error.message);
    if (!read.ok() || read.value == 0) return content;
    content.append(buffer, read.value);
  }
}

// A failure with `code` and the system's own text, trimmed as promised.
void ExpectSystemError(const Error& error, int code) {
  // The code is checked without stopping, but an empty message must stop the helper, since back()
  // on an empty string is undefined. Comparing with a blank also catches a CR or LF left at the
  // end. The ASSERT leaves only this helper; the calling test goes on.
  EXPECT_EQ(error.code, code) << Utf8(error.message);
  ASSERT_FALSE(error.message.empty());
  const char16_t last = error.message.back();
  EXPECT_TRUE(last > u' ' && last != u'.') << "untrimmed: " << Utf8(error.message);
}

class OsTest : public ::testing::Test {
 protected:
  // `relative` in the engine's spelling, "\" between parts.
  std::u16string EnginePath(const std::string& relative) const {
    // Nothing is put between the two parts, so Root() has to end in a separator and `relative`
    // must not start with one.
    return folder_.Root() + Utf8ToUtf16(relative);
  }

  // ListFolder gives entries and no error, so a missing folder and an empty one look alike here.
  // Sorting the UTF-8 names by bytes puts ASCII names ahead of Chinese ones, the order in which
  // the expected lists must be written.
  Entries List(const std::string& relative_folder) const {
    Entries found;
    for (const DirEntry& entry : os_->ListFolder(EnginePath(relative_folder))) {
      found.emplace_back(Utf8(entry.name), entry.is_directory);
    }
    std::sort(found.begin(), found.end());  // enumeration order is the system's
    return found;
  }

  std::unique_ptr<Os> os_ = MakeSystemOs();
  velmora::testing::TestFolder folder_;
};

TEST_F(OsTest, ListFolderReturnsEveryEntryWithItsKind) {
  folder_.WriteFile("源文件/a.txt", "1");
  folder_.WriteFile("源文件/b.TXT", "2");
  folder_.WriteFile("源文件/股软位置.txt", "3");
  folder_.WriteFile("源文件/other.dat", "4");
  folder_.MakeFolder("源文件/c.txt");
  folder_.WriteFile("源文件/c.txt/inner.txt", "5");

  // inner.txt is absent because a listing does not go down into subfolders. c.txt is listed as a
  // folder in spite of its file-like name, and "." and ".." must not appear.
  const Entries all = {{"a.txt", false},
                       {"b.TXT", false},
                       {"c.txt", true},
                       {"other.dat", false},
                       {"股软位置.txt", false}};
  const struct {
    const char* folder;
    Entries expected;
  } cases[] = {
      {"源文件", all},
      {"源文件\\", all},  // a setting with its trailing separator
      {"源文件\\c.txt", {{"inner.txt", false}}},
      {"缺少的文件夹", {}},
      {"源文件\\a.txt", {}},  // a file is no folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(List(c.folder), c.expected);
  }
}

TEST_F(OsTest, FileExistsOnlyForFiles) {
  folder_.WriteFile("股软位置.ini", "x");
  folder_.WriteFile("源文件/a.txt", "");
  folder_.MakeFolder("源文件/c.txt");

  // A path through a missing folder must answer false just as a missing file does; the call has no
  // way to report an error.
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"股软位置.ini", true},
      {"源文件\\a.txt", true},  // empty, still a file
      {"源文件\\c.txt", false},  // a folder
      {"源文件", false},
      {"源文件\\none.txt", false},
      {"缺少的文件夹\\a.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(os_->FileExists(EnginePath(c.path)), c.exists);
  }
}

TEST_F(OsTest, CreateFoldersMakesEveryMissingParent) {
  // The two spellings differ because the layer must take "\", "/", a mixture, doubled separators
  // and a trailing one, while TestFolder is asked with "/" alone.
  const struct {
    const char* path;
    const char* created;  // as TestFolder spells it
  } cases[] = {
      {"新建\\一\\二\\三", "新建/一/二/三"},
      {"signals\\signals_user_5\\", "signals/signals_user_5"},
      {"mixed/a\\b/c", "mixed/a/b/c"},
      {"doubled\\\\x", "doubled/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Error first = os_->CreateFolders(EnginePath(c.path));
    EXPECT_EQ(first.code, 0) << Utf8(first.message);
    EXPECT_TRUE(folder_.IsDirectory(c.created));
    const Error again = os_->CreateFolders(EnginePath(c.path));
    EXPECT_EQ(again.code, 0) << "an existing folder is success: " << Utf8(again.message);
  }
}

TEST_F(OsTest, CreateFoldersFailsWhereAFileIsInTheWay) {
  folder_.WriteFile("blocker", "keep");
  // The three paths put the file at the end, directly above the end, and two levels above it. Only
  // a failure with a message is required, not a certain code.
  for (const char* path : {"blocker", "blocker\\sub", "blocker\\sub\\deeper"}) {
    SCOPED_TRACE(path);
    const Error error = os_->CreateFolders(EnginePath(path));
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(error.message.empty());
  }
  EXPECT_EQ(folder_.ReadFile("blocker"), "keep");
}

TEST_F(OsTest, PathsIgnoreLetterCaseExactlyWhereTheSystemDoes) {
  folder_.WriteFile("Signals/SH600000.dat", "x");
  // The layer's claim is compared with what a real lookup does. Both the folder and the file name
  // change their case, so a system that tells cases apart must find neither spelling.
  const bool ignores = os_->PathsIgnoreLetterCase();
  for (const char* path : {"signals\\sh600000.dat", "SIGNALS\\Sh600000.DAT"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(os_->FileExists(EnginePath(path)), ignores);
  }
}

TEST_F(OsTest, OpenForReadingFailsWithTheSystemsError) {
  folder_.MakeFolder("源文件");
  // The folder exists and only the file is missing, which is why the code is 2 and not 3.
  ExpectSystemError(os_->OpenForReading(EnginePath("源文件\\none.txt")).error, kFileNotFound);
}

// A folder where a file is expected is refused by what it is, in every role
// (the FIFOs and devices of POSIX: tests/special_files).
TEST_F(OsTest, AFolderIsNoFileToOpenOrCreate) {
  folder_.MakeFolder("源文件/c.txt");
  const std::u16string path = EnginePath("源文件\\c.txt");
  // CreateRecordFile must also answer with the kind of thing in the way, and not with kFileExists
  // as it does for an existing file. The message is the layer's own Chinese text, the same on both
  // systems, so it is compared whole.
  const Error errors[] = {
      os_->OpenForReading(path).error,
      os_->CreateTextFile(path).error,
      os_->OpenRecordFile(path).error,
      os_->CreateRecordFile(path).error,
  };
  for (const Error& error : errors) {
    EXPECT_EQ(error.code, kNotRegularFile) << Utf8(error.message);
    EXPECT_EQ(Utf8(error.message), "不是普通文件，而是文件夹");
  }
  EXPECT_TRUE(folder_.IsDirectory("源文件/c.txt"));
}

TEST_F(OsTest, OpenForReadingSharesWithOtherReaders) {
  const std::string content = "\xB9\xC9\xC8\xED\r\nsecond line\r\n";
  folder_.WriteFile("源文件/股软位置.txt", content);
  const std::u16string path = EnginePath("源文件\\股软位置.txt");

  auto first = os_->OpenForReading(path);
  ASSERT_TRUE(first.ok()) << Utf8(first.error.message);
  // Both files stay open together and each keeps its own position: reading the first to its end
  // must leave the second at the start. The content is not UTF-8, so the bytes have to come back
  // unconverted.
  auto second = os_->OpenForReading(path);
  ASSERT_TRUE(second.ok()) << Utf8(second.error.message);
  EXPECT_EQ(ReadToEnd(*first.value), content);
  EXPECT_EQ(ReadToEnd(*second.value), content);
}

// show reads one open record file again and in several places in turn.
TEST_F(OsTest, ReadAtReadsFromAnyOffsetOfTheOpenFile) {
  const std::string content = "0123456789abcdef";
  folder_.WriteFile("signals_user_5/1_600000.dat", content);
  auto file = os_->OpenForReading(EnginePath("signals_user_5\\1_600000.dat"));
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  EXPECT_EQ(ReadToEnd(*file.value), content);
  struct Case {
    uint64_t offset;
    std::string bytes;  // asked for 8
  };
  // The file has 16 bytes, so 8 asked for at offset 10 give only 6, and offset 16 gives none
  // without an error. An offset of 2^33 cut to 32 bits would become 0 and wrongly return
  // "01234567".
  const Case cases[] = {
      {0, "01234567"}, {10, "abcdef"}, {3, "3456789a"}, {16, ""}, {uint64_t{1} << 33, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    char buffer[8];
    const Result<size_t> read = file.value->ReadAt(c.offset, buffer, sizeof buffer);
    ASSERT_TRUE(read.ok()) << Utf8(read.error.message);
    // The buffer has no closing zero, so the string is built from the count that was read.
    EXPECT_EQ(std::string(buffer, read.value), c.bytes);
  }
}

// A text copy being written is nobody else's: no reader sees it half
// written, no second writer empties it.
TEST_F(OsTest, CreateTextFileEmptiesAndKeepsEveryOtherOpenOut) {
  folder_.WriteFile("源文件/DZH_5abc.txt", "an older copy, longer than the new one");
  const std::u16string path = EnginePath("源文件\\DZH_5abc.txt");

  auto file = os_->CreateTextFile(path);
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  // TestFolder can look into the file while the layer's own opens are refused. The old text is
  // longer than the new one, so a file that was not emptied would show its old tail behind the new
  // line.
  EXPECT_EQ(folder_.ReadFile("源文件/DZH_5abc.txt"), "");
  ASSERT_EQ(file.value->Write("sh600000\r\n", 10).code, 0);
  ExpectSystemError(os_->OpenForReading(path).error, kSharingViolation);
  // This refused call is the risky one: a layer that emptied the file before finding it held would
  // destroy the ten bytes just written. The hold has to be won before anything is cut.
  ExpectSystemError(os_->CreateTextFile(path).error, kSharingViolation);
  ExpectSystemError(os_->OpenRecordFile(path).error, kSharingViolation);
  EXPECT_EQ(folder_.ReadFile("源文件/DZH_5abc.txt"), "sh600000\r\n") << "not emptied again";

  EXPECT_EQ(file.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("源文件/DZH_5abc.txt"), "sh600000\r\n");
  EXPECT_TRUE(os_->OpenForReading(path).ok()) << "closing releases the file";
}

TEST_F(OsTest, AReaderKeepsWritersOutButNotOtherReaders) {
  folder_.WriteFile("源文件/DZH_5abc.txt", "sh600000\r\n");
  const std::u16string path = EnginePath("源文件\\DZH_5abc.txt");
  auto reader = os_->OpenForReading(path);
  ASSERT_TRUE(reader.ok()) << Utf8(reader.error.message);
  // A refused writer must leave the reader's file at its full length, so the refusal has to come
  // before the emptying.
  ExpectSystemError(os_->CreateTextFile(path).error, kSharingViolation);
  EXPECT_EQ(folder_.ReadFile("源文件/DZH_5abc.txt"), "sh600000\r\n");
  EXPECT_TRUE(os_->OpenForReading(path).ok());
}

TEST_F(OsTest, CreateTextFileMakesANewFileButNoFolder) {
  folder_.MakeFolder("源文件");
  auto file = os_->CreateTextFile(EnginePath("源文件\\新.txt"));
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  EXPECT_EQ(file.value->Write("1", 1).code, 0);
  EXPECT_EQ(file.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("源文件/新.txt"), "1");

  // The missing folder is not made on the way, so a caller has to call CreateFolders first.
  const auto missing = os_->CreateTextFile(EnginePath("缺少的文件夹\\新.txt"));
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error.message.empty());
  EXPECT_FALSE(folder_.Exists("缺少的文件夹"));
}

class RecordFileTest : public OsTest {
 protected:
  // The layer makes no folders when it creates a record file, so the tests need this one in place.
  RecordFileTest() { folder_.MakeFolder("信号"); }

  // Built through the base class's folder_, which is complete by the time this member is
  // initialised. The byte strings below pass their length of 8 because they contain zero bytes.
  const std::u16string path_ = EnginePath("信号\\1_600000.dat");
  // Two records, then a third, as whole 8-byte groups.
  const std::string two_records_ = std::string("\x37\xC8\x33\x01\x00\x00\xA0\x3F", 8) +
                                   std::string("\x38\xC8\x33\x01\x00\x00\x80\x3F", 8);
  const std::string third_record_ = std::string("\x39\xC8\x33\x01\x00\x00\x00\x40", 8);
};

TEST_F(RecordFileTest, CreatedFileStartsEmptyAndTakesAppends) {
  auto file = os_->CreateRecordFile(path_);
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  EXPECT_EQ(file.value->Size().value, 0u);
  EXPECT_EQ(ReadToEnd(*file.value), "");

  // Append returns the number of bytes written, not the new length. The two agree here only
  // because the file was empty; in the next test 8 is returned while the size becomes 24.
  const Result<size_t> appended = file.value->Append(two_records_.data(), two_records_.size());
  EXPECT_TRUE(appended.ok()) << Utf8(appended.error.message);
  EXPECT_EQ(appended.value, 16u);
  EXPECT_EQ(file.value->Size().value, 16u);
  EXPECT_EQ(file.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("信号/1_600000.dat"), two_records_);
}

TEST_F(RecordFileTest, ReadsFromTheStartAndAppendsAtTheEnd) {
  folder_.WriteFile("信号/1_600000.dat", two_records_);
  auto file = os_->OpenRecordFile(path_);
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  EXPECT_EQ(file.value->Size().value, 16u);
  char head[3];
  ASSERT_EQ(file.value->Read(head, sizeof(head)).value, 3u);
  EXPECT_EQ(std::string(head, 3), two_records_.substr(0, 3));

  // Mid-file position: the append still goes to the end.
  EXPECT_EQ(file.value->Append(third_record_.data(), third_record_.size()).value, 8u);
  EXPECT_EQ(file.value->Size().value, 24u);
  EXPECT_EQ(file.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("信号/1_600000.dat"), two_records_ + third_record_);

  // Opened again after Close, so the bytes come from the file itself and not from something the
  // first handle kept.
  auto again = os_->OpenRecordFile(path_);
  ASSERT_TRUE(again.ok()) << Utf8(again.error.message);
  EXPECT_EQ(ReadToEnd(*again.value), two_records_ + third_record_);
}

TEST_F(RecordFileTest, TruncateCutsBackAndLaterAppendsFollowTheCut) {
  folder_.WriteFile("信号/1_600000.dat", two_records_ + "\x01\x02\x03");  // a torn record
  auto file = os_->OpenRecordFile(path_);
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  // Reading all 19 bytes, two records of 8 and 3 torn bytes, leaves the position behind the coming
  // cut. An append at that old position would leave a gap of 3 bytes after offset 16.
  EXPECT_EQ(ReadToEnd(*file.value).size(), 19u);

  EXPECT_EQ(file.value->Truncate(16).code, 0);
  EXPECT_EQ(file.value->Size().value, 16u);
  EXPECT_EQ(file.value->Append(third_record_.data(), third_record_.size()).value, 8u);
  EXPECT_EQ(file.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("信号/1_600000.dat"), two_records_ + third_record_);
}

// The end an append reports is where its bytes ended. Where the system lets
// a program that takes no lock write meanwhile (POSIX), the append lands
// behind that program's bytes instead of over them.
TEST_F(RecordFileTest, AppendLandsAtTheEndOfTheMomentAndTellsWhere) {
  folder_.WriteFile("信号/1_600000.dat", two_records_);
  auto file = os_->OpenRecordFile(path_);
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  // The size is asked for before the other write, so a layer that remembered 16 as its end would
  // write over the foreign record.
  ASSERT_EQ(file.value->Size().value, 16u);
  const bool foreign_wrote = folder_.AppendToFile("信号/1_600000.dat", third_record_);

  ASSERT_EQ(file.value->Append(third_record_.data(), third_record_.size()).value, 8u);
  // With the foreign record the end is 16 + 8 + 8 = 32, without it 16 + 8 = 24. AppendToFile tells
  // which of the two happened, so one test serves both systems.
  const uint64_t expected_end = foreign_wrote ? 32u : 24u;
  EXPECT_EQ(file.value->LastAppendEnd().value, expected_end);
  EXPECT_EQ(file.value->Size().value, expected_end);
  EXPECT_EQ(file.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("信号/1_600000.dat"),
            two_records_ + third_record_ + (foreign_wrote ? third_record_ : ""));
}

TEST_F(RecordFileTest, CreateRecordFileNeverEmptiesAnExistingFile) {
  folder_.WriteFile("信号/1_600000.dat", two_records_);
  // Creation must fail when the name is taken, and it must not cut the file first; the code tells
  // the caller that a file is already there.
  ExpectSystemError(os_->CreateRecordFile(path_).error, kFileExists);
  EXPECT_EQ(folder_.ReadFile("信号/1_600000.dat"), two_records_);
}

// One call for the install's first look: the file as it is, or a new one.
TEST_F(RecordFileTest, OpenOrCreateKeepsAFileOrMakesAnEmptyOne) {
  folder_.WriteFile("信号/1_600000.dat", two_records_);
  const struct {
    const char* relative;
    bool created;
    std::string bytes;
  } cases[] = {
      {"信号/1_600000.dat", false, two_records_},
      {"信号/0_000001.dat", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    std::string relative = c.relative;
    // The table is spelt for TestFolder with "/", and the copy is turned into the engine's
    // spelling, so both names lead to one file.
    std::replace(relative.begin(), relative.end(), '/', '\\');
    auto file = os_->OpenOrCreateRecordFile(EnginePath(relative));
    ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
    EXPECT_EQ(file.value.created, c.created);
    EXPECT_EQ(ReadToEnd(*file.value.file), c.bytes);
    // The file is held from this one call on, whether it was found or made, so nobody can get in
    // between looking and writing.
    ExpectSystemError(os_->OpenRecordFile(EnginePath(relative)).error, kSharingViolation);
    EXPECT_EQ(file.value.file->Append(third_record_.data(), third_record_.size()).value, 8u);
    EXPECT_EQ(file.value.file->Close().code, 0);
    EXPECT_EQ(folder_.ReadFile(c.relative), c.bytes + third_record_);
  }
  const auto missing_folder = os_->OpenOrCreateRecordFile(EnginePath("缺少的文件夹\\1_600000.dat"));
  EXPECT_FALSE(missing_folder.ok());
  // `created` is true even though the call failed and no file was made. A caller must check ok()
  // before it takes the flag as a sign that a new file exists.
  EXPECT_TRUE(missing_folder.value.created);
  EXPECT_FALSE(folder_.Exists("缺少的文件夹"));
  folder_.MakeFolder("信号/folder.dat");
  const auto folder = os_->OpenOrCreateRecordFile(EnginePath("信号\\folder.dat"));
  EXPECT_EQ(folder.error.code, kNotRegularFile) << Utf8(folder.error.message);
}

TEST_F(RecordFileTest, MissingFileOrFolderFails) {
  // The fixture has made the folder, so only the file is missing and the code is exact. For the
  // missing folder below just a failure with a message is asked for.
  ExpectSystemError(os_->OpenRecordFile(path_).error, kFileNotFound);
  const auto created = os_->CreateRecordFile(EnginePath("缺少的文件夹\\1_600000.dat"));
  EXPECT_FALSE(created.ok());
  EXPECT_FALSE(created.error.message.empty());
  EXPECT_FALSE(folder_.Exists("缺少的文件夹"));
}

TEST_F(RecordFileTest, HeldFileRefusesEveryOtherOpenAndKeepsItsBytes) {
  folder_.WriteFile("信号/1_600000.dat", two_records_);
  // Both ways of getting a record file must hold it equally, so the same refusals are tried on an
  // opened file and on a new, empty one.
  for (const bool created : {false, true}) {
    SCOPED_TRACE(created ? "held since CreateRecordFile" : "held since OpenRecordFile");
    const std::u16string path = created ? EnginePath("信号\\new.dat") : path_;
    const std::string expected = created ? "" : two_records_;
    auto holder = created ? os_->CreateRecordFile(path) : os_->OpenRecordFile(path);
    ASSERT_TRUE(holder.ok()) << Utf8(holder.error.message);

    ExpectSystemError(os_->OpenRecordFile(path).error, kSharingViolation);
    ExpectSystemError(os_->OpenForReading(path).error, kSharingViolation);
    ExpectSystemError(os_->CreateTextFile(path).error, kSharingViolation);
    // This one call answers kFileExists and not a sharing violation: for creation the taken name
    // counts before the question of who holds the file.
    ExpectSystemError(os_->CreateRecordFile(path).error, kFileExists);

    EXPECT_EQ(holder.value->Close().code, 0);
    EXPECT_EQ(folder_.ReadFile(created ? "信号/new.dat" : "信号/1_600000.dat"), expected);
    // The result is a temporary that is dropped at the end of the statement, so this open leaves
    // no hold behind for the next round.
    EXPECT_TRUE(os_->OpenRecordFile(path).ok()) << "closing releases the file";
  }
}

// One holder at a time, within a process as between processes; the name is
// free again once the holder lets go.
TEST_F(OsTest, TryLockHasOneHolderAtATime) {
  // A lock goes by its name and not by a path in the test folder, so the name includes the low 24
  // bits of the fixture's address to make a clash with another running copy of the tests unlikely.
  const std::u16string name = u"velmora-os-test-" + Utf8ToUtf16(std::to_string(
      reinterpret_cast<uintptr_t>(this) & 0xFFFFFF));
  auto first = os_->TryLock(name);
  ASSERT_TRUE(first.ok()) << Utf8(first.error.message);
  ExpectSystemError(os_->TryLock(name).error, kSharingViolation);
  auto other = os_->TryLock(name + u"-other");
  EXPECT_TRUE(other.ok()) << "another name is another lock: " << Utf8(other.error.message);

  // Dropping the value is the release; no separate unlock call is made. The lock under the other
  // name is still held then and must not matter.
  first.value.reset();
  auto again = os_->TryLock(name);
  EXPECT_TRUE(again.ok()) << Utf8(again.error.message);
}

// Every spelling of one folder resolves to the one real path, which names
// that folder: "." and ".." parts, separators doubled, mixed or at the end,
// and letter case where the system ignores it (a letter beyond ASCII too).
TEST_F(OsTest, RealFolderPathIsOneTextForEverySpellingOfAFolder) {
  folder_.MakeFolder("Ärger/信号");
  const Result<std::u16string> real = os_->RealFolderPath(EnginePath("Ärger"));
  ASSERT_TRUE(real.ok()) << Utf8(real.error.message);
  EXPECT_TRUE(os_->FolderExists(real.value)) << Utf8(real.value);
  const size_t last_separator = real.value.find_last_of(u"\\/");
  // Without this check npos + 1 would wrap to 0 and the whole text would be taken for the folder's
  // name.
  ASSERT_NE(last_separator, std::u16string::npos) << Utf8(real.value);
  EXPECT_EQ(Utf8(real.value.substr(last_separator + 1)), "Ärger")
      << "its own name in its own case, no separator after it";

  // Two spellings go down into 信号 and back up with "..", so that folder has to exist. The results
  // are compared as text, because one folder must give one identical string.
  std::vector<std::string> spellings = {"Ärger\\", "Ärger\\.", "Ärger/.", "Ärger\\信号\\..",
                                        "Ärger\\\\信号\\..\\", ".\\Ärger"};
  if (os_->PathsIgnoreLetterCase()) spellings.insert(spellings.end(), {"ärger", "äRGER\\."});
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    const Result<std::u16string> other = os_->RealFolderPath(EnginePath(spelling));
    ASSERT_TRUE(other.ok()) << Utf8(other.error.message);
    EXPECT_EQ(Utf8(other.value), Utf8(real.value));
  }

  const std::u16string below = os_->RealFolderPath(EnginePath("Ärger\\信号")).value;
  EXPECT_EQ(Utf8(below.substr(0, real.value.size())), Utf8(real.value));
  // One more than the parent's length skips the single separator between the two. The min keeps
  // substr from throwing, so a path that is too short shows up as a failed comparison.
  EXPECT_EQ(Utf8(below.substr(std::min(below.size(), real.value.size() + 1))), "信号");

  for (const char* missing : {"没有", "没有\\更深", "Ärger\\没有"}) {
    SCOPED_TRACE(missing);
    const Error error = os_->RealFolderPath(EnginePath(missing)).error;
    // Either code is accepted, for a missing last part as for a missing parent. The error's own
    // code is then passed on, so the next check is only about the message being there and trimmed.
    EXPECT_TRUE(error.code == kFileNotFound || error.code == kPathNotFound) << error.code;
    ExpectSystemError(error, error.code);
  }
}

// A link to a folder resolves to the folder it leads to.
TEST_F(OsTest, RealFolderPathFollowsALinkToAFolder) {
  folder_.MakeFolder("目标");
  std::string why;
  // Making a link can be refused by the system or its settings, which says nothing about the
  // layer, so the test is skipped with the reason given.
  if (!folder_.MakeFolderLink("链接", "目标", why)) {
    GTEST_SKIP() << "this system makes no folder links here: " << why;
  }
  const Result<std::u16string> real = os_->RealFolderPath(EnginePath("目标"));
  const Result<std::u16string> linked = os_->RealFolderPath(EnginePath("链接"));
  ASSERT_TRUE(real.ok() && linked.ok()) << Utf8(real.error.message + linked.error.message);
  EXPECT_EQ(Utf8(linked.value), Utf8(real.value));
}

// An open record file names where it lies as RealFolderPath names that
// path, whatever spelling opened it, and where a link leads when it was
// opened through one; RemoveWhenClosed removes it by its handle.
TEST_F(RecordFileTest, FinalPathNamesWhereTheFileLiesAndItIsRemovedByItsHandle) {
  folder_.WriteFile("信号/1_600000.dat", two_records_);
  const Result<std::u16string> real = os_->RealFolderPath(path_);
  ASSERT_TRUE(real.ok()) << Utf8(real.error.message);
  for (const char* spelling : {"信号\\1_600000.dat", ".\\信号\\..\\信号\\1_600000.dat"}) {
    SCOPED_TRACE(spelling);
    auto file = os_->OpenRecordFile(EnginePath(spelling));
    ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
    const Result<std::u16string> final_path = file.value->FinalPath();
    ASSERT_TRUE(final_path.ok()) << Utf8(final_path.error.message);
    EXPECT_EQ(Utf8(final_path.value), Utf8(real.value));
  }

  auto removable = os_->OpenRemovableRecordFile(path_);
  ASSERT_TRUE(removable.ok()) << Utf8(removable.error.message);
  EXPECT_EQ(removable.value->RemoveWhenClosed().code, 0);
  EXPECT_EQ(removable.value->Close().code, 0);
  EXPECT_FALSE(folder_.Exists("信号/1_600000.dat"));
  EXPECT_TRUE(os_->OpenRemovableRecordFile(path_).error.code == kFileNotFound);

  folder_.WriteFile("目标.dat", two_records_);
  std::string why;
  if (!folder_.MakeFileLink("信号/1_600000.dat", "目标.dat", why)) {
    GTEST_SKIP() << "this system makes no file links here: " << why;
  }
  auto linked = os_->OpenRecordFile(path_);
  ASSERT_TRUE(linked.ok()) << Utf8(linked.error.message);
  EXPECT_EQ(Utf8(linked.value->FinalPath().value),
            Utf8(os_->RealFolderPath(EnginePath("目标.dat")).value));
}

TEST_F(RecordFileTest, WriteAtOverwritesInPlaceAndKeepsTheLength) {
  folder_.WriteFile("信号/1_600000.dat", two_records_);
  auto file = os_->OpenRecordFile(path_);
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  const std::string value("\x00\x00\x00\x40", 4);
  // Offset 12 is the second half of the second 8-byte record, and 12 + 4 = 16 ends exactly at the
  // old end, so the length must not change. The first 12 bytes have to stay as they were.
  EXPECT_EQ(file.value->WriteAt(12, value.data(), value.size()).code, 0);
  EXPECT_EQ(file.value->Size().value, 16u);
  // An append after it still goes to the end.
  EXPECT_EQ(file.value->Append(third_record_.data(), third_record_.size()).value, 8u);
  EXPECT_EQ(file.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("信号/1_600000.dat"),
            two_records_.substr(0, 12) + value + third_record_);
}

TEST_F(OsTest, FlushKeepsWhatWasWrittenAndTheFileOpen) {
  auto file = os_->CreateTextFile(EnginePath("记录.txt"));
  ASSERT_TRUE(file.ok()) << Utf8(file.error.message);
  EXPECT_EQ(file.value->Write("ab", 2).code, 0);
  EXPECT_EQ(file.value->Flush().code, 0);
  // Read while the file is still open: after Flush the bytes must be visible to others without
  // waiting for Close. The next write must then go behind them.
  EXPECT_EQ(folder_.ReadFile("记录.txt"), "ab");
  EXPECT_EQ(file.value->Write("c", 1).code, 0);
  EXPECT_EQ(file.value->Flush().code, 0);
  EXPECT_EQ(file.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("记录.txt"), "abc");
}

TEST_F(OsTest, FolderExistsOnlyForFolders) {
  folder_.MakeFolder("文件夹");
  folder_.WriteFile("文件.dat", "x");
  EXPECT_TRUE(os_->FolderExists(EnginePath("文件夹")));
  EXPECT_TRUE(os_->FolderExists(EnginePath("文件夹\\")));
  EXPECT_FALSE(os_->FolderExists(EnginePath("文件.dat")));
  EXPECT_FALSE(os_->FolderExists(EnginePath("没有")));
}

TEST_F(OsTest, RemoveFileRemovesOnlyAFileNobodyHolds) {
  folder_.MakeFolder("信号");
  folder_.WriteFile("信号/1_600000.dat", "12345678");
  const std::u16string path = EnginePath("信号\\1_600000.dat");
  {
    // The holder lives only inside this block, so the file is released at its closing brace and
    // the same call can succeed afterwards.
    auto holder = os_->OpenRecordFile(path);
    ASSERT_TRUE(holder.ok()) << Utf8(holder.error.message);
    ExpectSystemError(os_->RemoveFile(path), kSharingViolation);
  }
  EXPECT_TRUE(folder_.Exists("信号/1_600000.dat"));
  EXPECT_EQ(os_->RemoveFile(path).code, 0);
  EXPECT_FALSE(folder_.Exists("信号/1_600000.dat"));
  ExpectSystemError(os_->RemoveFile(path), kFileNotFound);
  // A folder must be refused and kept even though it is empty by now; removing it is the work of
  // RemoveEmptyFolder.
  EXPECT_NE(os_->RemoveFile(EnginePath("信号")).code, 0);
  EXPECT_TRUE(folder_.IsDirectory("信号"));
}

TEST_F(OsTest, RemoveEmptyFolderLeavesAFolderWithAnythingInIt) {
  folder_.MakeFolder("甲/乙");
  // Removal is not recursive, so the outer folder fails while the inner one is there, even though
  // no file is in either. Taking the inner one first lets both go.
  EXPECT_NE(os_->RemoveEmptyFolder(EnginePath("甲")).code, 0);
  EXPECT_TRUE(folder_.IsDirectory("甲/乙"));
  EXPECT_EQ(os_->RemoveEmptyFolder(EnginePath("甲\\乙")).code, 0);
  EXPECT_EQ(os_->RemoveEmptyFolder(EnginePath("甲")).code, 0);
  EXPECT_FALSE(folder_.Exists("甲"));
}

// A staged text copy takes the old copy's place in one step; a copy that a
// reader holds, or a folder in the way, is left as it was.
TEST_F(OsTest, ReplaceFilePutsAFileInTheOthersPlaceUnlessItIsHeld) {
  folder_.WriteFile("源文件/DZH_5abc.txt", "the old copy");
  folder_.WriteFile("源文件/DZH_5abc.txt.part", "the new copy");
  const std::u16string path = EnginePath("源文件\\DZH_5abc.txt");
  const std::u16string staged = EnginePath("源文件\\DZH_5abc.txt.part");
  {
    // The reader is released at the end of this block. Until then the replacement must fail and
    // keep both copies, so that the same staged file can be used for the next try.
    auto reader = os_->OpenForReading(path);
    ASSERT_TRUE(reader.ok()) << Utf8(reader.error.message);
    EXPECT_NE(os_->ReplaceFile(staged, path).code, 0);
    EXPECT_EQ(folder_.ReadFile("源文件/DZH_5abc.txt"), "the old copy");
    EXPECT_EQ(folder_.ReadFile("源文件/DZH_5abc.txt.part"), "the new copy");
  }
  EXPECT_EQ(os_->ReplaceFile(staged, path).code, 0);
  EXPECT_EQ(folder_.ReadFile("源文件/DZH_5abc.txt"), "the new copy");
  // The staged name has to be gone: the file is moved into place, not copied.
  EXPECT_FALSE(folder_.Exists("源文件/DZH_5abc.txt.part"));

  folder_.WriteFile("源文件/新.txt.part", "new");
  EXPECT_EQ(os_->ReplaceFile(EnginePath("源文件\\新.txt.part"), EnginePath("源文件\\新.txt")).code, 0)
      << "no file at the place: the staged one simply goes there";
  EXPECT_EQ(folder_.ReadFile("源文件/新.txt"), "new");

  // Here the code is fixed, unlike for the held file above: a folder at the place is refused for
  // its kind, even an empty one.
  folder_.MakeFolder("源文件/DZH_folder.txt");
  folder_.WriteFile("源文件/DZH_folder.txt.part", "x");
  EXPECT_EQ(os_->ReplaceFile(EnginePath("源文件\\DZH_folder.txt.part"),
                             EnginePath("源文件\\DZH_folder.txt")).code,
            kErrorNotRegularFile);
  EXPECT_TRUE(folder_.IsDirectory("源文件/DZH_folder.txt"));
}

TEST_F(OsTest, AnsiIsCodePage936BothWays) {
  const struct {
    const char* text;  // UTF-8
    std::string bytes;
  } cases[] = {
      {"股软位置", "\xB9\xC9\xC8\xED\xCE\xBB\xD6\xC3"},
      {"sh600000\t2017-08-07\t1.25", "sh600000\t2017-08-07\t1.25"},
      {"", ""},
      {"é", "\xA8\xA6"},  // pinyin letters are in the code page
      {"€", "\x80"},
      {"１", "\xA3\xB1"},  // a full-width digit stays full-width
      {"\xE3\x80\x80", "\xA1\xA1"},  // U+3000, the ideographic space
  };
  // Each row is checked in both directions, so the table can hold only texts that come back
  // exactly. Those that lose something are in the next test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(os_->EncodeAnsi(Utf8ToUtf16(c.text)), c.bytes);
    EXPECT_EQ(Utf8(os_->DecodeAnsi(c.bytes)), c.text);
  }
}

TEST_F(OsTest, EncodeAnsiTurnsWhatTheCodePageCannotHoldIntoQuestionMarks) {
  // One character gives one question mark, however many UTF-16 units it has: the emoji takes two
  // and still becomes a single "?". Characters around it are kept, as U+0101 is with A8 A1 right
  // after the mark for U+0100.
  const struct {
    const char* text;  // UTF-8
    std::string bytes;
  } cases[] = {
      {"\xC4\x80", "?"},                      // U+0100: only the small letter is in it
      {"a\xC4\x80\xC4\x81", "a?\xA8\xA1"},
      {"x\xF0\x9F\x98\x80y", "x?y"},          // an emoji, outside the BMP
      {"\xE0\xB8\x81", "?"},                  // U+0E01, a Thai letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(os_->EncodeAnsi(Utf8ToUtf16(c.text)), c.bytes);
  }
}

TEST_F(OsTest, DecimalSeparatorIsAPointUnderChineseSettings) {
  EXPECT_EQ(os_->DecimalSeparator(), u'.');
}

TEST_F(OsTest, ExecutableFolderHoldsTheRunningProgram) {
  const std::u16string folder = os_->ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  // The closing separator lets a caller add a file name directly, without checking for one.
  EXPECT_TRUE(folder.back() == u'\\' || folder.back() == u'/') << Utf8(folder);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder))) << Utf8(folder);

  bool found = false;
  for (const DirEntry& entry : os_->ListFolder(folder)) {
    // rfind with position 0 tests only the start of the name, so an ending such as ".exe" does not
    // matter. A folder with such a name does not count.
    found = found || (!entry.is_directory && entry.name.rfind(u"velmora_tests", 0) == 0);
  }
  EXPECT_TRUE(found) << Utf8(folder);
}


// A path is shown with the system's own separator and still names the
// same file: natively "/" for each "\" the engine put in, on Windows the
// path unchanged, so a user reads it as the system spells paths.
TEST_F(OsTest, PathsAreShownWithTheSystemsOwnSeparator) {
  folder_.WriteFile("t0002/signals/signals_user_5/1_600000.dat", "");
  const char16_t separator = static_cast<char16_t>(std::filesystem::path::preferred_separator);
  for (const char* relative : {"t0002\\signals\\signals_user_5\\1_600000.dat", "t0002\\signals\\",
                               "t0002"}) {
    SCOPED_TRACE(relative);
    const std::u16string path = EnginePath(relative);
    const std::u16string shown = PathForDisplay(path);
    EXPECT_EQ(shown.size(), path.size());
    for (size_t i = 0; i < path.size(); ++i) {
      const bool is_separator = path[i] == u'\\' || path[i] == u'/';
      EXPECT_EQ(shown[i], is_separator ? separator : path[i]) << Utf8(shown);
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(shown))) << Utf8(shown);
  }
  EXPECT_TRUE(os_->FileExists(PathForDisplay(EnginePath("t0002\\signals\\signals_user_5\\1_600000.dat"))));
}

// Makes `relative` a link to the file `target` (both below the folder; the
// target need not exist); false, with the system's reason in `why`, where
// the system makes no such links here.
bool MakeFileLink(const velmora::testing::TestFolder& folder, const std::string& relative,
                  const std::string& target, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path root(folder.Root());
  fs::create_symlink(root / fs::u8path(target), root / fs::u8path(relative), error);
  why = error.message();
  return !error;
}

bool IsLink(const velmora::testing::TestFolder& folder, const std::string& relative) {
  std::error_code error;
  return std::filesystem::is_symlink(
      std::filesystem::path(folder.Root()) / std::filesystem::u8path(relative), error);
}

// A new text file is made only where nothing is: what stands at the name
// (a file, a folder, a link to a file or to nothing) is refused and left as
// it is, never emptied, written through or removed, and a link's target is
// neither made nor changed. Where the system makes no links (a Windows user
// without the right), the link rows are left out and say so.
TEST_F(OsTest, CreateNewTextFileNeverOpensWhatIsAlreadyThere) {
  folder_.MakeFolder("源文件");
  folder_.WriteFile("别处的文件", "victim");
  std::string why;
  const bool links = MakeFileLink(folder_, "源文件/probe", "别处的文件", why);
  folder_.Remove("源文件/probe");
  const struct {
    const char* name;
    std::function<bool()> lay_out;  // false: cannot be made here
    int code;
    std::string says;  // part of the refusal's message
  } cases[] = {
      {"a regular file", [&] { folder_.WriteFile("源文件/x.part", "left"); return true; },
       kFileExists, ""},
      {"a folder", [&] { folder_.MakeFolder("源文件/x.part"); return true; }, kNotRegularFile,
       "文件夹"},
      {"a link to a file", [&] { return links && MakeFileLink(folder_, "源文件/x.part", "别处的文件", why); },
       kNotRegularFile, "链接"},
      {"a link to nothing", [&] { return links && MakeFileLink(folder_, "源文件/x.part", "没有的文件", why); },
       kNotRegularFile, "链接"},
  };
  const std::u16string path = EnginePath("源文件\\x.part");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Remove("源文件/x.part");
    if (!c.lay_out()) {
      std::cout << "[ SKIPPED ] " << c.name << ": this system makes no file links here: " << why
                << "\n";
      continue;
    }
    const Entries before = List("源文件");
    const bool was_link = IsLink(folder_, "源文件/x.part");
    const auto created = os_->CreateNewTextFile(path);
    ASSERT_FALSE(created.ok());
    ExpectSystemError(created.error, c.code);
    EXPECT_NE(Utf8(created.error.message).find(c.says), std::string::npos)
        << Utf8(created.error.message);
    EXPECT_EQ(List("源文件"), before) << "what was there stays, and nothing is made";
    EXPECT_EQ(IsLink(folder_, "源文件/x.part"), was_link);
    if (c.code == kFileExists) {
      EXPECT_EQ(folder_.ReadFile("源文件/x.part"), "left");
    }
  }
  EXPECT_EQ(folder_.ReadFile("别处的文件"), "victim");
  EXPECT_FALSE(folder_.Exists("没有的文件"));

  folder_.Remove("源文件/x.part");
  auto made = os_->CreateNewTextFile(path);
  ASSERT_TRUE(made.ok()) << Utf8(made.error.message);
  ASSERT_EQ(made.value->Write("new", 3).code, 0);
  ExpectSystemError(os_->OpenForReading(path).error, kSharingViolation);
  EXPECT_EQ(made.value->Close().code, 0);
  EXPECT_EQ(folder_.ReadFile("源文件/x.part"), "new");
  ExpectSystemError(os_->CreateNewTextFile(path).error, kFileExists);
  EXPECT_EQ(folder_.ReadFile("源文件/x.part"), "new") << "not emptied";
  EXPECT_FALSE(os_->CreateNewTextFile(EnginePath("缺少的文件夹\\x.part")).ok());
}

// Links where a staged copy is put in place: a link at the staged name is
// never moved to the copy's name, a link at the copy's name is replaced
// itself, and removing a link removes the link only; no target is written.
TEST_F(OsTest, ReplaceAndRemoveNeverWriteThroughALink) {
  folder_.MakeFolder("源文件");
  folder_.WriteFile("别处的文件", "victim");
  std::string why;
  if (!MakeFileLink(folder_, "源文件/DZH_5abc.txt.part", "别处的文件", why)) {
    GTEST_SKIP() << "this system makes no file links here: " << why;
  }
  const std::u16string staged = EnginePath("源文件\\DZH_5abc.txt.part");
  const std::u16string copy = EnginePath("源文件\\DZH_5abc.txt");
  ExpectSystemError(os_->ReplaceFile(staged, copy), kNotRegularFile);
  EXPECT_TRUE(IsLink(folder_, "源文件/DZH_5abc.txt.part"));
  EXPECT_FALSE(folder_.Exists("源文件/DZH_5abc.txt"));

  EXPECT_EQ(os_->RemoveFile(staged).code, 0);
  EXPECT_FALSE(IsLink(folder_, "源文件/DZH_5abc.txt.part"));
  EXPECT_FALSE(folder_.Exists("源文件/DZH_5abc.txt.part"));

  ASSERT_TRUE(MakeFileLink(folder_, "源文件/DZH_5abc.txt", "别处的文件", why)) << why;
  folder_.WriteFile("源文件/DZH_5abc.txt.part", "the new copy");
  EXPECT_EQ(os_->ReplaceFile(staged, copy).code, 0);
  EXPECT_FALSE(IsLink(folder_, "源文件/DZH_5abc.txt"));
  EXPECT_EQ(folder_.ReadFile("源文件/DZH_5abc.txt"), "the new copy");
  EXPECT_EQ(folder_.ReadFile("别处的文件"), "victim");
}

// The lock every user's installs share: one holder at a time, the file
// made where missing and left behind, and a missing folder told by its own
// error, not as a held lock.
TEST_F(OsTest, TryLockFileHasOneHolderAtATime) {
  folder_.MakeFolder("安装记录");
  const std::u16string path = EnginePath("安装记录\\安装锁.lock");
  {
    auto first = os_->TryLockFile(path);
    ASSERT_TRUE(first.ok()) << Utf8(first.error.message);
    EXPECT_TRUE(folder_.Exists("安装记录/安装锁.lock"));
    ExpectSystemError(os_->TryLockFile(path).error, kSharingViolation);
  }
  EXPECT_TRUE(os_->TryLockFile(path).ok()) << "free again once released";
  EXPECT_EQ(folder_.ReadFile("安装记录/安装锁.lock"), "");

  const auto missing = os_->TryLockFile(EnginePath("没有的文件夹\\安装锁.lock"));
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error.code, kSharingViolation);
  EXPECT_NE(Utf8(missing.error.message).find("安装锁.lock"), std::string::npos)
      << Utf8(missing.error.message);
}

// A link at the lock file's place is never followed: its target is not made.
TEST_F(OsTest, TryLockFileFollowsNoLink) {
  folder_.MakeFolder("安装记录");
  const std::u16string path = EnginePath("安装记录\\安装锁.lock");
  std::string why;
  if (!MakeFileLink(folder_, "安装记录/安装锁.lock", "没有的文件", why)) {
    GTEST_SKIP() << "this system makes no file links here: " << why;
  }
  const auto linked = os_->TryLockFile(path);
  EXPECT_FALSE(linked.ok());
  EXPECT_NE(linked.error.code, kSharingViolation);
  EXPECT_FALSE(folder_.Exists("没有的文件")) << "the link's target is not made";
  EXPECT_TRUE(IsLink(folder_, "安装记录/安装锁.lock"));
}

}  // namespace
}  // namespace velmora
