// Small builders of the bytes tests lay out and expect: source text with
// CR LF line ends, record files from (key, value) pairs, UTF-16 text, and
// UTF-8 for readable failure output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "records/day_records.h"

namespace velmora::testing {

// Each line followed by CR LF, as source files are saved on Windows.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The bytes of a record file holding `records` in this order.
inline std::string Records(const std::vector<std::pair<uint32_t, float>>& records) {
  std::string bytes;
  for (const auto& [key, value] : records) AppendEncodedDayRecord(DayRecord{key, value}, bytes);
  return bytes;
}

inline std::string Utf16Bytes(std::u16string_view text, bool big_endian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

inline std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

}  // namespace velmora::testing
