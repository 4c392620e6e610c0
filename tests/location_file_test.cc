/*
 * Checks how a location file becomes three folder settings: its bytes are decoded to text, the
 * text is split into lines, and the fourth, sixth and eighth lines are trimmed and taken as the
 * Orvane, Dzh and source folders. Decoding, splitting and trimming are first tested alone with
 * tables of cases, and whole reads go through ReadLocationFileAt. The fixture's tests use real
 * files in a test folder, while the last two use a fake system to force short reads and a read
 * error. Failures are checked by exact message and by which settings were already filled when the
 * read stopped.
 */
#include "config/location_file.h"
#include "config/setting_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "tests/support/fake_os.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using Lines = std::vector<std::u16string>;
using velmora::testing::FakeOs;
using velmora::testing::TestFolder;

constexpr char kFileName[] = "股软位置.ini";

// A typical location file: Chinese labels and a Chinese source folder.
const Lines kTypicalLines = {
    u"股票软件位置", u"", u"Orvane目录", u"D:\\Orvane",
    u"大智慧目录",   u"D:\\dzh2", u"数据目录", u"D:\\数据\\",
};

// The same lines in code page 936, as Notepad on a Chinese Windows saves.
const std::string kTypicalGbk =
    "\xB9\xC9\xC6\xB1\xC8\xED\xBC\xFE\xCE\xBB\xD6\xC3\r\n"
    "\r\n"
    "Orvane\xC4\xBF\xC2\xBC\r\n"
    "D:\\Orvane\r\n"
    "\xB4\xF3\xD6\xC7\xBB\xDB\xC4\xBF\xC2\xBC\r\n"
    "D:\\dzh2\r\n"
    "\xCA\xFD\xBE\xDD\xC4\xBF\xC2\xBC\r\n"
    "D:\\\xCA\xFD\xBE\xDD\\\r\n";

// Puts the line end after the last line too, so no lines give an empty text and {a, b} with LF
// gives "a\nb\n". A case that needs a text without its final line end has to cut it off
// afterwards.
std::u16string Join(const Lines& lines, std::u16string_view end) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    text += line;
    text += end;
  }
  return text;
}

using testing::Utf16Bytes;

Lines NumberedLines(int count) {
  Lines lines;
  for (int i = 1; i <= count; ++i) {
    const std::string digits = std::to_string(i);
    // Drive-rooted, so that a setting is read as it stands.
    lines.push_back(u"C:\\line " + std::u16string(digits.begin(), digits.end()));
  }
  return lines;
}

// Reads through the real system layer, so encodings, missing files and sharing are tested against
// a real disk.
class LocationFileTest : public ::testing::Test {
 protected:
  // Writes under the same name on each call, so a loop of cases replaces the file of the case
  // before, and the path returned is the same each time.
  std::u16string WriteLocationFile(const std::string& bytes) {
    folder_.WriteFile(kFileName, bytes);
    return folder_.Path(kFileName);
  }

  TestFolder folder_;
  std::unique_ptr<Os> os_ = MakeSystemOs();
};

// The five files differ in bytes but hold the same eight lines, so one set of expectations serves
// them.
TEST_F(LocationFileTest, ReadsEveryEncodingToTheSameLinesAndSettings) {
  const std::u16string text = Join(kTypicalLines, u"\r\n");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"ANSI with Chinese labels and folder", kTypicalGbk},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + Utf16ToUtf8(text)},
      {"UTF-8 without mark", Utf16ToUtf8(text)},
      {"UTF-16 LE", "\xFF\xFE" + Utf16Bytes(text, false)},
      {"UTF-16 BE", "\xFE\xFF" + Utf16Bytes(text, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = WriteLocationFile(c.bytes);
    const LocationFile file = ReadLocationFileAt(*os_, path);
    ASSERT_EQ(file.status, LocationStatus::kRead) << Utf16ToUtf8(file.error.message);
    EXPECT_EQ(file.path, path);
    // This also shows that the byte order mark does not stay at the start of the first line, and
    // that the final CR LF adds no empty ninth line.
    EXPECT_EQ(file.lines, kTypicalLines);
    EXPECT_EQ(file.settings.OrvaneDir, u"D:\\Orvane");
    EXPECT_EQ(file.settings.DzhDir, u"D:\\dzh2");
    EXPECT_EQ(file.settings.SourceDir, u"D:\\数据\\");
    EXPECT_TRUE(file.error.message.empty());
  }
}

