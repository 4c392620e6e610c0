// Conversions between UTF-8 and UTF-16, the two Unicode forms the system
// meets at its boundaries: UTF-16 in memory and for the W APIs, UTF-8 for
// POSIX paths, consoles and location files saved without a mark.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Decodes UTF-8. An invalid sequence becomes U+FFFD; `valid`, when given,
// tells whether the input was well-formed UTF-8 throughout.
std::u16string Utf8ToUtf16(std::string_view utf8, bool* valid = nullptr);

// Encodes UTF-16; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace velmora
