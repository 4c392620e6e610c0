/*
 * Tests, trims and splits UTF-16 text, handing back views into the caller's text rather than
 * copies, and converts hexadecimal digits and counts.
 */
#include "base/text_helpers.h"

#include <algorithm>

#include "base/unicode.h"

namespace velmora {

bool AllAsciiDigits(std::u16string_view text) {
  // all_of holds for an empty range, so empty text is ruled out separately.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

std::u16string_view TrimControls(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// Only `text` is folded: a capital in `lower_tail` would never match. An empty tail fits any text.
bool EndsWithFolded(std::u16string_view text, std::u16string_view lower_tail) {
  if (text.size() < lower_tail.size()) return false;
  const std::u16string_view end = text.substr(text.size() - lower_tail.size());
  for (size_t i = 0; i < lower_tail.size(); ++i) {
    if (AsciiLower(end[i]) != lower_tail[i]) return false;
  }
  return true;
}

std::vector<std::u16string_view> SplitOn(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t cut = text.find(separator, start);
    // "a,,b" gives "a", "" and "b", and empty text gives one empty piece. Without a further
    // separator, npos as the length takes the rest.
    pieces.push_back(text.substr(start, cut == std::u16string_view::npos ? cut : cut - start));
    if (cut == std::u16string_view::npos) return pieces;
    start = cut + 1;
  }
}

// Handles a to f here and leaves digits and capitals to the other overload.
int HexDigitValue(char16_t c) {
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return HexDigitValue(c, HexCase::kUpper);
}

int HexDigitValue(char16_t c, HexCase letters) {
  const char16_t a = letters == HexCase::kUpper ? u'A' : u'a';
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= a && c < a + 6) return c - a + 10;
  return -1;
}

std::u16string GroupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::u16string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 2500 before the 5, with
    // three left. The test on i keeps 250000 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(u',');
    grouped.push_back(static_cast<char16_t>(digits[i]));
  }
  return grouped;
}

}  // namespace velmora