// A mark decides first; without one, valid UTF-8 is read as UTF-8 and the rest as GBK. The bytes
// CA FD BE DD fall to GBK because CA opens a two-byte UTF-8 sequence and FD cannot continue it.
TEST(DecodeLocationTextTest, ChoosesTheEncodingByMarkThenByUtf8Validity) {
  std::unique_ptr<Os> os = MakeSystemOs();
  const struct {
    const char* name;
    // The UTF-16 cases give their length explicitly, since a string built from a bare literal
    // would stop at its first zero byte. The cut-short case has five bytes: the mark, a whole "a",
    // and half a unit that becomes U+FFFD.
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"no bytes", "", u""},
      {"ASCII only", "D:\\a\r\n", u"D:\\a\r\n"},
      {"GBK that is not UTF-8", "\xCA\xFD\xBE\xDD", u"数据"},
      {"UTF-8 without mark", "\xE6\x95\xB0\xE6\x8D\xAE", u"数据"},
      {"UTF-8 mark only", "\xEF\xBB\xBF", u""},
      {"UTF-8 mark not repeated in the text", "\xEF\xBB\xBF" "a", u"a"},
      // ASCII in UTF-16 has zero bytes; they are not NULs of the text.
      {"UTF-16 LE", std::string("\xFF\xFE" "D\0:\0\x70\x65", 8), u"D:\u6570"},
      {"UTF-16 BE", std::string("\xFE\xFF\0D\0:\x65\x70", 8), u"D:\u6570"},
      {"UTF-16 LE cut short by one byte", std::string("\xFF\xFE" "a\0b", 5), u"a\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeLocationText(*os, c.bytes), c.text);
  }
}

