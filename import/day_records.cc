/*
 * Converts day records between memory and their 8-byte file form by shifting bytes, so the layout
 * does not depend on the host's byte order. Encoding goes from the value to its bit pattern and
 * then to bytes through PutFixed32; decoding takes the same way back through GetFixed32. Nothing
 * here keeps state or reports an error.
 */
#include "import/day_records.h"

#include <cstring>

namespace velmora {
namespace {

static_assert(sizeof(float) == 4, "a record's value is an IEEE single");

void PutFixed32(uint32_t value, unsigned char* out) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
}


}  // namespace

// memcpy moves the bits without breaking the aliasing rules; 1.0f gives 0x3F800000.
uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatFromBits(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Widening before the shift matters: a plain byte would promote to signed int, and a top byte of
// 0x80 or more would reach its sign bit.
uint32_t GetFixed32(const unsigned char* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) |
         (static_cast<uint32_t>(in[3]) << 24);
}

std::array<unsigned char, kDayRecordSize> EncodeDayRecord(const DayRecord& record) {
  std::array<unsigned char, kDayRecordSize> bytes{};
  PutFixed32(record.key, bytes.data());
  PutFixed32(FloatBits(record.value), bytes.data() + 4);
  return bytes;
}

void AppendEncodedDayRecord(const DayRecord& record, std::string& out) {
  const auto bytes = EncodeDayRecord(record);
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

DayRecord DecodeDayRecord(const unsigned char* bytes) {
  return {GetFixed32(bytes), FloatFromBits(GetFixed32(bytes + 4))};
}

std::vector<uint32_t> RecordKeys(std::string_view content) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
  // The division rounds down: 20 bytes give 2 keys.
  const size_t count = content.size() / kDayRecordSize;
  std::vector<uint32_t> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    keys.push_back(GetFixed32(bytes + i * kDayRecordSize));
  }
  return keys;
}

}  // namespace velmora
