/*
 * Converts between UTF-8 and UTF-16, replacing malformed input instead of failing. Decoding checks
 * one sequence at a time and hands its code point to AppendUtf16. Encoding goes over the input
 * twice, first to count bytes and then to write them through PutUtf8. The two passes must judge
 * each unit alike, because PutUtf8 writes through a bare pointer and checks no bound.
 */
#include "base/unicode.h"

namespace velmora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // The 20 bits left are split in halves: U+1F600 leaves F600, giving the pair D83D DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Writes the UTF-8 bytes of `c` at `at`; returns the end of them.
char* PutUtf8(char32_t c, char* at) {
  if (c < 0x80) {
    *at++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *at++ = static_cast<char>(0xC0 | (c >> 6));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *at++ = static_cast<char>(0xE0 | (c >> 12));
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *at++ = static_cast<char>(0xF0 | (c >> 18));
    *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return at;
}

// True when a high surrogate at `i` has its low one after it.
bool IsPairAt(std::u16string_view text, size_t i) {
  return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
         text[i + 1] <= 0xDFFF;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8, bool* valid) {
  std::u16string out;
  // No sequence gives more units than it has bytes, so this one reservation is enough.
  out.reserve(utf8.size());
  bool all_valid = true;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    // C0, C1 and F5 to FF cannot begin a valid sequence, and 80 to BF only continue one; each such
    // byte becomes its own U+FFFD below.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07, min = 0x10000;
    } else {
      all_valid = false;
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      // Input that ends early fails here too. j stays on the offending byte, so E2 82 41 gives one
      // U+FFFD and then "A".
      if (j >= utf8.size() || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    }
    // `min` rejects overlong forms: E0 80 80 decodes to 0, below 800. F4 90 80 80 gives 110000,
    // past the last code point, and ED A0 80 gives the surrogate D800.
    if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      all_valid = false;
      out.push_back(static_cast<char16_t>(kReplacement));
      i = j;  // a byte that broke the sequence may start the next one
      continue;
    }
    AppendUtf16(out, c);
    i = j;
  }
  if (valid) *valid = all_valid;
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  // Sized first, then written in place: the console writes long listings
  // through here.
  size_t size = 0;
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = utf16[i];
    if (c < 0x80) {
      size += 1;
    } else if (c < 0x800) {
      size += 2;
    } else if (IsPairAt(utf16, i)) {
      size += 4;
      ++i;
    } else {
      size += 3;  // a lone surrogate too: U+FFFD
    }
  }
  std::string out(size, '\0');
  char* at = out.data();
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c < 0x80) {
      *at++ = static_cast<char>(c);
      continue;
    }
    if (IsPairAt(utf16, i)) {
      // D83D DE00 gives 10000 + F400 + 200 = 1F600. The low unit is consumed here, as in the
      // counting pass.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    at = PutUtf8(c, at);
  }
  return out;
}

}  // namespace velmora
