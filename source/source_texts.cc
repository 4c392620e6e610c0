/*
 * Builds the wording for source values that do not convert and for names and paths that are
 * refused. Each function only joins its arguments with fixed text and returns it; the caller has
 * already decided on the refusal and does the stopping the texts speak of. The three conversion
 * messages share one quoting helper, and the others set their own double quotes.
 */
#include "source/source_texts.h"

#include "base/unicode.h"
#include "os/os.h"

namespace velmora {
namespace {

// With "12a" and the integer ending this gives "'12a' is not a valid integer value"; the 2 in the
// reserve is for the two quotes.
std::u16string Quoted(std::u16string_view text, std::u16string_view rest) {
  std::u16string message;
  message.reserve(text.size() + rest.size() + 2);
  message += u'\'';
  message += text;
  message += u'\'';
  message += rest;
  return message;
}

}  // namespace

// `shown_name` goes between the quotes unchanged, so the caller passes ShownName's result; a raw
// name with a line end would split the message.
std::u16string RefusedSourceNameMessage(NameRefusal why, std::u16string_view shown_name) {
  const char16_t* what = u"";
  switch (why) {
    case NameRefusal::kNotText:
      what = u"不是可以显示的文字（无法解码的字节写成 \\x 加两位十六进制数），请给此文件改一个名字";
      break;
    case NameRefusal::kSeparator:
      what = u"含有路径分隔符（\\ 或 /），会写到所设的文件夹以外";
      break;
    case NameRefusal::kDotSeries:
      what = u"去掉 .txt 后是 \".\" 或 \"..\"，不能用作大智慧的数据文件夹名";
      break;
    case NameRefusal::kControl:
      what = u"含有换行符、制表符等控制字符（写成 \\n、\\r、\\t 或 \\x 加两位十六进制数），请给此文件改一个名字";
      break;
  }
  return u"源文件名 \"" + std::u16string(shown_name) + u"\" " + what + u"。此文件未导入，导入已停止";
}

// Starts with a full stop because it continues a message already begun.
std::u16string StagedNameInTheWayText(std::u16string_view path) {
  return u"。文本副本先写在这个名字下，写完再换到 \"" + std::u16string(path) +
         u"\" 的位置；这里原有的东西没有被打开、写入或删除。请删除或移走它后重新安装";
}

std::u16string OutsideFolderMessage(std::u16string_view path, std::u16string_view folder) {
  return u"路径 \"" + PathForDisplay(path) + u"\" 不在所设的文件夹 \"" + PathForDisplay(folder) +
         u"\" 之内，没有写入。导入已停止";
}

std::u16string InvalidIntegerMessage(std::u16string_view text) {
  return Quoted(text, u" is not a valid integer value");
}

std::u16string InvalidFloatMessage(std::u16string_view text) {
  return Quoted(text, u" is not a valid floating point value");
}

std::u16string InvalidDateMessage(std::u16string_view day_text) {
  return Quoted(day_text, u" is not a valid date");
}

std::u16string UnsafeFileNameMessage(std::u16string_view source_file, int line_number,
                                     std::u16string_view field_label,
                                     std::u16string_view field) {
  return u"源文件 \"" + std::u16string(source_file) + u"\" 第 " + NumberToUtf16(line_number) +
         u" 行的" + std::u16string(field_label) + u" \"" + std::u16string(field) +
         u"\" 含有文件名中不允许的字符（\\ / : * ? \" < > | 或控制字符），导入已停止";
}

}  // namespace velmora
