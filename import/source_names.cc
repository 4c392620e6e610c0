/*
 * Judges source names and finished paths as plain text, without asking the file system.
 * SourceNameRefusal runs its tests in order and the first that fails picks the reason, while an
 * empty result means the name passed. Refused sends the name through ShownName, so even a name
 * refused for undecodable bytes can be shown in the message.
 */
#include "import/source_names.h"

namespace velmora {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The positions of unpaired surrogates, which no text holds.
bool IsUnpaired(std::u16string_view text, size_t i) {
  const char16_t c = text[i];
  // The length test comes first, so a high surrogate at the very end counts as unpaired and
  // nothing past the text is read.
  if (IsHighSurrogate(c)) return i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]);
  if (IsLowSurrogate(c)) return i == 0 || !IsHighSurrogate(text[i - 1]);
  return false;
}

std::u16string Hex(unsigned value, int digits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

std::u16string Refused(std::u16string_view name, const char16_t* why) {
  return u"源文件名 \"" + ShownName(name) + u"\" " + why + u"。此文件未导入，导入已停止";
}

}  // namespace

std::u16string ShownName(std::u16string_view name) {
  std::u16string shown;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (!IsUnpaired(name, i)) {
      shown += c;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      // Subtracting 0xDC00 gives back the original byte: U+DCE9 is shown as \xE9.
      shown += u"\\x" + Hex(c - 0xDC00u, 2);
    } else {
      shown += u"\\u" + Hex(c, 4);
    }
  }
  return shown;
}

std::u16string SourceNameRefusal(std::u16string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsUnpaired(name, i)) {
      return Refused(name, u"不是可以显示的文字（无法解码的字节写成 \\x 加两位十六进制数），"
                           u"请给此文件改一个名字");
    }
  }
  for (const char16_t c : name) {
    if (IsSeparator(c)) {
      return Refused(name, u"含有路径分隔符（\\ 或 /），会写到所设的文件夹以外");
    }
  }
  // The DZH series folder is the name without its last 4 characters.
  const std::u16string_view series = name.substr(0, name.size() > 4 ? name.size() - 4 : 0);
  // "..txt" has 5 characters and leaves "."; a name of 4 or fewer leaves an empty series, which
  // passes here.
  if (series == u"." || series == u"..") {
    return Refused(name, u"去掉 .txt 后是 \".\" 或 \"..\"，不能用作大智慧的数据文件夹名");
  }
  return {};
}

bool IsInsideFolder(std::u16string_view folder, std::u16string_view path) {
  // The comparison is exact, so another letter case or the other kind of separator in the folder
  // part makes the path count as outside.
  if (path.substr(0, folder.size()) != folder) return false;
  const std::u16string_view rest = path.substr(folder.size());
  // Only a whole part counts: "C:\a" does not hold "C:\ab".
  if (!rest.empty() && !folder.empty() && !IsSeparator(folder.back()) && !IsSeparator(rest[0])) {
    return false;
  }
  size_t start = 0;
  // Parts may be empty, as before a leading separator. For "\a\..\b" the parts are "", "a" and
  // "..", and the third one fails.
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::u16string_view part = rest.substr(start, end - start);
    if (part == u"." || part == u"..") return false;
    start = end + 1;
  }
  return true;
}

std::u16string OutsideFolderMessage(std::u16string_view path, std::u16string_view folder) {
  return u"路径 \"" + std::u16string(path) + u"\" 不在所设的文件夹 \"" + std::u16string(folder) +
         u"\" 之内，没有写入。导入已停止";
}

}  // namespace velmora
