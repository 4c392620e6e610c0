/*
 * Reads records back from their stored bytes, assembling each field from little-endian bytes
 * whatever the machine's own byte order.
 */
#include "records/day_records.h"

namespace velmora {

DayRecord DecodeDayRecord(const unsigned char* bytes) {
  return {GetFixed32(bytes), FloatFromBits(GetFixed32(bytes + 4))};
}

std::vector<uint32_t> RecordKeys(std::string_view content) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
  // Rounds down: 20 bytes give 2 keys, the last 4 bytes ignored.
  const size_t count = content.size() / kDayRecordSize;
  std::vector<uint32_t> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    keys.push_back(GetFixed32(bytes + i * kDayRecordSize));
  }
  return keys;
}

}  // namespace velmora
