/*
 * Checks the Chinese explanations a user reads after a failed install, a failed undo or a location
 * file that could not be used. The tests on plain functions fill in a result by hand, pass it to
 * the explaining function with an audience, and look for fragments that must or must not occur in
 * the text. ExplainedImportTest runs the import commands on folders on disk instead, so there the
 * failed part, line number, path and error code come from the commands. Those fields choose the
 * wording, so the imports and the explanations have to agree on them.
 */
#include "check/explanations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_texts.h"
#include "source/line_layouts.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_data.h"

namespace velmora {
namespace {

using testing::Utf8;

// A text as this system shows it: the separators of the paths in it are
// this system's (its other parts hold no "\\").
std::string Shown(const std::string& text) { return Utf8(PathForDisplay(Utf8ToUtf16(text))); }

// Builds the least a failed command has to tell. Line number 0 stands for a failure that belongs
// to no line, and an empty source file for one that belongs to no source file. The error code is
// left alone, so the cause has to come from the part and the line's text.
CommandResult Failed(const char16_t* source_file, int line_number, FailedPart part,
                     const char16_t* line) {
  CommandResult result;
  result.outcome = CommandOutcome::kFailed;
  result.error.message = u"the error's own message";
  result.source_file = source_file;
  result.line_number = line_number;
  result.failed_part = part;
  result.line = line;
  return result;
}

// Adds the path and the system's error code, which together with the part choose the wording for a
// file that could not be used. The line is optional: a record file can fail while a line is being
// installed, a source file before any line is read.
CommandResult FileFailed(const char16_t* source_file, FailedPart part, const char16_t* path,
                         int code, int line_number = 0, const char16_t* line = u"") {
  CommandResult result = Failed(source_file, line_number, part, line);
  result.path = path;
  result.error.code = code;
  return result;
}

// Expected only where the failure stopped at a line; a source file that could not be opened must
// not claim that its earlier lines are installed.
constexpr char kLineStory[] = "此前各行的数据已安装；从本行起未安装";
// Advice for a mistake in the source text. Rows about permissions or a full disk list it under
// never, since editing the source file would not help there.
constexpr char kWhatToDo[] = "改正后再安装一次即可，已安装的日期会被跳过";

// Each known cause, from the text a trader's spreadsheet export leaves in
// the line, to the sentence that names it.
// An undo that stopped before it changed anything says so and why; one
// that put every file back but could not journal it says that running it
// again records it.
TEST(ExplainUndoFailureTest, SaysWhatWasChangedAndWhatToDo) {
  struct Case {
    UndoFailedPart part;
    int code;
    const char* said;
  };
  // Part and code choose the text together. The two kNotStarted rows differ only in the code: a
  // sharing violation means another install is running, while a denied access points to the lock
  // folder. The two journal rows share the disk-full code and differ in the part: before the undo
  // nothing was changed, at its end all files are already back.
  const Case cases[] = {
      {UndoFailedPart::kNotStarted, kErrorSharingViolation, "撤销没有改动任何文件：另一个安装正在进行"},
      {UndoFailedPart::kNotStarted, kErrorAccessDenied, "安装锁文件夹应是当前用户自己的"},
      {UndoFailedPart::kJournal, kErrorDiskFull, "撤销没有改动任何文件：撤销在改动文件之前要先记入安装记录"},
      {UndoFailedPart::kJournalEnd, kErrorDiskFull, "文件都已撤销，只是安装记录没能记下撤销已完成"},
  };
  for (const Case& c : cases) {
    UndoResult result;
    result.status = UndoStatus::kFailed;
    // The console advice has to repeat this number in the command to run, as in "undo 3".
    result.entry_number = 3;
    result.failed_part = c.part;
    result.error = Error{c.code, u"the system's own message"};
    result.message = u"the fixed message";
    const std::string window = Utf8(ExplainUndoFailure(result, Audience::kWindow));
    EXPECT_NE(window.find(c.said), std::string::npos) << window;
    EXPECT_NE(window.find("再撤销一次即可"), std::string::npos) << window;
    const std::string console = Utf8(ExplainUndoFailure(result, Audience::kConsole));
    EXPECT_NE(console.find("再运行一次 velmora-install undo 3"), std::string::npos) << console;
    // The full text is the result's own message, a blank line and then the explanation, so the
    // explanation must read well after that message.
    EXPECT_EQ(Utf8(UndoOutcomeText(result, Audience::kWindow)), "the fixed message\n\n" + window);
  }
}

TEST(ExplainFailureTest, NamesTheCauseTheOffendingTextShows) {
  // The says fragments must all occur and the never fragments must not. The latter catch a second,
  // wrong cause being offered beside the right one.
  struct Case {
    const char* name;
    CommandResult result;
    char16_t decimal_separator;
    std::vector<std::string> says;
    std::vector<std::string> never;
  };
  // Fields are found by position, counted from 1, so the part that failed is not always the part
  // that is wrong. In "1 600000<Tab>0240111<Tab>1.5" positions 10 to 17 hold seven digits and a
  // tab. In "0 1 20170807 1.25" the shortened code pulls the rest to the left, and the same
  // positions hold "807 1.25": the date fails, but the explanation has to blame the code. In the
  // DZH layout the date takes positions 10 to 19, which in the row with a name column hold "name",
  // a tab and "2024-".
  const Case cases[] = {
      {"a missing tab shifts the date field",
       Failed(u"5abc.txt", 3, FailedPart::kDate, u"1 600000\t0240111\t1.5"), u'.',
       {"制表符或空格", "多了或少了一列", "第 10–17 位是日期"},
       {"日期写成了带"}},
      {"a column too many in the DZH layout",
       Failed(u"资金.txt", 2, FailedPart::kDate, u"sh600000\tname\t2024-01-01\t1.5"), u'.',
       {"多了或少了一列", "第 10–19 位是日期"},
       {}},
      {"a DZH date of one-digit month and day",
       Failed(u"资金.txt", 2, FailedPart::kDate, u"sh600000\t2024/1/1\t1.5"), u'.',
       {"月或日只写了一位", "2024-01-05"},
       {"多了或少了一列"}},
      {"a CSV line whose code Excel shortened: the code, not the date form",
       Failed(u"5abc.txt", 1, FailedPart::kDate, u"0,1,20240212,0.95"), u'.',
       {"前面的 0 丢了"}, {"日期写成了带"}},
      {"comma as the decimal sign", Failed(u"5abc.txt", 1, FailedPart::kValue, u"1 600000 20170807 1,25"),
       u'.', {"逗号", "本机的小数符号是“.”"}, {"多了或少了一列"}},
      {"regional decimal symbol is a comma",
       Failed(u"5abc.txt", 1, FailedPart::kValue, u"1 600000 20170807 1.25"), u',',
       {"区域设置里的小数符号是“,”", "控制面板"}, {"逗号“,”（作小数点"}},
      {"percent sign", Failed(u"5abc.txt", 1, FailedPart::kValue, u"1 600000 20170807 5%"), u'.',
       {"百分号", "0.05"}, {}},
      {"spreadsheet error value", Failed(u"5abc.txt", 4, FailedPart::kValue, u"1 600000 20170807 #N/A"),
       u'.', {"“#N/A”是电子表格的错误值"}, {}},
      {"division by zero", Failed(u"5abc.txt", 4, FailedPart::kValue, u"1 600000 20170807 #DIV/0!"),
       u'.', {"“#DIV/0!”是电子表格的错误值"}, {}},
      {"full-width digits", Failed(u"5abc.txt", 2, FailedPart::kValue, u"1 600000 20170807 １．２５"),
       u'.', {"全角字符"}, {}},
      {"letter O for a zero", Failed(u"5abc.txt", 2, FailedPart::kValue, u"1 600000 20170807 -1.0O"),
       u'.', {"字母 O"}, {"多了或少了一列"}},
      {"code that lost its leading zeros",
       Failed(u"5abc.txt", 1, FailedPart::kDate, u"0 1 20170807 1.25"), u'.',
       {"股票代码不足 6 位", "前面的 0 丢了", "“文本”格式"},
       {"日期写成了带"}},
      {"DZH code that lost its leading zeros",
       Failed(u"资金.txt", 1, FailedPart::kCode, u"sz1\t2017-08-07\t1"), u'.',
       {"股票代码不足 6 位"}, {}},
      {"Orvane date with dashes",
       Failed(u"5abc.txt", 1, FailedPart::kDate, u"1 600000 2017-08-07 1.25"), u'.',
       {"日期写成了带“-”或“/”的形式", "yyyymmdd", "20170807"},
       {}},
      {"Orvane date with slashes",
       Failed(u"5abc.txt", 1, FailedPart::kDate, u"1 600000 2017/8/7 1.25"), u'.',
       {"日期写成了带“-”或“/”的形式"}, {}},
      {"Orvane date of 7 digits", Failed(u"5abc.txt", 1, FailedPart::kDate, u"1 600000 2017087"), u'.',
       {"只有 7 位数字"}, {}},
      {"DZH date as yyyymmdd", Failed(u"资金.txt", 1, FailedPart::kDate, u"sh600000 20170807 1"),
       u'.', {"日期写成了 8 位数字", "yyyy-mm-dd"}, {}},
      {"record file held by the charting program",
       FileFailed(u"5abc.txt", FailedPart::kRecordFile, u"D:\\Orvane\\t0002\\x.dat", 32, 7,
                  u"1 600000 20170807 1"),
       u'.', {"请先关闭看盘软件", "“D:\\Orvane\\t0002\\x.dat”", "关闭后再安装一次即可"},
       {}},
      {"source file held by another program",
       FileFailed(u"5abc.txt", FailedPart::kSourceFile, u"D:\\数据\\5abc.txt", 32), u'.',
       {"源文件“D:\\数据\\5abc.txt”正被另一个程序打开着", "例如 Excel"}, {}},
      {"text copy held by another program",
       FileFailed(u"5abc.txt", FailedPart::kTextCopy, u"D:\\数据\\DZH_5abc.txt", 32), u'.',
       {"文本副本“D:\\数据\\DZH_5abc.txt”正被另一个程序打开着"}, {}},
      {"source file that cannot be read",
       FileFailed(u"5abc.txt", FailedPart::kSourceFile, u"D:\\数据\\5abc.txt", 5), u'.',
       {"没有读取源文件“D:\\数据\\5abc.txt”的权限", "确认有访问这个文件和它所在文件夹的权限"},
       {kWhatToDo}},
      // A cause of the system's is mended outside the source files.
      {"record file append on a full disk",
       FileFailed(u"5abc.txt", FailedPart::kRecordWrite, u"D:\\Orvane\\t0002\\x.dat", 112), u'.',
       {"磁盘已满", "腾出磁盘空间后再安装一次即可"}, {kWhatToDo}},
      {"record file append refused by a held file",
       FileFailed(u"5abc.txt", FailedPart::kRecordWrite, u"D:\\Orvane\\t0002\\x.dat", 32), u'.',
       {"请先关闭看盘软件", "关闭后再安装一次即可"}, {kWhatToDo}},
      {"record file append denied",
       FileFailed(u"5abc.txt", FailedPart::kRecordWrite, u"D:\\Orvane\\t0002\\x.dat", 5), u'.',
       {"没有写入记录文件“D:\\Orvane\\t0002\\x.dat”的权限", "确认有访问这个文件和它所在文件夹的权限"},
       {kWhatToDo}},
      {"record file that cannot be created in a denied folder",
       FileFailed(u"5abc.txt", FailedPart::kRecordFile, u"D:\\Orvane\\t0002\\x.dat", 5, 2,
                  u"1 600000 20170807 1"),
       u'.', {"文件或文件夹可能是只读的", "确认有访问这个文件和它所在文件夹的权限"}, {kWhatToDo}},
      {"text copy on a full disk",
       FileFailed(u"5abc.txt", FailedPart::kTextCopy, u"D:\\数据\\DZH_5abc.txt", 112), u'.',
       {"磁盘已满，文本副本“D:\\数据\\DZH_5abc.txt”写不下", "腾出磁盘空间后再安装一次即可"},
       {kWhatToDo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The separator is passed in, so the result does not depend on the machine running the test.
    // It also decides the cause: "1,25" is at fault when the separator is a point, "1.25" when it
    // is a comma.
    const std::string text =
        Utf8(ExplainFailure(c.result, c.decimal_separator, Audience::kConsole));
    // These fragments may hold paths, so they go through Shown first; the never fragments hold
    // none and are compared as written.
    for (const std::string& part : c.says) {
      EXPECT_NE(text.find(Shown(part)), std::string::npos) << "lacks \"" << part << "\" in: " << text;
    }
    for (const std::string& part : c.never) {
      EXPECT_EQ(text.find(part), std::string::npos) << "has \"" << part << "\" in: " << text;
    }
    // An empty list would mean that the text fell back on describing the field's form, so each row
    // also has to be recognised as a known cause.
    EXPECT_FALSE(KnownCauses(c.result, c.decimal_separator).empty());
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one paragraph";
  }
}

// After the sentence on what was installed, the source files not installed
// by name: the first five, then how many more; none named, no sentence.
TEST(ExplainFailureTest, NamesTheSourceFilesNotInstalled) {
  const struct {
    std::vector<std::u16string> not_installed;
    const char* named;  // the sentence, or "" for none
  } cases[] = {
      {{}, ""},
      {{u"6b.txt"}, "未安装的源文件：6b.txt。"},
      {{u"6b.txt", u"7c.txt", u"8d.txt", u"sig.txt", u"DZH_5a.txt"},
       "未安装的源文件：6b.txt、7c.txt、8d.txt、sig.txt、DZH_5a.txt。"},
      {{u"6b.txt", u"7c.txt", u"8d.txt", u"sig.txt", u"DZH_5a.txt", u"DZH_6b.txt", u"x.txt"},
       "未安装的源文件：6b.txt、7c.txt、8d.txt、sig.txt、DZH_5a.txt，另有 2 个。"},
  };
  // The list of names has to follow this sentence directly, so its end is where the comparison
  // starts.
  const std::string installed = "排在它前面的源文件已安装，后面的源文件未安装。";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    CommandResult result = Failed(u"5abc.txt", 3, FailedPart::kValue, u"1 600000 20170807 abc");
    result.not_installed = c.not_installed;
    const std::string text = Utf8(ExplainFailure(result, u'.', Audience::kWindow));
    const size_t at = text.find(installed);
    ASSERT_NE(at, std::string::npos) << text;
    // For the row without names this compares zero characters and cannot fail; the check after it
    // covers that row. With seven names the text stops after the fifth and counts the other two.
    EXPECT_EQ(text.compare(at + installed.size(), std::strlen(c.named), c.named), 0) << text;
    EXPECT_EQ(text.find("未安装的源文件") == std::string::npos, c.not_installed.empty()) << text;
  }
}

TEST(ExplainFailureTest, TellsWhereWhatWasInstalledAndWhatToDo) {
  const std::string at_line = Utf8(ExplainFailure(
      Failed(u"5abc.txt", 3, FailedPart::kValue, u"1 600000 20170807\tabc"), u'.', Audience::kWindow));
  EXPECT_NE(at_line.find("出错的是源文件“5abc.txt”的第 3 行（Orvane 格式"), std::string::npos) << at_line;
  // A tab inside the quoted line is written out as <Tab>, because the reader could not tell it
  // from a space and the layouts depend on it.
  EXPECT_NE(at_line.find("“1 600000 20170807<Tab>abc”"), std::string::npos) << at_line;
  EXPECT_NE(at_line.find(kLineStory), std::string::npos) << at_line;
  EXPECT_NE(at_line.find("排在它前面的源文件已安装，后面的源文件未安装"), std::string::npos);
  EXPECT_NE(at_line.find(kWhatToDo), std::string::npos) << at_line;

  // No cause recognised: what the field has to look like instead.
  const std::string plain = Utf8(ExplainFailure(
      Failed(u"sig.txt", 2, FailedPart::kDate, u"sh600000\t2017-02-30\t1"), u'.', Audience::kConsole));
  // The date stands in the right place and has the right form, but February has no 30th day.
  // Nothing in its shape gives a cause away, so the text describes the field instead.
  EXPECT_NE(plain.find("大智慧格式的日期在第 10–19 位"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("可能的原因"), std::string::npos) << plain;

  const std::string unopened = Utf8(ExplainFailure(
      FileFailed(u"5abc.txt", FailedPart::kSourceFile, u"D:\\数据\\5abc.txt", 32), u'.',
      Audience::kWindow));
  EXPECT_NE(unopened.find("这个源文件的数据都未安装"), std::string::npos) << unopened;
  // The file was never opened, so no line of it can have been installed.
  EXPECT_EQ(unopened.find(kLineStory), std::string::npos) << unopened;

  // A name refused before anything was opened names no file of its own.
  const std::string refused_name = Utf8(ExplainFailure(
      Failed(u"9a\\n.txt", 0, FailedPart::kSourceFile, u""), u'.', Audience::kConsole));
  EXPECT_NE(refused_name.find("这个源文件的数据都未安装"), std::string::npos) << refused_name;
  // The path is empty here, and a text that quoted it anyway would show an empty pair of quotation
  // marks.
  EXPECT_EQ(refused_name.find("“”"), std::string::npos) << refused_name;

  // A mistake in a copy is mended in the numbered file it was made from.
  const std::string copy = Utf8(ExplainFailure(
      Failed(u"DZH_5abc.txt", 2, FailedPart::kValue, u"sh600000\t2017-08-07\tx"), u'.',
      Audience::kConsole));
  EXPECT_NE(copy.find("请改正“5abc.txt”里对应的那一行"), std::string::npos) << copy;
  // The numbered file is still there in this case, so deleting the copy must not be offered; that
  // advice belongs to the orphaned copy below.
  EXPECT_EQ(copy.find("可以删除"), std::string::npos) << copy;
  // A copy whose numbered file is gone: put the file back mended, or delete
  // the copy.
  CommandResult orphan = Failed(u"DZH_5abc.txt", 2, FailedPart::kValue, u"sh600000\t2017-08-07\tx");
  // The only difference from the case above. The same bad line now leads to other advice, and the
  // text must no longer ask for a correction in a file that is gone.
  orphan.copy_source_gone = true;
  const std::string orphaned = Utf8(ExplainFailure(orphan, u'.', Audience::kWindow));
  EXPECT_NE(orphaned.find("数据文件夹里已经没有“5abc.txt”"), std::string::npos) << orphaned;
  EXPECT_NE(orphaned.find("删除“DZH_5abc.txt”即可"), std::string::npos) << orphaned;
  EXPECT_EQ(orphaned.find("请改正“5abc.txt”里对应的那一行"), std::string::npos) << orphaned;
}

TEST(ExplainFailureTest, OnlyTheWindowAsksForARestartAfterASettingIsMended) {
  CommandResult setting = Failed(u"", 0, FailedPart::kSetting, u"");
  const std::string window = Utf8(ExplainFailure(setting, u'.', Audience::kWindow));
  const std::string console = Utf8(ExplainFailure(setting, u'.', Audience::kConsole));
  EXPECT_NE(window.find("重新打开 Velmora"), std::string::npos) << window;
  // The command line has no window to reopen, so the word must be missing from the whole text.
  EXPECT_EQ(console.find("重新"), std::string::npos) << console;
  for (const std::string& text : {window, console}) {
    EXPECT_NE(text.find("本次没有安装任何数据"), std::string::npos) << text;
    EXPECT_EQ(text.find("出错的是源文件"), std::string::npos) << text;
  }

  // A folder setting's own message says that nothing was installed: the
  // explanation after it does not say it again.
  CommandResult empty_setting = setting;
  // The message set by Failed says nothing about what was installed, so the explanation had to say
  // it above. This one already does, and the same sentence must now be left out while the advice
  // to mend the location file stays.
  empty_setting.error.message = EmptySettingMessage(FolderSetting::kOrvaneDir, u"D:\\股软位置.ini");
  const std::string after_message =
      Utf8(ExplainFailure(empty_setting, u'.', Audience::kConsole));
  EXPECT_EQ(after_message.find("本次没有"), std::string::npos) << after_message;
  EXPECT_NE(after_message.find("改正位置文件后再运行一次即可"), std::string::npos) << after_message;

  // An install that waited in vain for another one did nothing to mend.
  CommandResult held = Failed(u"", 0, FailedPart::kNotStarted, u"");
  // With kNotStarted this is the one code that means another install holds the lock. The advice is
  // to wait and install again, without a word about correcting something.
  held.error.code = kErrorSharingViolation;
  const std::string waited = Utf8(ExplainFailure(held, u'.', Audience::kWindow));
  EXPECT_NE(waited.find("等另一个安装结束后再安装一次"), std::string::npos) << waited;
  EXPECT_EQ(waited.find("改正"), std::string::npos) << waited;
}

// A lock refused for any other reason is no other install's doing: the
// explanation sends the user to the lock folder, never to wait.
TEST(ExplainFailureTest, OnlyAHeldLockIsExplainedAsAnotherInstall) {
  // Code 0 stands for a refusal without a system code. kErrorLockViolation is in the list because
  // it sounds much like a held file, yet only kErrorSharingViolation may be explained as another
  // install.
  for (const int code : {0, kErrorAccessDenied, kErrorPathNotFound, kErrorPosixBase + 40,
                         kErrorDiskFull, kErrorLockViolation}) {
    SCOPED_TRACE(code);
    CommandResult refused = Failed(u"", 0, FailedPart::kNotStarted, u"");
    refused.error.code = code;
    for (const Audience audience : {Audience::kWindow, Audience::kConsole}) {
      const std::string text = Utf8(ExplainFailure(refused, u'.', audience));
      EXPECT_EQ(text.find("另一个安装"), std::string::npos) << text;
      EXPECT_NE(text.find("安装锁文件夹应是当前用户自己的、只有自己可以访问的文件夹"),
                std::string::npos) << text;
      EXPECT_NE(text.find("本次没有安装任何数据，也没有改动任何文件"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

using testing::Records;

// Takes the folders, the conversion settings and the file system from InstallFixture, so that a
// result is filled in by an import command and not by Failed or FileFailed.
class ExplainedImportTest : public testing::InstallFixture {};

// The import commands tell the explanation where they stopped, so that a
// real failure on disk comes out explained.
TEST_F(ExplainedImportTest, CommandsTellWhereTheyStopped) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> lines;
    FailedPart part;
    int line_number;
    const char* says;
  };
  // Bad lines that reach the part they are meant for. In "1 6000<Tab>1 20170807 1" the code field
  // at positions 3 to 8 holds "6000<Tab>1", while the date still starts at position 10, so the
  // code is reported and not the date. Two rows put a good line first, to show that the second
  // line's number is reported.
  const Case cases[] = {
      {"date", "5abc.txt", {"1 600000 20170807 1", "1 600000 2017-08-08 1"}, FailedPart::kDate, 2,
       "日期写成了带“-”或“/”的形式"},
      {"value", "5abc.txt", {"1 600000 20170807 5%"}, FailedPart::kValue, 1, "百分号"},
      {"code", "5abc.txt", {"1 6000\t1 20170807 1"}, FailedPart::kCode, 1, "股票代码不足 6 位"},
      {"DZH date", "sig.txt", {"sh600000\t2017-08-07\t1", "sh600000\t20170808\t1"}, FailedPart::kDate,
       2, "日期写成了 8 位数字"},
      {"DZH value", "sig.txt", {"sh600000\t2017-08-07\t#N/A"}, FailedPart::kValue, 1,
       "“#N/A”是电子表格的错误值"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with fresh folders, so that the bad source file of an earlier row cannot be
    // the one that stops this import.
    folder_.Remove("src");
    MakeInstallFolders();
    Source(c.file, c.lines);
    // The row's file name picks the command: names starting with 5 go to the Orvane import,
    // sig.txt to the DZH one.
    const bool orvane = c.file[0] == '5';
    const CommandResult result = orvane ? RunOrvaneImport(folders_, conversions_, *os_)
                                        : RunDzhImport(folders_, conversions_, *os_);
    ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(result.failed_part, c.part);
    EXPECT_EQ(result.line_number, c.line_number);
    // Line numbers count from 1 and the vector from 0. The reported line must be the source text
    // unchanged, since the explanation quotes it and looks for causes in it.
    EXPECT_EQ(Utf8(result.line), c.lines[static_cast<size_t>(c.line_number - 1)]);
    const std::string text = Utf8(ExplainFailure(result, u'.', Audience::kConsole));
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find(kLineStory), std::string::npos) << text;
  }
}

TEST_F(ExplainedImportTest, HeldFilesAreNamedWithWhatToClose) {
  Source("5abc.txt", {"1 600000 20170807 1", "1 600001 20170807 2"});
  const std::string held_name = std::string(testing::kUser5) + "1_600001.dat";
  folder_.WriteFile(held_name, Records({{20170101, 1.0f}}));
  // Must name the same file as held_name, which is relative to the test folder; otherwise the
  // import would find its record file free.
  const std::u16string held_path = OrvaneUserFolder(folders_.OrvaneDir, u"5") + u"\\1_600001.dat";
  {
    // The open file lives until the end of this block and so stays held throughout the import.
    // Leaving the block lets it go before the next case.
    auto held = os_->OpenRecordFile(held_path);
    ASSERT_TRUE(held.ok());
    const CommandResult result = RunOrvaneImport(folders_, conversions_, *os_);
    ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(result.failed_part, FailedPart::kRecordFile);
    EXPECT_EQ(result.error.code, 32);
    EXPECT_EQ(Utf8(result.path), Utf8(held_path));
    const std::string text = Utf8(ExplainFailure(result, u'.', Audience::kWindow));
    EXPECT_NE(text.find("请先关闭看盘软件"), std::string::npos) << text;
    EXPECT_NE(text.find("第 2 行"), std::string::npos) << text;
  }
  {
    // A spreadsheet holds the source file it has open.
    const std::u16string source_path = folders_.SourceDir + u"5abc.txt";
    // Opened this way only for the hold it puts on the file, although it is a source file and not
    // a record file.
    auto held = os_->OpenRecordFile(source_path);
    ASSERT_TRUE(held.ok());
    const CommandResult result = RunOrvaneImport(folders_, conversions_, *os_);
    ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(Utf8(result.error.message), "I/O error 32");  // the message stays as it is
    // The message is only "I/O error 32", so the named file and the advice can come only from the
    // part, the path and the code.
    EXPECT_EQ(result.failed_part, FailedPart::kSourceFile);
    const std::string text = Utf8(ExplainFailure(result, u'.', Audience::kWindow));
    EXPECT_NE(text.find("源文件“" + Utf8(PathForDisplay(source_path)) + "”正被另一个程序打开着（例如 Excel）"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("这个源文件的数据都未安装"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A location file too short, missing or unreadable: which line is missing
// and what a location file holds; only the window asks for a restart.
TEST(ExplainLocationFailureTest, TellsTheLinesTheFileLacks) {
  struct Case {
    size_t lines;
    const char* says;
  };
  // A file that ends on a setting's own line lacks the next setting's.
  for (const Case& c : {Case{3, "只有 3 行，缺少第 4 行（Orvane 的安装文件夹）"},
                        Case{4, "只有 4 行，缺少第 6 行（大智慧的安装文件夹）"},
                        Case{5, "只有 5 行，缺少第 6 行（大智慧的安装文件夹）"},
                        Case{6, "只有 6 行，缺少第 8 行（自定义数据文件夹）"},
                        Case{7, "只有 7 行，缺少第 8 行（自定义数据文件夹）"}}) {
    SCOPED_TRACE(c.lines);
    LocationFile location;
    location.status = LocationStatus::kFailed;
    location.path = u"D:\\x.ini";
    // The number of lines read is what the explanation counts from. The error message below is the
    // same in all rows, so the line named cannot have come from it.
    location.settings.origin = SettingsOrigin{location.path, true, c.lines};
    location.error = Error{0, u"List index out of bounds (7)"};
    const std::string window = Utf8(ExplainLocationFailure(location, Audience::kWindow));
    const std::string console = Utf8(ExplainLocationFailure(location, Audience::kConsole));
    EXPECT_NE(window.find(Shown("位置文件“D:\\x.ini”") + c.says), std::string::npos) << window;
    EXPECT_NE(window.find("重新打开 Velmora"), std::string::npos) << window;
    EXPECT_NE(console.find(c.says), std::string::npos) << console;
    EXPECT_EQ(console.find("重新"), std::string::npos) << console;
  }
  LocationFile held;
  held.status = LocationStatus::kFailed;
  held.path = u"D:\\x.ini";
  // No line was read because the file could not be opened. The sharing violation has to win over
  // the count of 0, or the text would complain about missing lines.
  held.settings.origin = SettingsOrigin{held.path, true, 0};
  held.error = Error{kErrorSharingViolation, u"Cannot open file ..."};
  EXPECT_NE(Utf8(ExplainLocationFailure(held, Audience::kConsole)).find("正被另一个程序打开着"),
            std::string::npos);
}

}  // namespace
}  // namespace velmora
