#include "records/record_file_plan.h"

#include <algorithm>

#include "base/sha256.h"
#include "records/day_records.h"

namespace velmora {
namespace {


// The first eight bytes of the block's SHA-256: enough to tell an install's
// own bytes from any others, and a short line in the journal.
uint64_t BlockDigest(std::string_view block) {
  Sha256 hash;
  hash.Update(block);
  const Sha256::Digest digest = hash.Finish();
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | digest[static_cast<size_t>(i)];
  return value;
}

}  // namespace

uint32_t RecordDigest(const unsigned char* record) {
  uint64_t x = 0;
  for (int i = 7; i >= 0; --i) x = (x << 8) | record[i];
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<uint32_t>(x >> 32);
}

namespace {

AppendMatch MatchRecords(std::string_view tail, uint64_t size, const std::vector<uint32_t>& digests) {
  if (size % kDayRecordSize != 0 || digests.size() != size / kDayRecordSize) {
    return AppendMatch::kNone;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
  const size_t whole = tail.size() / kDayRecordSize;
  for (size_t i = 0; i < whole; ++i) {
    if (RecordDigest(bytes + i * kDayRecordSize) != digests[i]) return AppendMatch::kNone;
  }
  if (tail.size() == size) return AppendMatch::kWhole;
  // A torn last record cannot be compared: it is taken to be the install's
  // only behind a record that is shown to be, never by itself.
  if (tail.size() % kDayRecordSize != 0 && whole == 0) return AppendMatch::kNone;
  return AppendMatch::kPart;
}

}  // namespace

AppendMatch MatchAppend(std::string_view tail, uint64_t size, const AppendDigests& digests) {
  if (tail.size() > size) return AppendMatch::kNone;
  if (digests.per_record) return MatchRecords(tail, size, digests.records);
  if (digests.blocks.empty()) {
    if (tail.size() == size) {
      return Sha256Hex(tail) == digests.whole_sha256 ? AppendMatch::kWhole : AppendMatch::kNone;
    }
    // Shorter than one block: nothing to compare but the length.
    return AppendMatch::kPart;
  }
  const size_t blocks = (size + kDigestBlockBytes - 1) / kDigestBlockBytes;
  if (digests.blocks.size() != blocks) return AppendMatch::kNone;
  const size_t whole_blocks = tail.size() == size ? blocks : tail.size() / kDigestBlockBytes;
  for (size_t i = 0; i < whole_blocks; ++i) {
    if (BlockDigest(tail.substr(i * kDigestBlockBytes, kDigestBlockBytes)) != digests.blocks[i]) {
      return AppendMatch::kNone;
    }
  }
  return tail.size() == size ? AppendMatch::kWhole : AppendMatch::kPart;
}

bool BeginsWithAppend(std::string_view tail, const AppendDigests& digests) {
  return digests.per_record && !digests.records.empty() && tail.size() >= kDayRecordSize &&
         RecordDigest(reinterpret_cast<const unsigned char*>(tail.data())) == digests.records[0];
}

}  // namespace velmora
