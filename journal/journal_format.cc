/*
 * Builds and parses the small pieces of text that an install journal is made of. CheckLine,
 * CompactCheckLine and AppendBase64 write digests, and DecodeRecordDigests turns a base64 field
 * back into numbers. SplitRecordFilePath and JoinRecordFilePath convert between a full path and
 * its root, folder and name, both through RecordRoot. Escaped and Unescaped are a pair for single
 * fields, and EntryNumber decides which files EntryNames lists. Nothing is kept between calls, but
 * the two halves of a pair must change together.
 */
#include "journal/journal_format.h"

#include "base/sha256.h"
#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/record_folders.h"

namespace velmora {

std::u16string JournalFolderFor(const std::u16string& location_path) {
  // The last separator stays in the prefix: "D:\x\a.txt" gives "D:\x\". Without a separator `end`
  // reaches 0 and the result is a relative folder.
  size_t end = location_path.size();
  while (end > 0 && !IsPathSeparator(location_path[end - 1])) --end;
  return location_path.substr(0, end) + kJournalFolderName + u"\\";
}


namespace journal_format {

// The digest line that ends a step of `bytes`.
std::string CheckLine(std::string_view bytes) {
  const std::string whole = Sha256Hex(bytes);
  return Utf16ToUtf8(std::u16string(kCheckLabel) + u"\t") + whole.substr(0, 16) + "\n";
}

namespace {

constexpr char kBase64Digits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 digit, -1 for any other byte.
struct Base64Values {
  int16_t values[256];
  constexpr Base64Values() : values() {
    // The fill comes first because 0 is the value of "A" and so cannot mark a bad byte.
    for (int i = 0; i < 256; ++i) values[i] = -1;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Digits[i])] = static_cast<int16_t>(i);
  }
};
constexpr Base64Values kBase64Values;

constexpr char16_t kRecordFileEnd[] = u".dat";

// A folder or file name of one part: no separator in it.
bool IsOnePart(std::u16string_view part) {
  return !part.empty() && part.find(u'\\') == std::u16string_view::npos &&
         part.find(u'/') == std::u16string_view::npos;
}

// One part that stays where it is put: not "." or "..", no drive, no
// control character.
bool IsPlainName(std::u16string_view part) {
  if (!IsOnePart(part) || part == u"." || part == u"..") return false;
  for (const char16_t c : part) {
    if (c < 0x20 || c == u':') return false;
  }
  return true;
}

// Callers put the folder name directly behind this root or cut a path at its length, so it has to
// end in a separator for both imports.
std::u16string RecordRoot(const FolderSettings& folders, bool dzh) {
  return dzh ? DzhSelfDataFolder(folders.DzhDir) : OrvaneSignalsFolder(folders.OrvaneDir) + u"\\";
}

}  // namespace

// ReadIndex compares this line as text with the last line of the index, so a change to the label,
// byte count or encoding makes existing indexes be rejected and written again.
std::string CompactCheckLine(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes);
  const Sha256::Digest digest = hash.Finish();
  std::string line = Utf16ToUtf8(std::u16string(kCheckLabel) + u"\t");
  AppendBase64(digest.data(), 8, line);
  return line + "\n";
}

void AppendBase64(const unsigned char* bytes, size_t size, std::string& out) {
  // Written into room made once: a backfill's entry holds millions of digits.
  const size_t start = out.size();
  // Each 3 bytes give 4 digits, and a rest of 1 or 2 bytes gives 2 or 3. For 8 bytes that is 8 / 3
  // * 4 = 8 plus 2 + 1, so 11. It must match the digits written below, which go through a raw
  // pointer.
  out.resize(start + size / 3 * 4 + (size % 3 == 0 ? 0 : size % 3 + 1));
  char* digit = &out[start];
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    *digit++ = kBase64Digits[group >> 18];
    *digit++ = kBase64Digits[(group >> 12) & 63];
    *digit++ = kBase64Digits[(group >> 6) & 63];
    *digit++ = kBase64Digits[group & 63];
  }
  // The missing low bits count as zero: a single byte 0xFF becomes "/w".
  if (i + 1 == size) {
    const uint32_t group = uint32_t{bytes[i]} << 16;
    *digit++ = kBase64Digits[group >> 18];
    *digit++ = kBase64Digits[(group >> 12) & 63];
  } else if (i + 2 == size) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8;
    *digit++ = kBase64Digits[group >> 18];
    *digit++ = kBase64Digits[(group >> 12) & 63];
    *digit++ = kBase64Digits[(group >> 6) & 63];
  }
}

