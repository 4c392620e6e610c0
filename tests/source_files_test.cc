/*
 * Checks how a folder's text files are listed, how the small helpers cut up a source line, and how
 * lines of text are read and written. Line rules and injected failures run on FakeOs, while disk
 * listing, sharing and file creation run on the system's Os in a TestFolder. ExpectLines carries
 * the line rules: it puts bytes in the fake, opens a TextReader and drains it through
 * ReadAllLines, once for each read size. The fake's faults and read limits are set before the
 * reader or writer is constructed, because the constructor already opens the file.
 */
#include "source/source_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "os/os_texts.h"
#include "tests/support/fake_os.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using Lines = std::vector<std::u16string>;
using velmora::testing::FakeOs;
using velmora::testing::TestFolder;

// Serves only as a key into FakeOs, so nothing has to exist at this path on the machine that runs
// the tests.
constexpr char16_t kSourcePath[] = u"C:\\src\\a.txt";

using testing::Utf16Bytes;

// Stops at the first false from NextLine, which comes at the end of the text and also after a read
// error. A caller that must tell the two apart looks at reader.error() afterwards.
Lines ReadAllLines(TextReader& reader) {
  Lines lines;
  std::u16string line;
  while (reader.NextLine(line)) lines.push_back(line);
  return lines;
}

// --- ListTextFiles ---------------------------------------------------------

TEST(ListTextFilesTest, ListsFilesEndingInTxtAndNoFolder) {
  // Each entry tests one part of the filter: b.TXT the letter case, e.txt.bak a ".txt" that is not
  // at the end, and c.txt a folder with a matching name.
  TestFolder folder;
  folder.WriteFile("a.txt", "1");
  folder.WriteFile("b.TXT", "2");
  folder.WriteFile("d.dat", "3");
  folder.WriteFile("e.txt.bak", "4");
  folder.MakeFolder("c.txt");
  std::unique_ptr<Os> os = MakeSystemOs();

  // With its trailing separator the pattern doubles it, which still works.
  for (const std::u16string& source : {folder.Root(), folder.Root().substr(0, folder.Root().size() - 1)}) {
    SCOPED_TRACE(Utf16ToUtf8(source));
    std::vector<std::u16string> names = ListTextFiles(*os, source);
    std::sort(names.begin(), names.end());  // the disk's own order varies
    EXPECT_EQ(names, (Lines{u"a.txt", u"b.TXT"}));
  }
}

// A missing folder gives the same empty list as an empty one, so a caller can't tell them apart by
// the result.
TEST(ListTextFilesTest, MissingOrEmptyFolderGivesNoNames) {
  TestFolder folder;
  std::unique_ptr<Os> os = MakeSystemOs();
  EXPECT_TRUE(ListTextFiles(*os, folder.Root()).empty());
  EXPECT_TRUE(ListTextFiles(*os, folder.Path("no such folder")).empty());
}

// The fake records the folder string it was asked for, so this pins that ListTextFiles hands the
// setting on without adding a separator or replacing an empty value.
TEST(ListTextFilesTest, ListsTheFolderAsTheSettingSpellsIt) {
  for (const std::u16string folder : {u"C:\\src\\", u"C:\\src", u""}) {
    SCOPED_TRACE(Utf16ToUtf8(folder));
    FakeOs os;
    ListTextFiles(os, folder);
    EXPECT_EQ(os.listed_folders(), Lines{folder});
  }
}

// The fake returns its entries unfiltered, so the name check in ListTextFiles must do the work. On
// Windows a pattern such as *.txt can also match a.txtold through its short 8.3 name, which is why
// the pattern alone is not enough.
TEST(ListTextFilesTest, KeepsEnumerationOrderAndDropsDirectoriesAndOtherNames) {
  FakeOs os;
  os.SetListing(u"C:\\src\\", {
                                  {u"z.txt", false},
                                  {u"a.txtold", false},
                                  {u"c.txt", true},  // a hidden or archive folder
                                  {u"数据.Txt", false},
                                  {u"m.txt", false},
                                  {u"txt", false},
                                  {u"other.dat", false},
                              });
  // z.txt stays ahead of m.txt: the result follows the listing and is not sorted.
  EXPECT_EQ(ListTextFiles(os, u"C:\\src\\"), (Lines{u"z.txt", u"数据.Txt", u"m.txt"}));
}

