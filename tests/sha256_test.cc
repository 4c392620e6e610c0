/*
 * Checks SHA-256 digests in lowercase hex, first against known vectors with each engine, then by
 * comparing piecewise hashing with a single call. The second test shows agreement only; it leans
 * on the vectors for correctness.
 */
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// The standard test vectors (FIPS 180-2 appendix B and the NIST examples).
TEST(Sha256Test, MatchesTheStandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // Padding adds one marker byte and an 8-byte length: 55 + 1 + 8 fills a 64-byte block exactly,
  // while 56 comes to 65 and spills over.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55, 56 and 64 bytes: the padding needs one block, two blocks, one more.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  // Both ways of computing it, where the processor has the instructions.
  for (const Sha256::Engine engine : {Sha256::Engine::kBest, Sha256::Engine::kPortable}) {
    SCOPED_TRACE(engine == Sha256::Engine::kBest
                     ? (Sha256UsesHardware() ? "SHA instructions" : "best: portable")
                     : "portable");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.input.size());
      EXPECT_EQ(Sha256Hex(c.input, engine), c.digest);
    }
  }
}

TEST(Sha256Test, PiecesHashLikeTheWhole) {
  std::string input;
  // Bytes repeat only after 256, since 37 is odd, so neighbouring 64-byte blocks differ and
  // swapping them would change the digest.
  for (int i = 0; i < 1000; ++i) input.push_back(static_cast<char>(i * 37));
  const std::string whole = Sha256Hex(input);
  // Sizes on both sides of the 64-byte block make Update carry partial blocks between calls.
  for (const size_t piece : {1u, 7u, 63u, 64u, 65u, 200u}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(Sha256Hex(input, Sha256::Engine::kPortable), whole);
    Sha256 hash;
    for (size_t at = 0; at < input.size(); at += piece) {
      // substr shortens the last piece: in sevens, 142 pieces cover 994 bytes and the last holds
      // 6.
      hash.Update(std::string_view(input).substr(at, piece));
    }
    EXPECT_EQ(HexDigest(hash.Finish()), whole);
  }
}

}  // namespace
}  // namespace velmora
