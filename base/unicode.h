// Conversions between UTF-8 and UTF-16, the two Unicode forms the system
// meets at its boundaries: UTF-16 in memory and for the W APIs, UTF-8 for
// POSIX paths, consoles and location files saved without a mark.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace velmora {

// Decodes UTF-8. An invalid sequence becomes U+FFFD; `valid`, when given,
// tells whether the input was well-formed UTF-8 throughout.
std::u16string Utf8ToUtf16(std::string_view utf8, bool* valid = nullptr);

// Encodes UTF-16; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The code unit of two bytes read in file order, in either byte order.
inline char16_t Utf16Unit(unsigned char first, unsigned char second, bool big_endian) {
  return static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
}

// ASCII letter case only, as the file system folds names.
inline char16_t AsciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}
inline void FoldAsciiCase(std::u16string& text) {
  for (char16_t& c : text) c = AsciiLower(c);
}

// True when no byte (or unit) lies above 7F.
inline bool IsAscii(std::string_view bytes) {
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) > 0x7F) return false;
  }
  return true;
}
inline bool IsAscii(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

// ASCII text added to `text`, a unit a character.
inline void AppendAscii(std::string_view ascii, std::u16string& text) {
  const size_t at = text.size();
  text.resize(at + ascii.size());
  for (size_t i = 0; i < ascii.size(); ++i) text[at + i] = static_cast<char16_t>(ascii[i]);
}

// The decimal digits of an integer, with "-" when it is negative, added to
// `text`: listings of many numbers build no string for each.
template <typename Integer>
void AppendNumber(Integer value, std::u16string& text) {
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  AppendAscii(std::string_view(digits, static_cast<size_t>(end - digits)), text);
}

// The same digits as a string of their own.
template <typename Integer>
std::u16string NumberToUtf16(Integer value) {
  std::u16string text;
  AppendNumber(value, text);
  return text;
}

}  // namespace velmora