// --- Line helpers ----------------------------------------------------------

TEST(LeadingDigitsTest, TakesOnlyLeadingAsciiDigits) {
  // The digits must start at the first character: a prefix or a blank gives an empty result,
  // leading zeros are kept, and the full-width 5 shows that only ASCII digits count.
  const struct {
    std::u16string text;
    std::u16string digits;
  } cases[] = {
      {u"12abc.txt", u"12"},   {u"DZH_12abc.txt", u""}, {u"007.txt", u"007"},
      {u"\uFF15abc.txt", u""},  // a full-width 5
      {u" 5abc.txt", u""},     {u"", u""},             {u"2024", u"2024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    EXPECT_EQ(LeadingDigits(c.text), c.digits);
  }
}

TEST(SliceTest, CutsShortAtTheEndAndCountsPositionsFromOne) {
  // The line has 22 characters: the code fills positions 3 to 8, the date 10 to 17 and the value
  // 19 to 22. Position 22 is therefore the last that gives text, and 23 is already empty.
  const std::u16string_view line = u"1 600000 20170807 1.25";
  const struct {
    int p;
    int n;
    std::u16string field;
  } cases[] = {
      {1, 1, u"1"},     {3, 6, u"600000"}, {10, 8, u"20170807"}, {19, 255, u"1.25"},
      {22, 1, u"5"},    {22, 5, u"5"},     {23, 1, u""},         {100, 2, u""},
      {0, 3, u"1 6"},   {-4, 1, u"1"},     {3, 0, u""},
  };
  // A start below 1 is taken as 1 with the count unchanged: p=0, n=3 gives "1 6", not the two
  // characters that would be left if position 0 used up one of the three.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p=" << c.p << " n=" << c.n);
    EXPECT_EQ(Slice(line, c.p, c.n), c.field);
  }
  EXPECT_EQ(Slice(u"股 600000", 3, 6), u"600000");  // one position per character
}

TEST(LastTwoTest, TakesTheLastTwoOrTheWholeShortField) {
  EXPECT_EQ(LastTwo(u"2017"), u"17");
  EXPECT_EQ(LastTwo(u"07"), u"07");
  EXPECT_EQ(LastTwo(u"7"), u"7");
  EXPECT_EQ(LastTwo(u""), u"");
}

TEST(PassesLineGateTest, NeedsEightCharactersAndAnAsciiDigitThird) {
  // "1 600000" has exactly 8 characters and is the shortest line that passes. The gate looks at
  // nothing but length and the third character, so a line without date and value still gets
  // through.
  const struct {
    std::u16string line;
    bool passes;
  } cases[] = {
      {u"1 600000 20170807 1.25", true},
      {u"1 600000", true},
      {u"1 60000", false},  // 7 characters, otherwise well formed
      {u"1 a00000 20170807 1", false},
      {u"1  00000 20170807 1", false},
      {u"1 .00000 20170807 1", false},
      {u"1 \uFF1600000 2017", false},  // a full-width 6
      {u"股 6000001", true},
      {u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.line));
    EXPECT_EQ(PassesLineGate(c.line), c.passes);
  }
}

TEST(InOutErrorMessageTest, NamesKnownCodesAndNumbersTheRest) {
  // Three codes have a text of their own; others are shown by number. A sharing violation is in
  // the second group although it also means that access was refused.
  const struct {
    int code;
    std::u16string message;
  } cases[] = {
      {kErrorFileNotFound, u"The specified file was not found"},
      {kErrorTooManyOpenFiles, u"Too many open files"},
      {kErrorAccessDenied, u"File access denied"},
      {kErrorSharingViolation, u"I/O error 32"},
      {kErrorPathNotFound, u"I/O error 3"},
      {kErrorDiskFull, u"I/O error 112"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(InOutErrorMessage(c.code), c.message);
  }
}

// --- TextReader ------------------------------------------------------------

struct ReaderCase {
  const char* name;
  // A plain literal ends at its first zero byte when it becomes a std::string. The UTF-16 cases
  // append the result of Utf16Bytes instead, so their zero bytes are kept.
  std::string bytes;
  Lines lines;
};

// Reads each case whole, then again with reads of 1, 2, 3 and 5 bytes, so
// that every line end, mark and unit also falls across a chunk boundary.
void ExpectLines(const std::vector<ReaderCase>& cases) {
  for (const ReaderCase& c : cases) {
    // Zero means no limit in the fake, so the first round gets as much as the reader asks for.
    for (const size_t read_size : {0, 1, 2, 3, 5}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", reads of " << read_size);
      FakeOs os;
      os.AddFile(kSourcePath, c.bytes);
      os.SetMaxReadSize(read_size);
      TextReader reader(os, kSourcePath);
      // ASSERT_TRUE returns from ExpectLines only, so a reader that fails to open skips the
      // remaining cases while the calling test carries on.
      ASSERT_TRUE(reader.is_open());
      EXPECT_EQ(ReadAllLines(reader), c.lines);
      // Reaching the end of the text is not an error, including an end made by Ctrl-Z.
      EXPECT_EQ(reader.error().code, 0);
      std::u16string line = u"unchanged";
      EXPECT_FALSE(reader.NextLine(line));  // stays at the end
    }
  }
}

