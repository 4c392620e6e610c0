// Day-record files: a flat sequence of 8-byte records, no header, in the
// order they were appended. Bytes 0-3 hold the key (unsigned 32-bit,
// little-endian), bytes 4-7 the value (IEEE single, little-endian). For
// each day the first value ever installed wins.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr size_t kDayRecordSize = 8;

struct DayRecord {
  uint32_t key = 0;
  float value = 0.0f;
};

// These few run for every line of an install, so they are inline.

// A value's IEEE single bit pattern, and back.
inline uint32_t FloatBits(float value) {
  static_assert(sizeof(float) == 4, "a record's value is an IEEE single");
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline float FloatFromBits(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The 32-bit little-endian number at `bytes` (which must hold 4 bytes).
inline uint32_t GetFixed32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// `value` as 4 little-endian bytes at `out`.
inline void PutFixed32(uint32_t value, unsigned char* out) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
}

// The record's 8 bytes, least significant byte first in each field.
inline std::array<unsigned char, kDayRecordSize> EncodeDayRecord(const DayRecord& record) {
  std::array<unsigned char, kDayRecordSize> bytes{};
  PutFixed32(record.key, bytes.data());
  PutFixed32(FloatBits(record.value), bytes.data() + 4);
  return bytes;
}

// Appends the encoded record to `out`.
inline void AppendEncodedDayRecord(const DayRecord& record, std::string& out) {
  const auto bytes = EncodeDayRecord(record);
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The record starting at `bytes` (which must hold 8 bytes).
DayRecord DecodeDayRecord(const unsigned char* bytes);

// The keys of the whole records in `content` (bytes 0-3, 8-11, 16-19 ...),
// in file order. A trailing partial record is not read.
std::vector<uint32_t> RecordKeys(std::string_view content);

}  // namespace velmora
