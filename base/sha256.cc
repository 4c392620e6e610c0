/*
 * Computes SHA-256 digests piece by piece: Update gathers the input into 64-byte blocks, Compress
 * folds whole blocks into the eight-word state, and Finish pads the message and writes the state
 * out as bytes. Compress goes either to the x86 SHA instructions or to the portable rounds, as the
 * constructor settled for the object, and both take and leave the state in the same word order.
 * HexDigest and Sha256Hex turn the result into text.
 */
#include "base/sha256.h"

#include <algorithm>
#include <cstring>

// The SHA instructions of x86 processors, used when the processor has them.
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

#include "base/text_helpers.h"

#define VELMORA_SHA_X86 1
#endif

namespace velmora {
namespace {

// CompressWithSha loads these four at a time from index 4 * i, so their order and their lying side
// by side matter as much as their values.
constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372,
                                                   0xa54ff53a, 0x510e527f, 0x9b05688c,
                                                   0x1f83d9ab, 0x5be0cd19};

// `n` must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Built byte by byte, so `p` needs no alignment and the processor's own byte order plays no part:
// 01 02 03 04 gives 0x01020304.
inline uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The 64 rounds of one block, in portable code.
void CompressPortable(std::array<uint32_t, 8>& state, const uint8_t* block) {
  uint32_t w[64];
  for (size_t i = 0; i < 16; ++i) w[i] = BigEndian32(block + 4 * i);
  // Each further word draws on those 2, 7, 15 and 16 places back, so the schedule has to be filled
  // upwards.
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + majority;
    // The shift runs from h down to a, so that each variable is read before it is overwritten; e
    // in particular must take d + t1 before d takes c.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The rounds' result is added to the state from before the block, modulo 2^32, which chains each
  // block to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#ifdef VELMORA_SHA_X86
bool ProcessorHasSha() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return ssse3 && sse41 && (ebx & (1u << 29));
}

// The rounds with the SHA instructions: the state is kept as ABEF and CDGH,
// four rounds per constant group, the message schedule four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithSha(
    std::array<uint32_t, 8>& state, const uint8_t* blocks, size_t count) {
  // Reverses the bytes within each 32-bit lane, as the message words are big-endian: result byte 0
  // comes from input byte 3.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  // Variable names give the lanes from highest to lowest. The loads leave a and e in the lowest
  // lanes, while the SHA instructions want a, b, e, f in one register and c, d, g, h in the other;
  // these four steps regroup them.
  __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i words[16];
    for (size_t i = 0; i < 16; ++i) {
      if (i < 4) {
        words[i] = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byte_swap);
      } else {
        // The same sum as in the portable schedule, four words at once: msg1 adds the words 16
        // back and s0 of those 15 back, the alignr picks the words 7 back (for words 16 to 19 that
        // is 9 to 12), and msg2 adds s1 of those 2 back.
        const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(words[i - 4], words[i - 3]),
                                          _mm_alignr_epi8(words[i - 1], words[i - 2], 4));
        words[i] = _mm_sha256msg2_epu32(sum, words[i - 1]);
      }
      __m128i message = _mm_add_epi32(
          words[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * i])));
      // Each call does two rounds with the two low message words and returns the new ABEF, while
      // the old ABEF serves as the new CDGH. The variables thus swap roles after the first call
      // and are back in their own after the second.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      // Brings the two upper message words down for the second pair of rounds.
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the regrouping, so that state_ is again a to h in order.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

// Set during static initialisation. A Sha256 built earlier than that, by a static object
// elsewhere, reads false and takes the portable rounds.
const bool kProcessorHasSha = ProcessorHasSha();
#else
constexpr bool kProcessorHasSha = false;
#endif

}  // namespace

Sha256::Sha256(Engine engine)
    : hardware_(engine == Engine::kBest && kProcessorHasSha), state_(kInitialState) {}

bool Sha256UsesHardware() { return kProcessorHasSha; }

void Sha256::Compress(const uint8_t* blocks, size_t count) {
#ifdef VELMORA_SHA_X86
  if (hardware_) {
    CompressWithSha(state_, blocks, count);
    return;
  }
#endif
  for (; count > 0; --count, blocks += 64) CompressPortable(state_, blocks);
}

void Sha256::Update(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Counts every byte passed in, the padding from Finish included.
  total_bytes_ += size;
  // A block begun earlier is filled first. With 10 bytes held and 150 arriving, 54 complete the
  // block, 64 are compressed straight from the caller's memory and 32 stay for the next call.
  // block_used_ is below 64 whenever Update returns.
  if (block_used_ > 0) {
    const size_t take = std::min(size, block_.size() - block_used_);
    std::memcpy(block_.data() + block_used_, bytes, take);
    block_used_ += take;
    bytes += take;
    size -= take;
    if (block_used_ < block_.size()) return;
    Compress(block_.data(), 1);
    block_used_ = 0;
  }
  const size_t whole = size / block_.size();
  Compress(bytes, whole);
  bytes += whole * block_.size();
  size -= whole * block_.size();
  std::memcpy(block_.data(), bytes, size);
  block_used_ = size;
}

Sha256::Digest Sha256::Finish() {
  // Taken before the padding, since the Update calls below would add to the count.
  const uint64_t total_bits = total_bytes_ * 8;
  const uint8_t one_bit = 0x80;
  Update(&one_bit, 1);
  // Zeros run up to byte 56, leaving 8 for the length. A 3-byte message needs 52 of them; after 60
  // bytes the mark makes 61, so 3 zeros complete that block and 56 more go into another.
  const uint8_t zero = 0;
  while (block_used_ != 56) Update(&zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(total_bits >> (56 - 8 * i));
  // These 8 bytes fill the block to 64, which makes Update compress it; only then is state_ final.
  Update(length, sizeof(length));
  Digest digest;
  for (size_t i = 0; i < state_.size(); ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

std::string HexDigest(const Sha256::Digest& digest) {
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const uint8_t byte : digest) AppendHex(hex, byte, 2, HexCase::kLower);
  return hex;
}

// Takes a new object for each text, because Finish leaves the padding mixed into the state.
std::string Sha256Hex(std::string_view bytes, Sha256::Engine engine) {
  Sha256 hash(engine);
  hash.Update(bytes);
  return HexDigest(hash.Finish());
}

}  // namespace velmora