// LF ends a line, a CR vanishes wherever it stands, and Ctrl-Z ends a line that has characters but
// ends the text when the line is still empty. So in "a, Ctrl-Z, Ctrl-Z, b" the first one ends "a",
// the second meets an empty line, and "b" is never delivered. Literals are split after \x1A where
// a hex digit follows, since "\x1Ab" would be read as one longer escape.
TEST(TextReaderTest, SplitsAnsiLinesByTheLineRules) {
  ExpectLines({
      {"CR LF", "a\r\nb\r\n", {u"a", u"b"}},
      {"LF and a last line without line end", "a\nb", {u"a", u"b"}},
      {"empty line kept", "a\r\n\r\nb\n\n", {u"a", u"", u"b", u""}},
      {"lone CR dropped", "a\rb\r\nc\r", {u"ab", u"c"}},
      {"CR CR LF", "a\r\r\nb", {u"a", u"b"}},
      {"empty file", "", {}},
      {"only a line end", "\r\n", {u""}},
      {"only a lone CR", "\r", {}},
      {"Ctrl-Z at the start of a line ends the text", "a\r\n\x1A" "b\r\nc\r\n", {u"a"}},
      {"Ctrl-Z first", "\x1A" "a\r\n", {}},
      {"Ctrl-Z after a dropped CR is at the start", "a\n\r\x1A" "b", {u"a"}},
      {"Ctrl-Z inside a line ends it", "a\x1A" "b\r\nc", {u"a", u"b", u"c"}},
      {"Ctrl-Z before a line end", "a\x1A\r\nb", {u"a", u"", u"b"}},
      {"Ctrl-Z twice", "a\x1A\x1A" "b", {u"a"}},
      {"GBK characters", "\xB9\xC9\xC6\xB1 600000\r\n\xCA\xFD", {u"股票 600000", u"数"}},
      {"two bytes short of a mark", "\xEF\xBB" "a", {u"锘a"}},
  });
}

TEST(TextReaderTest, DecodesFilesWithAByteOrderMarkByTheirMark) {
  // The emoji is a surrogate pair in UTF-16 and four bytes in UTF-8, so short reads cut it in the
  // middle. The last Ctrl-Z stands at the start of a line, which is why "ignored" is missing from
  // the expected lines.
  const std::u16string text = u"1 600000\r\n股\U0001F600b\rc\nd\x1A" u"e\r\n\x1A" u"ignored";
  const Lines lines = {u"1 600000", u"股\U0001F600bc", u"d", u"e"};
  ExpectLines({
      {"UTF-8", "\xEF\xBB\xBF" + Utf16ToUtf8(text), lines},
      {"UTF-16 LE", "\xFF\xFE" + Utf16Bytes(text, false), lines},
      {"UTF-16 BE", "\xFE\xFF" + Utf16Bytes(text, true), lines},
      {"UTF-8 mark only", "\xEF\xBB\xBF", {}},
      {"UTF-16 LE mark only", "\xFF\xFE", {}},
      // An odd last byte is shown as a replacement, not dropped.
      {"UTF-16 LE cut short", "\xFF\xFE" + Utf16Bytes(u"ab", false) + "c", {u"ab\uFFFD"}},
      // The mark is only a mark at the very start.
      {"mark later in the file", "a\r\n\xEF\xBB\xBF" "b", {u"a", u"锘縝"}},
  });
}

