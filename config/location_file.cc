/*
 * Turns the bytes of the location file into lines and three folder settings. ReadLocationFileAt
 * drives the steps in order: existence check, whole read, DecodeLocationText, SplitLocationLines,
 * then the setting lines picked by number. Failures are returned in the result's status and error,
 * together with the origin details that the folder checks later use to word their messages.
 */
#include "config/location_file.h"

#include <string>
#include <string_view>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/config_texts.h"
#include "config/setting_paths.h"
#include "os/os_texts.h"
#include "os/whole_file.h"

namespace velmora {
namespace {


bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// Five bytes give two units and one U+FFFD; the extra unit reserved is for that mark.
std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(Utf16Unit(static_cast<unsigned char>(bytes[i]),
                             static_cast<unsigned char>(bytes[i + 1]), big_endian));
  }
  // A truncated last unit is shown, not silently lost.
  if (bytes.size() % 2 != 0) text.push_back(u'\uFFFD');
  return text;
}

}  // namespace

int LocationLineNumber(FolderSetting setting) {
  switch (setting) {
    case FolderSetting::kOrvaneDir:
      return 4;
    case FolderSetting::kDzhDir:
      return 6;
    case FolderSetting::kSourceDir:
      break;
  }
  return 8;
}

const std::u16string& FolderSettings::operator[](FolderSetting setting) const {
  switch (setting) {
    case FolderSetting::kOrvaneDir:
      return OrvaneDir;
    case FolderSetting::kDzhDir:
      return DzhDir;
    case FolderSetting::kSourceDir:
      break;
  }
  return SourceDir;
}

std::u16string& FolderSettings::operator[](FolderSetting setting) {
  // Reuses the const overload so the mapping exists once. Casting const away is allowed because
  // this object is not const here.
  return const_cast<std::u16string&>(std::as_const(*this)[setting]);
}

std::u16string DecodeLocationText(Os& os, std::string_view bytes) {
  // The mark is cut off before decoding, otherwise the first line would begin with U+FEFF.
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return Utf8ToUtf16(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  // Editors save UTF-8 without a mark by default; pure ASCII reads the same
  // either way, and GBK text is almost never valid UTF-8.
  if (!IsAscii(bytes)) {
    bool valid = false;
    std::u16string text = Utf8ToUtf16(bytes, &valid);
    if (valid) return text;
  }
  return os.DecodeAnsi(bytes);
}

std::vector<std::u16string> SplitLocationLines(std::u16string_view text) {
  // Without a NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find(u'\0'));
  std::vector<std::u16string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      ++i;
      continue;
    }
    // An empty line is kept, as line numbers depend on it: "a", CR LF, LF, "b" gives "a", "" and
    // "b".
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is one line end; LF CR is two.
    i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

LocationFile ReadLocationFileAt(Os& os, const std::u16string& path) {
  LocationFile result;
  result.path = path;
  result.settings.origin.path = path;
  if (!os.FileExists(path)) {
    result.status = LocationStatus::kMissing;
    return result;
  }

  // Set in advance so that each early return below reports a failure; only the end of the function
  // changes it to kRead.
  result.status = LocationStatus::kFailed;
  result.settings.origin.found = true;
  const Result<std::string> bytes = ReadWholeFile(os, path);
  if (!bytes.ok()) {
    result.error = bytes.error;
    return result;
  }

  std::vector<std::u16string> lines = SplitLocationLines(DecodeLocationText(os, bytes.value));
  // Recorded before the loop, because FolderSettingProblem needs the count most when the file is
  // too short.
  result.settings.origin.line_count = lines.size();
  // Each setting is taken in turn, so a short file keeps the ones before.
  for (const FolderSetting setting :
       {FolderSetting::kOrvaneDir, FolderSetting::kDzhDir, FolderSetting::kSourceDir}) {
    // With 5 lines, index 3 is read, then index 5 fails with "List index out of bounds (5)";
    // Orvane's folder is kept and the source line is not tried.
    const int index = LocationLineNumber(setting) - 1;
    if (static_cast<size_t>(index) >= lines.size()) {
      result.error = Error{0, IndexOutOfBoundsMessage(index)};
      return result;
    }
    // As Explorer copies a path, in quotes; relative to this file's folder.
    result.settings[setting] = SettingPath(std::u16string(TrimControls(lines[index])), path);
  }
  result.status = LocationStatus::kRead;
  // Moved last, since the loop reads from `lines`. A failed result therefore has an empty `lines`,
  // and line_count alone tells the length.
  result.lines = std::move(lines);
  return result;
}

// Joined without a separator, so ExecutableFolder has to supply the trailing one.
std::u16string LocationFilePath(Os& os) { return os.ExecutableFolder() + kLocationFileName; }

LocationFile ReadLocationFile(Os& os) { return ReadLocationFileAt(os, LocationFilePath(os)); }

}  // namespace velmora