// A line end closes a line and does not open another, so "\r\n" is one empty line and an empty
// text has none. Text before a NUL still counts as a line: "a\r\nb", NUL, "c" gives a and b, but a
// NUL at the very start gives nothing.
TEST(SplitLocationLinesTest, EndsLinesAtCrLfLfAndLoneCrAndStopsAtNul) {
  const struct {
    const char* name;
    std::u16string text;
    Lines lines;
  } cases[] = {
      {"CR LF", u"a\r\nb\r\n", {u"a", u"b"}},
      {"LF", u"a\nb\n", {u"a", u"b"}},
      {"lone CR", u"a\rb\r", {u"a", u"b"}},
      {"LF CR is two line ends", u"a\n\rb", {u"a", u"", u"b"}},
      {"CR LF CR LF keeps the empty line", u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {"no final line end", u"a\r\nb", {u"a", u"b"}},
      {"empty text", u"", {}},
      {"one line end", u"\r\n", {u""}},
      {"blank lines kept untrimmed", u" a \t\r\n\t", {u" a \t", u"\t"}},
      {"NUL ends the text", std::u16string(u"a\r\nb\0c\r\nd", 9), {u"a", u"b"}},
      {"NUL first", std::u16string(u"\0a\r\n", 4), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitLocationLines(c.text), c.lines);
  }
}

// The test is on the code value: units up to U+0020 go, so tab and U+001F are removed, while
// U+007F and the ideographic space U+3000 stay. Blanks inside the text and quotation marks are
// kept.
TEST(TrimControlsTest, RemovesOnlyCharactersUpToBlankAtBothEnds) {
  const struct {
    std::u16string text;
    std::u16string trimmed;
  } cases[] = {
      {u"  D:\\Orvane\t ", u"D:\\Orvane"},
      {u"\tD:\\Program Files\\x\x1F", u"D:\\Program Files\\x"},
      {u"\u3000D:\\x\u3000", u"\u3000D:\\x\u3000"},
      {u"\"D:\\x\"", u"\"D:\\x\""},
      {u"\x7F" u"a", u"\x7F" u"a"},
      {u" \t\r ", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    EXPECT_EQ(TrimControls(c.text), c.trimmed);
  }
}

TEST_F(LocationFileTest, TrimsTheSettingsButShowsTheLinesAsWritten) {
  Lines lines = NumberedLines(10);
  // Blanks at both ends and one inside: only the outer ones may go from the setting, and none from
  // the line shown.
  lines[3] = u" \tD:\\Orvane 5\t";
  lines[5] = u"\u3000D:\\dzh2";
  lines[7] = u"D:\\src\\  ";
  const std::u16string path = WriteLocationFile(Utf16ToUtf8(Join(lines, u"\r\n")));

  const LocationFile file = ReadLocationFileAt(*os_, path);
  ASSERT_EQ(file.status, LocationStatus::kRead);
  EXPECT_EQ(file.lines, lines);  // the ninth and tenth line are shown too
  EXPECT_EQ(file.settings.OrvaneDir, u"D:\\Orvane 5");
  // An ideographic space is no blank: the setting does not start at a
  // drive, so it is read as a folder beside the location file.
  EXPECT_EQ(file.settings.DzhDir, FolderOf(path) + u"\u3000D:\\dzh2");
  EXPECT_EQ(file.settings.SourceDir, u"D:\\src\\");
}

TEST_F(LocationFileTest, AnyLineEndGivesTheSameSettings) {
  const Lines lines = NumberedLines(8);
  // Kept apart because the last case cuts its final two units, CR and LF, which leaves the eighth
  // line, the source folder, ended by the end of the file.
  const std::u16string crlf = Join(lines, u"\r\n");
  const struct {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"CR LF", crlf},
      {"LF", Join(lines, u"\n")},
      {"lone CR", Join(lines, u"\r")},
      {"no final line end", crlf.substr(0, crlf.size() - 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LocationFile file = ReadLocationFileAt(*os_, WriteLocationFile(Utf16ToUtf8(c.text)));
    ASSERT_EQ(file.status, LocationStatus::kRead);
    EXPECT_EQ(file.lines, lines);
    EXPECT_EQ(file.settings.OrvaneDir, u"C:\\line 4");
    EXPECT_EQ(file.settings.DzhDir, u"C:\\line 6");
    EXPECT_EQ(file.settings.SourceDir, u"C:\\line 8");
  }
}

TEST_F(LocationFileTest, LinesAfterANulAreNotRead) {
  // An LF CR pair shifts the later lines by one; the NUL then cuts line 8.
  const std::string bytes =
      std::string("1\r\n2\r\n3\r\nD:\\o\n\rD:\\6\r\nD:\\d") + '\0' + "\r\nD:\\src\\\r\n";
  // The lines come out as 1, 2, 3, D:\o, an empty one, D:\6 and D:\d. That is seven, so indexes 3
  // and 5 are found and index 7 is not.
  const LocationFile file = ReadLocationFileAt(*os_, WriteLocationFile(bytes));
  EXPECT_EQ(file.status, LocationStatus::kFailed);
  // The number in the message is the zero-based index, so 7 means the eighth line.
  EXPECT_EQ(file.error.message, u"List index out of bounds (7)");
  EXPECT_EQ(file.settings.OrvaneDir, u"D:\\o");
  EXPECT_EQ(file.settings.DzhDir, u"D:\\6");
  EXPECT_EQ(file.settings.SourceDir, u"");
}

TEST_F(LocationFileTest, ShortFileFailsAtTheFirstMissingLineKeepingEarlierSettings) {
  const struct {
    int line_count;
    const char16_t* error;
    const char16_t* orvane;
    const char16_t* dzh;
  } cases[] = {
      {0, u"List index out of bounds (3)", u"", u""},
      {3, u"List index out of bounds (3)", u"", u""},
      {4, u"List index out of bounds (5)", u"C:\\line 4", u""},
      {5, u"List index out of bounds (5)", u"C:\\line 4", u""},
      {6, u"List index out of bounds (7)", u"C:\\line 4", u"C:\\line 6"},
      {7, u"List index out of bounds (7)", u"C:\\line 4", u"C:\\line 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line_count);
    // A count of 0 writes an empty file. It exists, so the read fails at index 3 rather than
    // reporting the file missing.
    const std::u16string path =
        WriteLocationFile(Utf16ToUtf8(Join(NumberedLines(c.line_count), u"\r\n")));
    const LocationFile file = ReadLocationFileAt(*os_, path);
    EXPECT_EQ(file.status, LocationStatus::kFailed);
    EXPECT_EQ(file.error.message, c.error);
    EXPECT_EQ(file.settings.OrvaneDir, c.orvane);
    EXPECT_EQ(file.settings.DzhDir, c.dzh);
    EXPECT_EQ(file.settings.SourceDir, u"");
    // Start-up stops at the error, so nothing is shown.
    EXPECT_TRUE(file.lines.empty());
  }
}

TEST_F(LocationFileTest, MissingFileAndFolderOfThatNameAreMissing) {
  const std::u16string path = folder_.Path(kFileName);
  LocationFile file = ReadLocationFileAt(*os_, path);
  EXPECT_EQ(file.status, LocationStatus::kMissing);
  EXPECT_EQ(file.path, path);

  // A folder under the file's name gives the same result as no file at all, with no error message.
  folder_.MakeFolder(kFileName);
  file = ReadLocationFileAt(*os_, path);
  EXPECT_EQ(file.status, LocationStatus::kMissing);
  EXPECT_TRUE(file.error.message.empty());
  EXPECT_TRUE(file.lines.empty());
  EXPECT_EQ(file.settings.OrvaneDir, u"");
}

TEST_F(LocationFileTest, FileHeldWithoutSharingCannotBeOpened) {
  const std::u16string path = WriteLocationFile(kTypicalGbk);
  // The handle must stay alive until the reset below, as it is what keeps other opens out.
  Result<std::unique_ptr<RecordFile>> held = os_->OpenRecordFile(path);
  ASSERT_TRUE(held.ok()) << Utf16ToUtf8(held.error.message);
  // Opened directly first to get the system's own wording, which the expected message below ends
  // with.
  const Result<std::unique_ptr<ReadableFile>> refused = os_->OpenForReading(path);
  ASSERT_EQ(refused.error.code, kErrorSharingViolation);
  ASSERT_FALSE(refused.error.message.empty());

  const LocationFile file = ReadLocationFileAt(*os_, path);
  EXPECT_EQ(file.status, LocationStatus::kFailed);
  EXPECT_EQ(file.error.message, u"Cannot open file \"" + path + u"\". " + refused.error.message);
  EXPECT_TRUE(file.lines.empty());
  EXPECT_EQ(file.settings.OrvaneDir, u"");
  EXPECT_EQ(file.settings.DzhDir, u"");
  EXPECT_EQ(file.settings.SourceDir, u"");

  // Once the handle is gone the same path reads normally, so the failure above came from the hold
  // and not from the file's content.
  held.value.reset();
  EXPECT_EQ(ReadLocationFileAt(*os_, path).status, LocationStatus::kRead);
}

TEST(LocationFileFakeOsTest, ReadsTheFileBesideTheExecutableInShortReads) {
  FakeOs os;
  os.SetExecutableFolder(u"C:\\Tools\\");
  // Reading must go on until the end of the file; taking a short read for the end would leave one
  // byte, not even a whole mark.
  os.SetMaxReadSize(1);  // every unit split across reads
  os.AddFile(u"C:\\Tools\\股软位置.ini", "\xFF\xFE" + Utf16Bytes(Join(kTypicalLines, u"\r"), false));

  const LocationFile file = ReadLocationFile(os);
  ASSERT_EQ(file.status, LocationStatus::kRead) << Utf16ToUtf8(file.error.message);
  EXPECT_EQ(file.path, u"C:\\Tools\\股软位置.ini");
  EXPECT_EQ(file.lines, kTypicalLines);
  EXPECT_EQ(file.settings.SourceDir, u"D:\\数据\\");
}

// Unlike a file that is too short, which keeps the settings found so far, a failed read gives
// neither lines nor settings. The message names the path and ends with the text of the error
// handed to the fake.
TEST(LocationFileFakeOsTest, ReadErrorFailsWithoutSettings) {
  FakeOs os;
  const std::u16string path = u"C:\\Tools\\股软位置.ini";
  os.AddFile(path, kTypicalGbk);
  os.FailRead(path, 20, Error{23, u"Data error (cyclic redundancy check)"});

  const LocationFile file = ReadLocationFileAt(os, path);
  EXPECT_EQ(file.status, LocationStatus::kFailed);
  EXPECT_EQ(file.error.message, u"Cannot read file \"" + PathForDisplay(path) + u"\". Data error (cyclic redundancy check)");
  EXPECT_TRUE(file.lines.empty());
  EXPECT_EQ(file.settings.OrvaneDir, u"");
}

}  // namespace
}  // namespace velmora