// The first character takes two bytes in the file but one position in the line. If positions
// counted bytes, the code would start at 4 instead of 3 and each field behind it would shift as
// well.
TEST(TextReaderTest, ChineseCharacterCountsAsOnePosition) {
  FakeOs os;
  os.AddFile(kSourcePath, "\xB9\xC9 600000 20170807 1.25\r\n");
  TextReader reader(os, kSourcePath);
  std::u16string line;
  ASSERT_TRUE(reader.NextLine(line));
  EXPECT_TRUE(PassesLineGate(line));
  EXPECT_EQ(Slice(line, 3, 6), u"600000");
  EXPECT_EQ(Slice(line, 10, 8), u"20170807");
  EXPECT_EQ(Slice(line, 19, 255), u"1.25");
}

TEST(TextReaderTest, OpenFailureDeliversNothingAndKeepsTheError) {
  FakeOs os;
  // The file exists, so the error that comes back can only be the injected one and not a file that
  // was not found.
  os.AddFile(kSourcePath, "1 600000\r\n");
  os.FailOpen(kSourcePath, Error{kErrorSharingViolation, u"The file is in use"});
  TextReader reader(os, kSourcePath);
  EXPECT_FALSE(reader.is_open());
  EXPECT_EQ(reader.error().code, kErrorSharingViolation);
  EXPECT_EQ(reader.error().message, u"The file is in use");
  std::u16string line;
  EXPECT_FALSE(reader.NextLine(line));
}

TEST(TextReaderTest, ReadErrorEndsTheTextWithoutAPartialLine) {
  FakeOs os;
  // The first line takes 24 bytes with its CR LF, so the second value lies at offsets 42 to 45. A
  // failure at 45 lets "1.7" through and holds back the "5"; a reader that delivered the rest as a
  // line would pass on 1.7 as if it were the real value.
  os.AddFile(kSourcePath, "1 600000 20170807 1.25\r\n1 600001 20170807 1.75\r\n");
  // The failure hits inside the second line's value.
  os.FailRead(kSourcePath, 45, Error{23, u"Data error"});
  os.SetMaxReadSize(4);
  TextReader reader(os, kSourcePath);
  EXPECT_EQ(ReadAllLines(reader), Lines{u"1 600000 20170807 1.25"});
  EXPECT_EQ(reader.error().code, 23);
}

TEST(TextReaderTest, RealFilesAcrossTheReadersChunks) {
  TestFolder folder;
  std::unique_ptr<Os> os = MakeSystemOs();
  // Lines longer than any chunk, with a CR LF and a lone CR where one
  // chunk of 1 MiB ends and the next begins.
  const std::string long_line(1 << 20, 'x');
  // Without its first character the long line has 1048575 bytes, so the CR is the last byte of the
  // first MiB and the LF the first byte of the next.
  const std::string crlf_split = long_line.substr(1) + "\r\nb\r\n";
  // Here the CR is again the last byte of the first MiB, but "y" follows it. The reader can't end
  // the line at the CR and must join "y" to the text from the chunk before.
  const std::string cr_split = long_line.substr(1) + "\ry\r\n";
  // The two-byte character at the end shows that decoding still works after a line that spans
  // several chunks.
  const std::string huge = std::string(3 << 20, '7') + "\xB9\xC9";
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF split", crlf_split, {Utf8ToUtf16(long_line.substr(1)), u"b"}},
      {"lone CR split", cr_split, {Utf8ToUtf16(long_line.substr(1) + "y")}},
      {"3 MiB line", huge + "\r\n", {Utf8ToUtf16(huge.substr(0, 3 << 20)) + u"股"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.WriteFile("long.txt", c.bytes);
    TextReader reader(*os, folder.Path("long.txt"));
    ASSERT_TRUE(reader.is_open());
    const Lines lines = ReadAllLines(reader);
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      // EXPECT_EQ would print both strings on a failure, and these are up to 3 MiB long; the
      // message gives the sizes instead.
      EXPECT_TRUE(lines[i] == c.lines[i]) << "line " << i << " differs, size "
                                          << lines[i].size() << " not " << c.lines[i].size();
    }
  }
}

