/*
 * Turns the plain-value result of a failed install, check or undo, or of a location file that
 * could not be used, into Chinese sentences. ExplainFailure splits the failed source line into
 * fields, then appends sentences in a fixed order: where it stopped, what was installed, the
 * causes, and what to do next. KnownCauses chooses between causes read from the text of a field
 * and causes read from the system's error code; FieldHint steps in when it finds none, and
 * ExplainCheckProblem reuses the same pair. An undo takes a separate path, driven by its status,
 * failed part and error code. Nothing is kept between calls, so the text depends on the arguments
 * alone.
 */
#include "check/explanations.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/config_texts.h"
#include "config/record_folders.h"
#include "os/os.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_names.h"
#include "source/source_texts.h"

namespace velmora {
namespace {

// Shared by AddFieldCauses and KnownCauses, so a shortened code is told in the same words whether
// a field or the record file failed.
constexpr char16_t kShortCodeCause[] =
    u"股票代码不足 6 位：电子表格把代码当成了数字，前面的 0 丢了（例如 000001 变成了 1），"
    u"后面的各栏因此错了位。请把代码一列设为“文本”格式，保留前面的 0。";

// A source line longer than this is shown cut short.
constexpr size_t kShownLineLength = 60;

// A text as the explanation quotes it.
std::u16string Quoted(std::u16string_view text) {
  return u"“" + std::u16string(text) + u"”";
}

// A line as the user can read it: tabs made visible, long lines cut.
std::u16string Shown(std::u16string_view line) {
  // The limit counts UTF-16 units of the source text and is applied before ShownField, so whatever
  // ShownField puts in place of a tab does not use it up. A line of exactly 60 units is shown
  // whole; one of 61 loses its last unit and gains the ellipsis.
  if (line.size() <= kShownLineLength) return ShownField(line);
  return ShownField(line.substr(0, kShownLineLength)) + u"……";
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool Has(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }

// Counts from the front and stops at the first other character: "2024-1-5" gives 4, an empty text
// 0. The callers use the result as an index, so they must first compare it with the length.
size_t LeadingDigitCount(std::u16string_view text) {
  size_t n = 0;
  while (n < text.size() && IsAsciiDigit(text[n])) ++n;
  return n;
}

// A tab anywhere, or a blank between two other characters: the fields of
// the line do not stand where the layout expects them.
bool HasTabOrInnerBlank(std::u16string_view field) {
  // The tab is sought in the untrimmed field, so one at the edge counts too, while blanks at the
  // edges are dropped first: "0.95 " passes, "1 0.95" does not.
  return Has(field, u'\t') || Has(TrimBlanks(field), u' ');
}

bool HasFullWidth(std::u16string_view text) {
  for (const char16_t c : text) {
    // U+FF01 to U+FF5E are the full-width twins of the ASCII signs "!" to "~", and U+3000 is the
    // full-width space. The range takes in "，" and "％", so a value with one of these can get this
    // cause besides the one for commas or percent signs.
    if ((c >= 0xFF01 && c <= 0xFF5E) || c == 0x3000) return true;
  }
  return false;
}

// The spreadsheet error value in `text`, or empty.
std::u16string_view SpreadsheetError(std::u16string_view text) {
  static constexpr std::u16string_view kErrors[] = {
      u"#N/A", u"#VALUE!", u"#DIV/0!", u"#REF!", u"#NAME?", u"#NUM!", u"#NULL!",
      u"#SPILL!", u"#CALC!", u"#GETTING_DATA"};
  // The listed errors are sought anywhere in the text and come first, so "#N/A,3" is quoted as
  // "#N/A" alone. An error not in the list is still caught below if the trimmed text starts with
  // "#", but is then quoted with everything after it.
  for (const std::u16string_view error : kErrors) {
    if (text.find(error) != std::u16string_view::npos) return error;
  }
  const std::u16string_view trimmed = TrimBlanks(text);
  if (!trimmed.empty() && trimmed.front() == u'#') return trimmed;
  return {};
}

// Windows reports a file opened without sharing and a locked range of bytes with different codes;
// for the user both mean that another program has the file.
bool IsHeld(int code) { return code == kErrorSharingViolation || code == kErrorLockViolation; }

// The fields of the failed line, in the layout of its source file.
struct LineFields {
  // The layout flag also picks the wording of the sentences. The fields below are views, not
  // copies, so the text they point into must outlive this struct.
  bool orvane = false;
  std::u16string_view market;
  std::u16string_view code;
  std::u16string_view date;
  std::u16string_view value;
};

LineFields FieldsOf(const CommandResult& result) {
  LineFields fields;
  // The file name alone decides the layout: one that starts with a digit is Orvane. A result
  // without a source file therefore counts as DZH, whose market stays empty because its code field
  // carries the market prefix.
  fields.orvane = !LeadingDigits(result.source_file).empty();
  if (fields.orvane) {
    const OrvaneFields orvane = SplitOrvaneLine(result.line);
    fields.market = orvane.market;
    fields.code = orvane.code;
    fields.date = orvane.date;
    fields.value = orvane.value;
  } else {
    const DzhFields dzh = SplitDzhLine(result.line);
    fields.code = dzh.code;
    fields.date = dzh.date;
    fields.value = dzh.value;
  }
  return fields;
}

// Decides in KnownCauses whether the text of the line or the system's error code is searched for
// causes. A new field part has to be added here, in FailedField and in FieldLabel.
bool IsFieldPart(FailedPart part) {
  return part == FailedPart::kMarket || part == FailedPart::kCode || part == FailedPart::kDate ||
         part == FailedPart::kValue;
}

std::u16string_view FailedField(const LineFields& fields, FailedPart part) {
  switch (part) {
    case FailedPart::kMarket:
      return fields.market;
    case FailedPart::kCode:
      return fields.code;
    case FailedPart::kDate:
      return fields.date;
    case FailedPart::kValue:
      return fields.value;
    default:
      return {};
  }
}

std::u16string FieldLabel(FailedPart part) {
  switch (part) {
    case FailedPart::kMarket:
      return kMarketFieldLabel;
    case FailedPart::kCode:
      return kCodeFieldLabel;
    case FailedPart::kDate:
      return u"日期";
    // Stands for kValue: AddFieldCauses calls this for the four field parts alone, and the other
    // three have their own case.
    default:
      return u"数值";
  }
}

std::u16string LayoutName(bool orvane) { return orvane ? u"Orvane 格式" : u"大智慧格式"; }

// The layout with what decides it.
std::u16string LayoutOfFiles(bool orvane) {
  return orvane ? u"Orvane 格式（文件名以数字开头的文件）" : u"大智慧格式（文件名不以数字开头的文件）";
}

// Positions count from 1, as an editor shows columns. FieldHint repeats some of these numbers in
// its own sentences, so a change of layout must be made in both places.
std::u16string LayoutColumns(bool orvane) {
  return orvane ? u"第 1 位是市场，第 3–8 位是 6 位股票代码，第 10–17 位是日期，第 19 位起是数值"
                : u"第 1–8 位是带市场前缀的代码（如 sh600000），第 10–19 位是日期，第 21 位起是数值";
}

// A separator a spreadsheet puts between its columns: a blank, a tab, or
// the comma of a line saved as CSV ("0,1,20240212,0.95").
bool IsColumnSeparator(char16_t c) {
  return c == u' ' || c == u'\t' || c == u',' || c == u';' || c == u'，';
}

// A stock code that a spreadsheet shortened: fewer than 6 digits, then a
// separator, where the layout has 6.
bool IsShortCode(const LineFields& fields) {
  std::u16string_view code = fields.code;
  if (!fields.orvane) {
    // The DZH code starts with two market letters, which are taken off before the digits are
    // counted: "sh1,2024" is judged as "1,2024". Without two letters there the text is no
    // shortened code but some other mistake.
    if (code.size() < 2 || !IsAsciiLetter(code[0]) || !IsAsciiLetter(code[1])) return false;
    code.remove_prefix(2);
  }
  const size_t digits = LeadingDigitCount(code);
  if (digits == 0 || digits >= 6) return false;
  // The length is compared first, which keeps the index in range when the line ends inside the
  // code. "1,2024" has one digit and then a comma, so it is short; "60A000" has two digits and
  // then a letter, so it is not.
  return digits == code.size() || IsColumnSeparator(code[digits]);
}

// The DZH date field "2024-1-5": a month or a day of one digit.
bool HasOneDigitMonthOrDay(std::u16string_view date) {
  // Seven characters are the least that "2024-1-" needs, and they make the reads at 4, 5 and 6
  // valid.
  if (date.size() < 7 || LeadingDigitCount(date) != 4) return false;
  const auto is_separator = [](char16_t c) { return c == u'-' || c == u'/' || c == u'.'; };
  if (!is_separator(date[4])) return false;
  if (IsAsciiDigit(date[5]) && date.size() > 6 && is_separator(date[6])) return true;
  // The month has two digits here, so the day decides. "2024-01-5" ends after one digit and
  // "2024-01-5," goes on with a separator, so both match; "2024-01-05" has a second digit at index
  // 9 and does not.
  if (IsAsciiDigit(date[5]) && IsAsciiDigit(date[6]) && date.size() > 8 && is_separator(date[7]) &&
      IsAsciiDigit(date[8])) {
    return date.size() == 9 || !IsAsciiDigit(date[9]);
  }
  return false;
}

// An Orvane date in a form the layout does not take. (A DZH date in a
// wrong form shifts the line, which the caller tells.)
void AddDateFormCause(std::u16string_view date, bool orvane, std::vector<std::u16string>& causes) {
  if (orvane) {
    // Separators are looked for before digits are counted, so "2024-1-5" is told as a wrong form
    // and "201787" as six digits instead of eight. An eight-digit date that is no real day, such
    // as 20170230, adds nothing here and is left to FieldHint.
    if (Has(date, u'/') || Has(date, u'-') || Has(date, u'.') || Has(date, u'年')) {
      causes.push_back(u"日期写成了带“-”或“/”的形式：" + LayoutOfFiles(true) +
                       u"的日期必须是 8 位数字 yyyymmdd，例如 20170807。在电子表格里可把日期一列设为自定义格式 yyyymmdd 再导出。");
    } else if (!date.empty() && LeadingDigitCount(date) == date.size() && date.size() != 8) {
      causes.push_back(u"日期" + Quoted(date) + u"只有 " + NumberToUtf16(static_cast<int>(date.size())) +
                       u" 位数字：Orvane 格式的日期必须是 8 位 yyyymmdd，例如 20170807。");
    }
  }
}

// Appends causes in the order they are to be read. A failure can collect several, but the chain
// about shifted columns contributes at most one, since one shift explains the rest.
void AddFieldCauses(const CommandResult& result, const LineFields& fields,
                    char16_t decimal_separator, std::vector<std::u16string>& causes) {
  const FailedPart part = result.failed_part;
  const std::u16string_view field = FailedField(fields, part);
  const std::u16string label = FieldLabel(part);

  const std::u16string_view spreadsheet_error = SpreadsheetError(field);
  if (!spreadsheet_error.empty()) {
    causes.push_back(Quoted(spreadsheet_error) +
                     u"是电子表格的错误值（公式没有算出结果），不是数字：请在表格里改正公式或删去这一行，再导出。");
  }
  // A shortened code or date moves every later field: that explains any
  // odd text in them by itself.
  const bool dzh_date = part == FailedPart::kDate && !fields.orvane;
  // The code is tested even when a later field failed. In the Orvane line "0,1,20240212,0.95" the
  // code field reads "1,2024" and the date field "212,0.95"; without this test coming first, the
  // dot in that date would be blamed as a wrong date form.
  if (IsShortCode(fields)) {
    causes.push_back(kShortCodeCause);
  } else if (dzh_date && LeadingDigitCount(field) >= 8) {
    causes.push_back(u"日期写成了 8 位数字：" + LayoutOfFiles(false) +
                     u"的日期是 yyyy-mm-dd，例如 2017-08-07，少写的“-”使后面的各栏错了位。"
                     u"若这是 Orvane 格式的文件，文件名要以数字开头。");
  } else if (dzh_date && HasOneDigitMonthOrDay(field)) {
    causes.push_back(u"月或日只写了一位：大智慧格式的日期要写满两位，例如 2024-01-05，而不是 2024-1-5；"
                     u"少写的位使后面的各栏错了位。");
  } else if (HasTabOrInnerBlank(field)) {
    causes.push_back(label + Quoted(Shown(field)) +
                     u"里有制表符或空格：这一行很可能多了或少了一列，后面的各栏因此错了位。" +
                     LayoutOfFiles(fields.orvane) + u"的每一行，" + LayoutColumns(fields.orvane) +
                     u"，不能有多余的列。");
  } else if (part == FailedPart::kDate) {
    // Blanks at the edges are trimmed so that they do not spoil the test for digits alone. For a
    // DZH date the call adds nothing.
    AddDateFormCause(TrimBlanks(field), fields.orvane, causes);
  }
  // Stands outside the chain above, so it is added even when a shifted column was already named.
  if (HasFullWidth(field)) {
    causes.push_back(label + u"里有全角字符（例如全角数字“２”或全角的“．”“－”“　”）：请改用半角（英文输入法）输入。");
  }
  if (part == FailedPart::kDate && field.empty()) causes.push_back(u"这一行太短，没有日期。");

  if (part == FailedPart::kValue) {
    if (Has(field, u'%') || Has(field, u'％')) {
      causes.push_back(u"数值带百分号“%”：请在电子表格里把这一列设为“常规”或“数值”格式再导出（例如 5% 写成 0.05）。");
    }
    const std::u16string separator(1, decimal_separator);
    // At most one of these three is given. With "," as the decimal sign, "0.95" takes the first
    // branch; with ".", "1,234" takes the second. The last is a reminder for a sign other than "."
    // when the value shows neither mistake; with "." and no comma nothing is added.
    if (decimal_separator != u'.' && Has(field, u'.')) {
      causes.push_back(u"本机 Windows 区域设置里的小数符号是" + Quoted(separator) +
                       u"，不是“.”：数值里的小数点要写成" + Quoted(separator) +
                       u"，或在控制面板的“区域”设置里把小数符号改为“.”。");
    } else if (decimal_separator != u',' && (Has(field, u',') || Has(field, u'，'))) {
      causes.push_back(u"数值里有逗号“,”（作小数点或千位分隔符）：本机的小数符号是" +
                       Quoted(separator) + u"，请把小数点写成" + Quoted(separator) +
                       u"，去掉千位分隔符。");
    } else if (decimal_separator != u'.') {
      causes.push_back(u"本机 Windows 区域设置里的小数符号是" + Quoted(separator) +
                       u"，不是“.”：数值里的小数点要写成" + Quoted(separator) + u"。");
    }
    bool has_digit = false;
    bool has_look_alike = false;
    for (const char16_t c : field) {
      has_digit = has_digit || IsAsciiDigit(c);
      has_look_alike = has_look_alike || c == u'O' || c == u'o' || c == u'l' || c == u'I';
    }
    // A digit must stand beside the look-alike letter: "1O.5" is taken for a typing slip, while a
    // word such as "Close" holds "l" and "o" but no digit and is not.
    if (has_digit && has_look_alike) {
      causes.push_back(u"数值里有字母（例如把数字 0 打成了字母 O，或把 1 打成了字母 l）。");
    }
  }
}

// Works from the failed part and the system's code, not from the line. Parts without a case, such
// as the journal or the lock, add nothing; WhatToDo has its own sentences for them.
void AddFileCauses(const CommandResult& result, std::vector<std::u16string>& causes) {
  const std::u16string path = Quoted(PathForDisplay(result.path));
  switch (result.failed_part) {
    case FailedPart::kSourceFile:
    case FailedPart::kSourceRead:
    case FailedPart::kTextCopy: {
      // A name refused before anything was opened: the message says why.
      if (result.path.empty()) break;
      // The text copy is written while a source file is read, so both the noun and the right that
      // is missing depend on the part.
      const std::u16string what =
          result.failed_part == FailedPart::kTextCopy ? u"文本副本" : u"源文件";
      if (IsHeld(result.error.code)) {
        causes.push_back(what + path +
                         u"正被另一个程序打开着（例如 Excel）：请在那个程序里关闭它（在 Excel 里先保存、再关闭这个文件）。");
      } else if (result.error.code == kErrorAccessDenied) {
        causes.push_back(u"没有" + std::u16string(result.failed_part == FailedPart::kTextCopy
                                                      ? u"写入"
                                                      : u"读取") +
                         what + path + u"的权限（文件可能是只读的，或正被其他程序使用）。");
      } else if (result.error.code == kErrorFileNotFound || result.error.code == kErrorPathNotFound) {
        causes.push_back(what + path + u"找不到了（可能在安装期间被移走或改了名）。");
      } else if (result.error.code == kErrorDiskFull) {
        causes.push_back(u"磁盘已满，" + what + path + u"写不下：请先腾出磁盘空间。");
      } else {
        // A code without its own sentence still names the file, so a source or copy failure with a
        // path always has a cause. The record file cases below have no such fallback and may leave
        // the list empty.
        causes.push_back(u"出错的文件是" + what + path + u"。");
      }
      break;
    }
    case FailedPart::kRecordFile:
    case FailedPart::kRecordWrite:
      if (result.path.empty()) break;
      if (IsHeld(result.error.code)) {
        causes.push_back(u"记录文件" + path +
                         u"正被另一个程序打开着，通常是看盘软件（Orvane 或大智慧运行时会占用它的数据文件）：请先关闭看盘软件。");
      } else if (result.error.code == kErrorAccessDenied) {
        causes.push_back(u"没有写入记录文件" + path + u"的权限（文件或文件夹可能是只读的）。");
      } else if (result.error.code == kErrorPathNotFound || result.error.code == kErrorFileNotFound) {
        causes.push_back(u"记录文件" + path + u"所在的文件夹不存在，也没能建立。");
      } else if (result.error.code == kErrorDiskFull) {
        causes.push_back(u"磁盘已满：请先腾出磁盘空间。");
      }
      break;
    default:
      break;
  }
}

// Where the command stopped.
std::u16string WhereSentence(const CommandResult& result, const LineFields& fields) {
  if (result.source_file.empty()) return {};
  std::u16string where = u"出错的是源文件" + Quoted(result.source_file);
  // A line number of 0 means that the failure belongs to the file as a whole, so neither the
  // layout nor a line is quoted.
  if (result.line_number > 0) {
    where += u"的第 " + NumberToUtf16(result.line_number) + u" 行（" + LayoutName(fields.orvane) +
             u"），这一行是" + Quoted(Shown(result.line));
  }
  return where + u"。";
}

// What was installed and what was not.
std::u16string InstalledSentence(const CommandResult& result) {
  // Holds for failures that stop at one source file, as files are taken in order. Cases that end
  // before the first file leave it out.
  const std::u16string others = u"排在它前面的源文件已安装，后面的源文件未安装。";
  switch (result.failed_part) {
    case FailedPart::kSetting:
      // A folder setting's message says so itself.
      if (result.error.message.find(kNothingImportedText) != std::u16string::npos) return {};
      return u"本次没有安装任何数据。";
    case FailedPart::kNotStarted:
      return u"本次没有安装任何数据，也没有改动任何文件。";
    case FailedPart::kSourceFile:
      return u"这个源文件的数据都未安装；" + others;
    case FailedPart::kSourceRead:
      return u"这个源文件已读出的各行已安装，没能读出的部分未安装；" + others;
    case FailedPart::kRecordWrite:
      return u"这个源文件的数据只安装了一部分（出错的记录文件保持安装前的样子）；" + others;
    case FailedPart::kJournal:
      // Without a source file the journal failed before the first one was begun, so nothing
      // precedes it; with one, the earlier files are already installed.
      if (result.source_file.empty()) return u"本次没有安装任何数据，也没有改动任何文件。";
      return u"这个源文件的数据都未安装；" + others;
    default:
      break;
  }
  // Reached by field failures and the parts without a case. Lines are installed as they are read,
  // so the ones before the failed line stay; without a line number the whole file counts as not
  // installed.
  if (result.line_number > 0) return u"此前各行的数据已安装；从本行起未安装。" + others;
  return u"这个源文件的数据都未安装；" + others;
}

// The source files the command did not come to, by name: the first few,
// then how many more.
std::u16string NotInstalledSentence(const CommandResult& result) {
  const std::vector<std::u16string>& names = result.not_installed;
  if (names.empty()) return {};
  std::u16string text = u"未安装的源文件：";
  // The smaller of the two numbers keeps the loop inside the list. With two names more than the
  // limit, the sentence ends by saying that there are 2 others.
  const size_t named = std::min(names.size(), kNamedNotInstalledFiles);
  for (size_t i = 0; i < named; ++i) {
    if (i > 0) text += u"、";
    text += names[i];
  }
  if (names.size() > named) {
    text += u"，另有 " + NumberToUtf16(names.size() - named) + u" 个";
  }
  return text + u"。";
}

// The "DZH_" copy of a numbered file is rewritten by every install: the
// mistake is to be mended in the numbered file.
std::u16string CopySentence(const CommandResult& result) {
  const std::u16string_view name = result.source_file;
  if (!HasTextCopyPrefix(name)) return {};
  const std::u16string_view original = name.substr(kTextCopyPrefix.size());
  // The prefix alone does not make a copy: what follows must start with a digit, as in
  // "DZH_12.txt". A file such as "DZH_abc.txt" is the user's own and is to be mended directly.
  if (LeadingDigits(original).empty()) return {};
  // With the numbered file gone no install rewrites the copy, so the advice turns round: put the
  // file back or delete the copy.
  if (result.copy_source_gone) {
    return Quoted(name) + u"是安装" + Quoted(std::u16string(original)) +
           u"时写出的副本，但数据文件夹里已经没有" + Quoted(std::u16string(original)) +
           u"，不会再有安装重写这个副本：数据还要的话，把改正后的" +
           Quoted(std::u16string(original)) + u"放回数据文件夹；不要的话，删除" + Quoted(name) +
           u"即可。";
  }
  return Quoted(name) + u"是安装" + Quoted(original) + u"时写出的副本，每次安装都会重写：请改正" +
         Quoted(original) + u"里对应的那一行，不要改这个副本。";
}

// What the field has to look like, when no cause was recognised.
std::u16string FieldHint(const CommandResult& result, const LineFields& fields,
                         char16_t decimal_separator) {
  switch (result.failed_part) {
    case FailedPart::kDate:
      return fields.orvane
                 ? u"Orvane 格式的日期在第 10–17 位，必须是 8 位数字 yyyymmdd，例如 20170807。"
                 : u"大智慧格式的日期在第 10–19 位，必须写成 yyyy-mm-dd，例如 2017-08-07，而且要是真实存在的日期。";
    case FailedPart::kValue:
      return std::u16string(u"数值（") + (fields.orvane ? u"第 19 位起" : u"第 21 位起") +
             u"）只能由数字、小数点" + Quoted(std::u16string(1, decimal_separator)) +
             u"和正负号组成，例如 1.25 或 -0.5；为空时按 0 安装。";
    case FailedPart::kMarket:
    case FailedPart::kCode:
      return u"市场代码和股票代码是记录文件名的一部分，不能含有 \\ / : * ? \" < > | 或制表符。" +
             LayoutOfFiles(fields.orvane) + u"的每一行，" + LayoutColumns(fields.orvane) + u"。";
    // File and system failures have no field to describe; the empty text lets ExplainFailure go
    // straight on to the next sentence.
    default:
      return {};
  }
}

// The failed part is tested before the error code, because one code means different things: a
// sharing violation on the lock is another install, but on a data file it is a program to be
// closed.
std::u16string WhatToDo(const CommandResult& result, Audience audience) {
  if (result.failed_part == FailedPart::kSetting) {
    return audience == Audience::kWindow
               ? u"改正位置文件后，请关闭并重新打开 Velmora，再安装一次。"
               : u"改正位置文件后再运行一次即可。";
  }
  // Only a lock that another install held to the end of the wait means
  // another install; any other refusal of the lock is the lock folder's.
  if (result.failed_part == FailedPart::kNotStarted &&
      result.error.code == kErrorSharingViolation) {
    return u"等另一个安装结束后再安装一次即可，已安装的日期会被跳过。";
  }
  if (result.failed_part == FailedPart::kNotStarted) {
    return u"安装锁文件夹应是当前用户自己的、只有自己可以访问的文件夹，里面的锁文件不能是链接："
           u"排除上面所说的原因后再安装一次即可，已安装的日期会被跳过。";
  }
  if (result.failed_part == FailedPart::kJournal) {
    return u"让位置文件旁边的“安装记录”文件夹可以写入（不是只读，磁盘还有空间）后再安装一次即可，"
           u"已安装的日期会被跳过。";
  }
  // A cause of the system's, not of the data: what mends it is outside the
  // source files.
  if (IsHeld(result.error.code)) return u"关闭后再安装一次即可，已安装的日期会被跳过。";
  if (result.error.code == kErrorDiskFull) {
    return u"腾出磁盘空间后再安装一次即可，已安装的日期会被跳过。";
  }
  if (result.error.code == kErrorAccessDenied) {
    return u"确认有访问这个文件和它所在文件夹的权限后再安装一次即可，已安装的日期会被跳过。";
  }
  return u"改正后再安装一次即可，已安装的日期会被跳过。";
}

// Used for a missing file and for one with too few lines, since both are mended by writing the
// same eight lines.
constexpr char16_t kLocationLayout[] =
    u"位置文件要有 8 行：第 4 行是 Orvane 的安装文件夹，第 6 行是大智慧的安装文件夹，"
    u"第 8 行是自定义数据文件夹，其余各行是说明文字，可以空着，但不能省去。";

// The first setting whose line a file of `line_count` lines lacks.
FolderSetting FirstMissingSetting(size_t line_count) {
  for (const FolderSetting setting :
       {FolderSetting::kOrvaneDir, FolderSetting::kDzhDir, FolderSetting::kSourceDir}) {
    if (static_cast<size_t>(LocationLineNumber(setting)) > line_count) return setting;
  }
  return FolderSetting::kSourceDir;
}

const char16_t* SettingName(FolderSetting setting) {
  return setting == FolderSetting::kOrvaneDir ? u"Orvane 的安装文件夹"
         : setting == FolderSetting::kDzhDir  ? u"大智慧的安装文件夹"
                                              : u"自定义数据文件夹";
}

}  // namespace

std::u16string ExplainLocationFailure(const LocationFile& location, Audience audience) {
  const std::u16string file = Quoted(PathForDisplay(location.path));
  std::u16string text;
  if (location.status == LocationStatus::kMissing) {
    text = u"读取的位置文件是" + file + u"，它不存在。请建立它，或用 --location 指定另一个位置文件。" +
           kLocationLayout;
  } else if (location.settings.origin.found && location.error.code == 0) {
    // The file was found and read without a system error, so what remains to tell is that it has
    // too few lines.
    const size_t lines = location.settings.origin.line_count;
    const FolderSetting missing = FirstMissingSetting(lines);
    text = u"位置文件" + file + u"只有 " + NumberToUtf16(lines) + u" 行，缺少第 " +
           NumberToUtf16(LocationLineNumber(missing)) + u" 行（" + SettingName(missing) + u"）。" +
           kLocationLayout;
  } else {
    text = u"位置文件" + file + u"读不出来";
    text += IsHeld(location.error.code) ? u"：它正被另一个程序打开着，请先在那个程序里关闭它。"
                                        : u"：请确认有读取它的权限。";
  }
  text += audience == Audience::kWindow ? u"改正后，请关闭并重新打开 Velmora。"
                                        : u"改正后再运行一次即可。";
  return text;
}

std::vector<std::u16string> KnownCauses(const CommandResult& result, char16_t decimal_separator) {
  std::vector<std::u16string> causes;
  // A field failure is explained from the text alone and never reaches AddFileCauses; the other
  // parts go there, after a look at the code when a record file failed.
  if (IsFieldPart(result.failed_part)) {
    AddFieldCauses(result, FieldsOf(result), decimal_separator, causes);
  } else {
    if (result.failed_part == FailedPart::kRecordFile && !result.line.empty()) {
      // A held file is a file matter; a short code still shows in the line.
      const LineFields fields = FieldsOf(result);
      if (IsShortCode(fields)) {
        causes.push_back(kShortCodeCause);
      }
    }
    AddFileCauses(result, causes);
  }
  return causes;
}

std::u16string ExplainFailure(const CommandResult& result, char16_t decimal_separator,
                              Audience audience) {
  // Split even when the failure has no line, since the sentences also need the layout that the
  // file name gives.
  const LineFields fields = FieldsOf(result);
  std::u16string text = WhereSentence(result, fields);
  text += InstalledSentence(result);
  text += NotInstalledSentence(result);
  const std::vector<std::u16string> causes = KnownCauses(result, decimal_separator);
  if (!causes.empty()) {
    text += u"可能的原因：";
    for (const std::u16string& cause : causes) text += cause;
  } else {
    // The required form is told only when no cause was recognised, so the general rule does not
    // blur a precise finding.
    text += FieldHint(result, fields, decimal_separator);
  }
  // Has to come before the next step, whose "改正后" refers back to the file named here.
  text += CopySentence(result);
  text += WhatToDo(result, audience);
  return text;
}

namespace {

// Why the system refused the file at `path`, as far as its code tells.
std::u16string UndoFileCause(int code, const std::u16string& path) {
  if (IsHeld(code)) {
    return u"可能的原因：文件" + path +
           u"正被另一个程序打开着，通常是看盘软件（Orvane 或大智慧运行时会占用它的数据文件）：请先关闭看盘软件。";
  }
  if (code == kErrorAccessDenied) {
    return u"可能的原因：没有改动文件" + path +
           u"的权限（文件或文件夹可能是只读的）：请确认有改动这个文件和它所在文件夹的权限。";
  }
  if (code == kErrorDiskFull) return u"可能的原因：磁盘已满，文件" + path + u"改不了：请先腾出磁盘空间。";
  if (code == kErrorFileNotFound || code == kErrorPathNotFound) {
    return u"可能的原因：文件" + path + u"所在的文件夹找不到了（可能在撤销期间被移走或改了名）。";
  }
  return {};
}

}  // namespace

std::u16string ExplainUndoFailure(const UndoResult& result, Audience audience) {
  // A refusal with a system error means that a file could not be opened before the undo changed
  // anything. A refusal without one is explained by its own message, so it gets no paragraph.
  const bool refused_unopened = result.status == UndoStatus::kRefused && result.error.failed();
  if (result.status != UndoStatus::kFailed && !refused_unopened) return {};
  const int code = result.error.code;
  std::u16string again = u"再撤销一次即可";
  if (audience == Audience::kConsole) {
    again = u"再运行一次 velmora-install undo";
    // The number makes the repeated command aim at the same entry: for entry 3 it reads
    // "velmora-install undo 3". With 0 it is left out.
    if (result.entry_number > 0) again += u" " + NumberToUtf16(result.entry_number);
  }
  switch (result.failed_part) {
    case UndoFailedPart::kNotStarted:
      if (code == kErrorSharingViolation) {
        return u"撤销没有改动任何文件：另一个安装正在进行。等它结束后" + again + u"。";
      }
      return u"撤销没有改动任何文件。安装锁文件夹应是当前用户自己的、只有自己可以访问的文件夹，"
             u"里面的锁文件不能是链接：排除上面所说的原因后" + again + u"。";
    case UndoFailedPart::kJournal:
      return u"撤销没有改动任何文件：撤销在改动文件之前要先记入安装记录，而安装记录写不进去。"
             u"让位置文件旁边的“安装记录”文件夹可以写入（不是只读，磁盘还有空间）后" + again + u"。";
    // The one case where the files are already undone: running it again just completes the record,
    // so the text must not suggest that data is still unchanged.
    case UndoFailedPart::kJournalEnd:
      return u"文件都已撤销，只是安装记录没能记下撤销已完成（“安装记录”文件夹不能写入，或磁盘已满）。"
             u"让它可以写入后" + again + u"，它会把撤销记完。";
    case UndoFailedPart::kFile:
      break;
  }
  const std::u16string cause = UndoFileCause(code, Quoted(PathForDisplay(result.path)));
  // Both endings share the cause but differ in what happened: here no file was touched, while
  // below the other files are undone and a second run takes up the rest.
  if (refused_unopened) return u"撤销没有改动任何文件。" + cause + u"排除原因后" + again + u"。";
  return u"其余文件已撤销，上面列出的文件保持原样。" + cause + u"排除原因后" + again +
         u"，它会接着完成，已撤销的不会重做。";
}

std::u16string UndoOutcomeText(const UndoResult& result, Audience audience) {
  const std::u16string explanation = ExplainUndoFailure(result, audience);
  // Without an explanation the message stands alone, so no empty paragraph trails after it.
  if (explanation.empty()) return result.message;
  return result.message + u"\n\n" + explanation;
}

std::u16string ExplainCheckProblem(const CommandResult& result, char16_t decimal_separator) {
  const std::vector<std::u16string> causes = KnownCauses(result, decimal_separator);
  // KnownCauses splits the line for itself, so the fields are needed here just for the hint.
  if (causes.empty()) return FieldHint(result, FieldsOf(result), decimal_separator);
  std::u16string text = u"可能的原因：";
  for (const std::u16string& cause : causes) text += cause;
  return text;
}

}  // namespace velmora
