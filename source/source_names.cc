#include "source/source_names.h"

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "source/source_texts.h"

namespace velmora {
namespace {

// C0 controls and DEL: a line end in a name would break every one-line
// record of it (the journal's, the console's), a tab the journal's fields.
bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The positions of unpaired surrogates, which no text holds.
bool IsUnpaired(std::u16string_view text, size_t i) {
  const char16_t c = text[i];
  if (IsHighSurrogate(c)) return i + 1 >= text.size() || !IsLowSurrogate(text[i + 1]);
  if (IsLowSurrogate(c)) return i == 0 || !IsHighSurrogate(text[i - 1]);
  return false;
}

std::u16string Hex(unsigned value, int digits) {
  std::u16string text;
  AppendHex(text, value, digits, HexCase::kUpper);
  return text;
}

// A control character as C writes it: "\n", "\r", "\t", else "\x" and
// its two digits.
std::u16string ShownControl(char16_t c) {
  switch (c) {
    case u'\n':
      return u"\\n";
    case u'\r':
      return u"\\r";
    case u'\t':
      return u"\\t";
    default:
      return u"\\x" + Hex(c, 2);
  }
}

}  // namespace

std::u16string ShownName(std::u16string_view name) {
  std::u16string shown;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (IsControl(c)) {
      shown += ShownControl(c);
    } else if (!IsUnpaired(name, i)) {
      shown += c;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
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
      return RefusedSourceNameMessage(NameRefusal::kNotText, ShownName(name));
    }
  }
  for (const char16_t c : name) {
    if (IsControl(c)) {
      return RefusedSourceNameMessage(NameRefusal::kControl, ShownName(name));
    }
  }
  for (const char16_t c : name) {
    if (IsPathSeparator(c)) {
      return RefusedSourceNameMessage(NameRefusal::kSeparator, ShownName(name));
    }
  }
  // The DZH series folder is the name without its last 4 characters.
  const std::u16string_view series = name.substr(0, name.size() > 4 ? name.size() - 4 : 0);
  if (series == u"." || series == u"..") {
    return RefusedSourceNameMessage(NameRefusal::kDotSeries, ShownName(name));
  }
  return {};
}

std::u16string ShownField(std::u16string_view field) {
  std::u16string shown;
  shown.reserve(field.size());
  for (const char16_t c : field) {
    if (c == u'\t') {
      shown += u"<Tab>";
    } else if (IsControl(c)) {
      shown += u'?';
    } else {
      shown += c;
    }
  }
  return shown;
}

bool IsInsideFolder(std::u16string_view folder, std::u16string_view path) {
  if (path.substr(0, folder.size()) != folder) return false;
  const std::u16string_view rest = path.substr(folder.size());
  // Only a whole part counts: "C:\a" does not hold "C:\ab".
  if (!rest.empty() && !folder.empty() && !IsPathSeparator(folder.back()) && !IsPathSeparator(rest[0])) {
    return false;
  }
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
    const std::u16string_view part = rest.substr(start, end - start);
    if (part == u"." || part == u"..") return false;
    start = end + 1;
  }
  return true;
}

std::u16string ComparablePath(std::u16string_view path, bool fold_case) {
  std::u16string text(path);
  for (char16_t& c : text) {
    if (c == u'/') c = u'\\';
    if (fold_case) c = AsciiLower(c);
  }
  return text;
}

std::u16string ComparableFolder(std::u16string_view folder, bool fold_case) {
  std::u16string text = ComparablePath(folder, fold_case);
  while (text.size() > 1 && text.back() == u'\\') text.pop_back();
  return text;
}

}  // namespace velmora
