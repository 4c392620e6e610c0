/*
 * Trims UTF-16 views by moving their ends, so nothing is copied and the result lives only as long
 * as the caller's text, and writes counts with thousands separators.
 */
#include "base/text_helpers.h"

namespace velmora {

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

std::u16string GroupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::u16string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // The comma depends on the digits still to write: 2500 gets one at i = 1, with 3 left; 250 has
    // 3 left at i = 0, which is excluded.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(u',');
    grouped.push_back(static_cast<char16_t>(digits[i]));
  }
  return grouped;
}

}  // namespace velmora
