// SHA-256 (FIPS 180-4), the hash the install journal keeps of the bytes an
// install appended to each record file, so that a later undo can tell that
// those bytes are still exactly what the install wrote. Plain portable C++.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  // kBest uses the processor's SHA instructions where it has them (the
  // journal hashes every appended byte of a backfill, and they are about
  // ten times faster), else the portable code; the two give the same
  // digests, which the tests check.
  enum class Engine { kBest, kPortable };

  explicit Sha256(Engine engine = Engine::kBest);
  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything updated so far; the object is spent after it.
  Digest Finish();

 private:
  void Compress(const uint8_t* blocks, size_t count);

  bool hardware_;
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> block_{};
  size_t block_used_ = 0;
  uint64_t total_bytes_ = 0;
};

// The digest as 64 lowercase hexadecimal digits.
std::string HexDigest(const Sha256::Digest& digest);

// The hexadecimal SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes, Sha256::Engine engine = Sha256::Engine::kBest);

// True when kBest uses the processor's SHA instructions.
bool Sha256UsesHardware();

}  // namespace velmora
