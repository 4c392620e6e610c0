// 64-bit FNV-1a: a short name of fixed length for any text, the same in
// every process and build (the install lock, the window's claim on its
// location file, the benchmark's fingerprints). Not for anything an
// adversary chooses against.
#pragma once

#include <cstdint>

namespace velmora {

class Fnv1a64 {
 public:
  // One step: `unit` is a byte, or whatever unit the caller hashes by.
  void Add(uint64_t unit) {
    hash_ ^= unit;
    hash_ *= 1099511628211ull;
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace velmora