TEST(TextReaderTest, RealOpenFailuresGiveTheSystemsCode) {
  TestFolder folder;
  std::unique_ptr<Os> os = MakeSystemOs();
  TextReader missing(*os, folder.Path("none.txt"));
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.error().code, kErrorFileNotFound);

  folder.WriteFile("held.txt", "1 600000\r\n");
  // The handle must stay alive until the second open has been tried, since it is what causes the
  // sharing violation.
  Result<std::unique_ptr<RecordFile>> held = os->OpenRecordFile(folder.Path("held.txt"));
  ASSERT_TRUE(held.ok());
  TextReader refused(*os, folder.Path("held.txt"));
  EXPECT_FALSE(refused.is_open());
  EXPECT_EQ(refused.error().code, kErrorSharingViolation);
  EXPECT_EQ(InOutErrorMessage(refused.error().code), u"I/O error 32");
}

// --- TextWriter ------------------------------------------------------------

class TextWriterTest : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared, so folder_ has to stand before path_,
  // which is built from it.
  TestFolder folder_;
  std::u16string path_ = folder_.Path("DZH_5abc.txt");
  std::unique_ptr<Os> os_ = MakeSystemOs();
};

TEST_F(TextWriterTest, EndsEveryLineWithCrLfInTheAnsiCodePage) {
  // The new text is 37 bytes long, so a writer that did not empty the file would leave some of the
  // 100 old bytes behind it.
  folder_.WriteFile("DZH_5abc.txt", std::string(100, 'o'));  // emptied first
  TextWriter writer(*os_, path_);
  ASSERT_TRUE(writer.is_open());
  EXPECT_TRUE(writer.WriteLine(u"sh600000\t2017-08-07\t1.25"));
  EXPECT_TRUE(writer.WriteLine(u""));
  EXPECT_TRUE(writer.WriteLine(u"股票 é"));
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(writer.is_open());
  EXPECT_EQ(folder_.ReadFile("DZH_5abc.txt"),
            "sh600000\t2017-08-07\t1.25\r\n\r\n\xB9\xC9\xC6\xB1 \xA8\xA6\r\n");
}

TEST_F(TextWriterTest, CharacterOutsideTheCodePageBecomesQuestionMark) {
  TextWriter writer(*os_, path_);
  EXPECT_TRUE(writer.WriteLine(u"a\u0E01b"));  // a Thai letter, not in GBK
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(folder_.ReadFile("DZH_5abc.txt"), "a?b\r\n");
}

TEST_F(TextWriterTest, ChineseTextRoundTripsThroughTheReader) {
  const Lines lines = {u"sh600000\t2017-08-07\t1.25", u"数据安装", u"", u"1 600000"};
  {
    // The writer is closed and gone before the reader opens the same path, so the reader sees the
    // complete file and meets no open handle.
    TextWriter writer(*os_, path_);
    for (const std::u16string& line : lines) ASSERT_TRUE(writer.WriteLine(line));
    ASSERT_TRUE(writer.Close());
  }
  TextReader reader(*os_, path_);
  EXPECT_EQ(ReadAllLines(reader), lines);
}

