#include "config/location_file.h"

#include <string>
#include <string_view>
#include <utility>

#include "os/unicode.h"

namespace velmora {
namespace {

constexpr size_t kReadChunkSize = 64 * 1024;

// The 0-based indexes of lines 4, 6 and 8.
constexpr int kOrvaneLine = 3;
constexpr int kDzhLine = 5;
constexpr int kSourceLine = 7;

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(big_endian ? (first << 8) | second
                                                    : (second << 8) | first));
  }
  // A truncated last unit is shown, not silently lost.
  if (bytes.size() % 2 != 0) text.push_back(u'\uFFFD');
  return text;
}

bool HasByteAbove7F(std::string_view bytes) {
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) > 0x7F) return true;
  }
  return false;
}

std::u16string FormatFileError(std::u16string_view verb, const std::u16string& path,
                               const OsError& error) {
  std::u16string message = u"Cannot ";
  message += verb;
  message += u" file \"";
  message += path;
  message += u"\". ";
  message += error.text;
  return message;
}

std::u16string IndexOutOfBounds(int index) {
  const std::string digits = std::to_string(index);
  return u"List index out of bounds (" + std::u16string(digits.begin(), digits.end()) + u")";
}

// Reads every byte of the file; false with `error` set when a read fails.
bool ReadAll(ReadableFile& file, std::string& bytes, OsError& error) {
  std::string chunk(kReadChunkSize, '\0');
  for (;;) {
    OsResult<size_t> read = file.Read(chunk.data(), chunk.size());
    if (!read.ok()) {
      error = read.error;
      return false;
    }
    if (read.value == 0) return true;
    bytes.append(chunk.data(), read.value);
  }
}

}  // namespace

std::u16string DecodeLocationText(Os& os, std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return Utf8ToUtf16(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  // Editors save UTF-8 without a mark by default; pure ASCII reads the same
  // either way, and GBK text is almost never valid UTF-8.
  if (HasByteAbove7F(bytes)) {
    bool valid = false;
    std::u16string text = Utf8ToUtf16(bytes, &valid);
    if (valid) return text;
  }
  return os.DecodeAnsi(bytes);
}

std::vector<std::u16string> SplitLocationLines(std::u16string_view text) {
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
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is one line end; LF CR is two.
    i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::u16string TrimControls(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return std::u16string(text.substr(begin, end - begin));
}

LocationFile ReadLocationFileAt(Os& os, const std::u16string& path) {
  LocationFile result;
  result.path = path;
  if (!os.FileExists(path)) {
    result.status = LocationStatus::kMissing;
    return result;
  }

  result.status = LocationStatus::kFailed;
  OsResult<std::unique_ptr<ReadableFile>> opened = os.OpenForReading(path);
  if (!opened.ok()) {
    result.error = FormatFileError(u"open", path, opened.error);
    return result;
  }
  std::string bytes;
  OsError read_error;
  if (!ReadAll(*opened.value, bytes, read_error)) {
    result.error = FormatFileError(u"read", path, read_error);
    return result;
  }
  opened.value.reset();

  std::vector<std::u16string> lines = SplitLocationLines(DecodeLocationText(os, bytes));
  // Each setting is taken in turn, so a short file keeps the ones before.
  const struct {
    int index;
    std::u16string* setting;
  } steps[] = {{kOrvaneLine, &result.settings.OrvaneDir},
               {kDzhLine, &result.settings.DzhDir},
               {kSourceLine, &result.settings.SourceDir}};
  for (const auto& step : steps) {
    if (static_cast<size_t>(step.index) >= lines.size()) {
      result.error = IndexOutOfBounds(step.index);
      return result;
    }
    *step.setting = TrimControls(lines[step.index]);
  }
  result.status = LocationStatus::kRead;
  result.lines = std::move(lines);
  return result;
}

std::u16string LocationFilePath(Os& os) { return os.ExecutableFolder() + kLocationFileName; }

LocationFile ReadLocationFile(Os& os) { return ReadLocationFileAt(os, LocationFilePath(os)); }

}  // namespace velmora
