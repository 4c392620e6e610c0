// The small text helpers every floor shares: ASCII digits, the two path
// separators, trims, a name's ending, splitting on a character,
// hexadecimal digits and grouped numbers. Each rule is written once here.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// `a == b`, the units compared as bytes in one call: the standard compare
// of UTF-16 text goes unit by unit, and record file names are compared
// for every line of an install.
inline bool SameText(std::u16string_view a, std::u16string_view b) {
  // An empty view may hold no pointer at all, which memcmp must never see.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}
// True when `text` is one or more ASCII digits.
bool AllAsciiDigits(std::u16string_view text);

// Either separator: Windows takes "/" as well as "\" in a path.
inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// `text` without the characters at or below U+0020 at either end.
std::u16string_view TrimControls(std::u16string_view text);
// `text` without the blanks (U+0020) at either end.
std::u16string_view TrimBlanks(std::u16string_view text);

// True when `text` ends with `lower_tail` (written in lower case), ASCII
// letter case ignored: ".dat", ".txt", as Windows compares names.
bool EndsWithFolded(std::u16string_view text, std::u16string_view lower_tail);

// The pieces of `text` between `separator`s, empty ones included: one more
// than there are separators. The views point into `text`.
std::vector<std::u16string_view> SplitOn(std::u16string_view text, char16_t separator);

enum class HexCase { kUpper, kLower };

// The value of an ASCII hexadecimal digit, letters of either case, or -1.
int HexDigitValue(char16_t c);
// The same taking letters of one case only, as a format that writes them so
// reads them back.
int HexDigitValue(char16_t c, HexCase letters);

// Appends the last `digits` hexadecimal digits of `value`, the highest first.
template <typename String>
void AppendHex(String& text, uint64_t value, int digits, HexCase hex_case) {
  const char* const alphabet =
      hex_case == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text.push_back(static_cast<typename String::value_type>(alphabet[(value >> shift) & 0xF]));
  }
}

// "2,500": a count with a comma between groups of three digits.
std::u16string GroupedNumber(uint64_t value);

}  // namespace velmora
