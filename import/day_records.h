// Day-record files: a flat sequence of 8-byte records, no header, in the
// order they were appended. Bytes 0-3 hold the key (unsigned 32-bit,
// little-endian), bytes 4-7 the value (IEEE single, little-endian). For
// each day the first value ever installed wins.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr size_t kDayRecordSize = 8;

struct DayRecord {
  uint32_t key = 0;
  float value = 0.0f;
};

// The record's 8 bytes, least significant byte first in each field.
std::array<unsigned char, kDayRecordSize> EncodeDayRecord(const DayRecord& record);

// Appends the encoded record to `out`.
void AppendEncodedDayRecord(const DayRecord& record, std::string& out);

// A value's IEEE single bit pattern, and back.
uint32_t FloatBits(float value);
float FloatFromBits(uint32_t bits);

// The 32-bit little-endian number at `bytes` (which must hold 4 bytes).
uint32_t GetFixed32(const unsigned char* bytes);

// The record starting at `bytes` (which must hold 8 bytes).
DayRecord DecodeDayRecord(const unsigned char* bytes);

// The keys of the whole records in `content` (bytes 0-3, 8-11, 16-19 ...),
// in file order. A trailing partial record is not read.
std::vector<uint32_t> RecordKeys(std::string_view content);

}  // namespace velmora