// Each line takes 26 bytes with its CR LF, 520000 in all, so the buffer has to be written out many
// times before the destructor writes the rest.
TEST_F(TextWriterTest, WritesEverythingAcrossBufferFillsAndAtDestruction) {
  std::string expected;
  {
    TextWriter writer(*os_, path_);
    for (int i = 0; i < 20000; ++i) {
      const std::string line = "sh" + std::to_string(600000 + i) + "\t2017-08-07\t1.25";
      // Widening char by char is correct here only because the line is plain ASCII.
      ASSERT_TRUE(writer.WriteLine(std::u16string(line.begin(), line.end())));
      expected += line + "\r\n";
    }
  }  // no Close(): the destructor closes
  const std::string written = folder_.ReadFile("DZH_5abc.txt");
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

TEST_F(TextWriterTest, FileThatCannotBeCreatedReportsTheError) {
  // The writer does not create the missing parent folder. Close also returns false on a writer
  // that never opened, so a caller that checks only Close still learns of the failure.
  TextWriter writer(*os_, folder_.Path("missing folder/x.txt"));
  EXPECT_FALSE(writer.is_open());
  EXPECT_NE(writer.error().code, 0);
  EXPECT_FALSE(writer.WriteLine(u"a"));
  EXPECT_FALSE(writer.Close());
}

// A true from WriteLine means only that the line was taken into the buffer. The disk error shows
// when Close writes the buffer out, so the result of Close has to be checked before the file
// counts as written.
TEST(TextWriterFakeOsTest, WriteFailureIsReportedAtCloseAndSticks) {
  FakeOs os;
  os.FailWrite(kSourcePath, Error{kErrorDiskFull, u"There is not enough space on the disk"});
  TextWriter writer(os, kSourcePath);
  ASSERT_TRUE(writer.is_open());
  EXPECT_TRUE(writer.WriteLine(u"short"));  // still in the buffer
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(writer.error().code, kErrorDiskFull);
  EXPECT_FALSE(writer.WriteLine(u"more"));
}

TEST(TextWriterFakeOsTest, WriteFailureWhenTheBufferFills) {
  FakeOs os;
  os.FailWrite(kSourcePath, Error{kErrorDiskFull, u"There is not enough space on the disk"});
  TextWriter writer(os, kSourcePath);
  const std::u16string line(1000, u'7');
  bool failed = false;
  // 200 lines of 1002 bytes make about 200 KB, an upper bound that the buffer must not exceed for
  // the failure to show up here. The loop stops at the first line refused.
  for (int i = 0; i < 200 && !failed; ++i) failed = !writer.WriteLine(line);
  EXPECT_TRUE(failed);
  EXPECT_EQ(writer.error().code, kErrorDiskFull);
  EXPECT_EQ(os.FileBytes(kSourcePath), "");
}

// A staged copy is made anew at its ".part" name: a regular file an earlier
// run left there is replaced; a folder there (the entry every system can
// make; links and FIFOs are in the OS and installer tests) is refused with
// the staged path, left as it is even when the writer goes, and the copy
// at the path stays as it was.
TEST_F(TextWriterTest, AStagedCopyIsMadeAnewAndNeverWhereSomethingElseStands) {
  folder_.WriteFile("DZH_5abc.txt", "the old copy\r\n");
  folder_.WriteFile("DZH_5abc.txt.part", "half a copy an earlier run left");
  {
    TextWriter writer(*os_, path_, TextPlacement::kStaged);
    ASSERT_TRUE(writer.is_open()) << Utf16ToUtf8(writer.error().message);
    EXPECT_TRUE(writer.WriteLine(u"sh600000\t2017-08-07\t1.25"));
    EXPECT_TRUE(writer.Close());
    // Placed means that the finished copy has taken over the final path, which is also why the
    // ".part" name is gone afterwards.
    EXPECT_TRUE(writer.placed());
  }
  EXPECT_EQ(folder_.ReadFile("DZH_5abc.txt"), "sh600000\t2017-08-07\t1.25\r\n");
  EXPECT_FALSE(folder_.Exists("DZH_5abc.txt.part"));

  // Makes the ".part" name itself a folder, and the child in it lets the test see afterwards that
  // nothing inside was removed.
  folder_.MakeFolder("DZH_5abc.txt.part/inside");
  {
    TextWriter writer(*os_, path_, TextPlacement::kStaged);
    EXPECT_FALSE(writer.is_open());
    EXPECT_EQ(writer.error().code, kErrorNotRegularFile);
    // The error names the staged path, since that is where the obstacle stands, while the message
    // also gives the final path.
    EXPECT_EQ(writer.error_path(), path_ + kStagedSuffix);
    EXPECT_EQ(Utf16ToUtf8(writer.error().message),
              "不是普通文件，而是文件夹。文本副本先写在这个名字下，写完再换到 \"" + Utf16ToUtf8(path_) +
                  "\" 的位置；这里原有的东西没有被打开、写入或删除。请删除或移走它后重新安装");
    EXPECT_FALSE(writer.Close());
  }
  // Checked after the writer's destructor has run, so cleanup there is covered as well as the
  // refused open.
  EXPECT_TRUE(folder_.IsDirectory("DZH_5abc.txt.part/inside")) << "not the writer's to remove";
  EXPECT_EQ(folder_.ReadFile("DZH_5abc.txt"), "sh600000\t2017-08-07\t1.25\r\n");
}

}  // namespace
}  // namespace velmora
