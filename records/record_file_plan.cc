#include "records/record_file_plan.h"

#include <algorithm>

#include "base/sha256.h"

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

AppendDigests DigestAppend(std::string_view appended) {
  AppendDigests digests;
  if (appended.size() <= kDigestBlockBytes) {
    digests.whole_sha256 = Sha256Hex(appended);
    return digests;
  }
  digests.blocks.reserve((appended.size() + kDigestBlockBytes - 1) / kDigestBlockBytes);
  for (size_t at = 0; at < appended.size(); at += kDigestBlockBytes) {
    digests.blocks.push_back(BlockDigest(appended.substr(at, kDigestBlockBytes)));
  }
  return digests;
}

AppendMatch MatchAppend(std::string_view tail, uint64_t size, const AppendDigests& digests) {
  if (tail.size() > size) return AppendMatch::kNone;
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

}  // namespace velmora