// Appends to `digests`; an empty field succeeds and adds nothing. A bad digit midway leaves the
// digests decoded before it in the vector.
bool DecodeRecordDigests(std::string_view field, std::vector<uint32_t>& digests) {
  if (field.size() % 4 == 1) return false;
  // 6 digits are 3 + 1 = 4 bytes, one digest.
  const size_t bytes = field.size() / 4 * 3 + (field.size() % 4 == 0 ? 0 : field.size() % 4 - 1);
  if (bytes % 4 != 0) return false;
  digests.reserve(digests.size() + bytes / 4);
  uint32_t digest = 0;
  size_t in_digest = 0;
  uint32_t bits = 0;
  int held = 0;
  for (const char c : field) {
    const int value = kBase64Values.values[static_cast<unsigned char>(c)];
    if (value < 0) return false;
    bits = bits << 6 | static_cast<uint32_t>(value);
    held += 6;
    // `held` reaches 6, 12, 10, 8 in turn: the first digit completes no byte, the next three one
    // each, leaving 4, 2 and 0 bits.
    if (held < 8) continue;
    held -= 8;
    digest = digest << 8 | ((bits >> held) & 0xFF);
    bits &= (1u << held) - 1;
    if (++in_digest == 4) {
      digests.push_back(digest);
      digest = 0;
      in_digest = 0;
    }
  }
  return in_digest == 0;
}

bool SplitRecordFilePath(const FolderSettings& folders, std::u16string_view path,
                         RecordFilePlace& place) {
  const std::u16string_view end(kRecordFileEnd);
  if (path.size() <= end.size() || path.substr(path.size() - end.size()) != end) return false;
  for (const bool dzh : {false, true}) {
    const std::u16string root = RecordRoot(folders, dzh);
    if (path.size() <= root.size() || path.substr(0, root.size()) != root) continue;
    const std::u16string_view rest = path.substr(root.size(), path.size() - root.size() - end.size());
    const size_t separator = rest.find(u'\\');
    if (separator == std::u16string_view::npos) continue;
    const std::u16string_view folder = rest.substr(0, separator);
    const std::u16string_view name = rest.substr(separator + 1);
    // Only the first separator was cut at, so "a\b\c" below the root leaves "b\c" as the name and
    // is refused here. `place` is untouched unless a root fits.
    if (!IsOnePart(folder) || !IsOnePart(name)) continue;
    place = RecordFilePlace{dzh, std::u16string(folder), std::u16string(name)};
    return true;
  }
  return false;
}

std::u16string JoinRecordFilePath(const FolderSettings& folders, const RecordFilePlace& place) {
  // As written, below no root: a path that leads out, or names a root of
  // its own, is then in no record folder.
  if (!IsPlainName(place.folder) || !IsPlainName(place.name)) {
    return place.folder + u"\\" + place.name + kRecordFileEnd;
  }
  return RecordRoot(folders, place.dzh) + place.folder + u"\\" + place.name + kRecordFileEnd;
}

std::u16string Escaped(std::u16string_view field) {
  std::u16string escaped;
  escaped.reserve(field.size());
  for (const char16_t c : field) {
    // "%" is escaped too, or a literal "%41" would come back as "A". A tab becomes "%09".
    if (c < 0x20 || c == 0x7F || c == u'%') {
      escaped += u'%';
      AppendHex(escaped, c, 2, HexCase::kUpper);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::u16string Unescaped(std::u16string_view field) {
  const auto hex = [](char16_t c) { return HexDigitValue(c, HexCase::kUpper); };
  std::u16string text;
  text.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == u'%' && i + 2 < field.size() && hex(field[i + 1]) >= 0 && hex(field[i + 2]) >= 0) {
      text += static_cast<char16_t>(hex(field[i + 1]) * 16 + hex(field[i + 2]));
      // Skipping both digits keeps decoded text from being decoded again: "%2541" gives "%41".
      i += 2;
    } else {
      text += field[i];
    }
  }
  return text;
}

// The number an entry's file name begins with; 0 when it does not.
int EntryNumber(std::u16string_view name) {
  int number = 0;
  size_t i = 0;
  // Nine digits at most keep the number within an int; a tenth digit then fails the test for "-"
  // and gives 0.
  for (; i < name.size() && IsAsciiDigit(name[i]) && i < 9; ++i) number = number * 10 + (name[i] - u'0');
  if (i == 0 || i >= name.size() || name[i] != u'-') return 0;
  return number;
}

namespace {

bool EndsWithTxt(std::u16string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == u".txt";
}

}  // namespace

// The entries' file names in the folder, whatever their order.
std::vector<std::u16string> EntryNames(Os& os, const std::u16string& folder) {
  std::vector<std::u16string> names;
  for (const DirEntry& entry : os.ListFolder(folder)) {
    if (!entry.is_directory && EndsWithTxt(entry.name) && EntryNumber(entry.name) > 0) {
      names.push_back(entry.name);
    }
  }
  return names;
}

}  // namespace journal_format
}  // namespace velmora
