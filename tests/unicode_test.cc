#include "base/unicode.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Bytes as "C0 80", for telling a failing case.
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (!hex.empty()) hex += ' ';
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

std::string Hex(std::u16string_view units) {
  std::string hex;
  for (const char16_t unit : units) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s%04X", hex.empty() ? "" : " ", unit);
    hex += buffer;
  }
  return hex;
}

struct DecodeCase {
  std::string utf8;
  std::u16string utf16;
  bool valid;
};

// Well-formed input decodes to its code points; every ill-formed sequence
// becomes one U+FFFD, and a byte that cut a sequence short starts the next.
TEST(Utf8Decoding, AcceptsWellFormedAndReplacesEveryIllFormedSequence) {
  const std::vector<DecodeCase> cases = {
      {"", u"", true},
      {"D:\\Orvane", u"D:\\Orvane", true},
      {"\xC2\x80", u"\u0080", true},                   // the smallest two-byte form
      {"\xDF\xBF", u"\u07FF", true},
      {"\xE0\xA0\x80", u"\u0800", true},               // the smallest three-byte form
      {"\xE4\xB8\xAD", u"\u4E2D", true},               // 中
      {"\xED\x9F\xBF", u"\uD7FF", true},               // just below the surrogates
      {"\xEE\x80\x80", u"\uE000", true},               // just above them
      {"\xEF\xBF\xBF", u"\uFFFF", true},
      {"\xF0\x90\x80\x80", u"\U00010000", true},       // the smallest four-byte form
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},       // the largest code point
      // Overlong forms.
      {"\xC0\x80", u"\uFFFD\uFFFD", false},            // C0 can start no sequence
      {"\xC1\xBF", u"\uFFFD\uFFFD", false},
      {"\xE0\x80\x80", u"\uFFFD", false},
      {"\xE0\x9F\xBF", u"\uFFFD", false},
      {"\xF0\x8F\xBF\xBF", u"\uFFFD", false},
      // Encoded surrogates.
      {"\xED\xA0\x80", u"\uFFFD", false},              // U+D800
      {"\xED\xBF\xBF", u"\uFFFD", false},              // U+DFFF
      {"\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD", false},  // a pair, each half alone
      // Beyond U+10FFFF.
      {"\xF4\x90\x80\x80", u"\uFFFD", false},
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // F5 starts nothing
      {"\xFF", u"\uFFFD", false},
      // Cut short: at the end, and by a byte that is no continuation.
      {"\xE4\xB8", u"\uFFFD", false},
      {"a\xE4", u"a\uFFFD", false},
      {"\xE4\xB8" "A", u"\uFFFDA", false},
      {"\xE4\xB8\xE4\xB8\xAD", u"\uFFFD\u4E2D", false},
      {"\xF0\x9F\x98", u"\uFFFD", false},
      // A continuation byte with nothing before it.
      {"\x80", u"\uFFFD", false},
      {"\xAD\xE4\xB8\xAD", u"\uFFFD\u4E2D", false},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE("UTF-8 " + Hex(c.utf8));
    bool valid = !c.valid;
    EXPECT_EQ(Hex(Utf8ToUtf16(c.utf8, &valid)), Hex(c.utf16));
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << "differs without asking for validity";
  }
}

struct EncodeCase {
  std::u16string utf16;
  std::string utf8;
};

// Pairs encode as one code point; a surrogate without its partner, or in
// the wrong order, becomes U+FFFD (EF BF BD) and its neighbours stay.
TEST(Utf16Encoding, EncodesPairsAndReplacesLoneSurrogates) {
  const std::vector<EncodeCase> cases = {
      {u"", ""},
      {u"\u0041\u007F", "A\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u4E2D", "\xE4\xB8\xAD"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string{0xD800}, "\xEF\xBF\xBD"},                  // high, at the end
      {std::u16string{0xDC00}, "\xEF\xBF\xBD"},                  // low, alone
      {std::u16string{0xD800, u'A'}, "\xEF\xBF\xBD" "A"},        // high, then no low
      {std::u16string{u'A', 0xDFFF, u'B'}, "A\xEF\xBF\xBD" "B"},
      {std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the wrong order
      {std::u16string{0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {std::u16string{0xD83D, 0xDE00, 0xDE00}, "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE("UTF-16 " + Hex(c.utf16));
    EXPECT_EQ(Hex(Utf16ToUtf8(c.utf16)), Hex(c.utf8));
  }
}

// UTF-16 to UTF-8 and back: unchanged but for each lone surrogate, which
// comes back as U+FFFD, and always well-formed.
TEST(Utf16Encoding, RoundTripKeepsAllButLoneSurrogates) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"股软位置.ini", u"股软位置.ini"},
      {u"\U0001F600 \U0010FFFF", u"\U0001F600 \U0010FFFF"},
      {std::u16string{0xDBFF, 0xDFFF, 0xD7FF, 0xE000}, std::u16string{0xDBFF, 0xDFFF, 0xD7FF, 0xE000}},
      {std::u16string{0xDBFF, u'x', 0xDC00}, std::u16string{0xFFFD, u'x', 0xFFFD}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE("UTF-16 " + Hex(text));
    bool valid = false;
    EXPECT_EQ(Hex(Utf8ToUtf16(Utf16ToUtf8(text), &valid)), Hex(expected));
    EXPECT_TRUE(valid);
  }
}

}  // namespace
}  // namespace velmora
