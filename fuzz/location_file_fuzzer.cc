// Fuzzes the location file reader twice over with each input.
//
// First the input itself is "股软位置.ini": any bytes must be read without
// a crash, into lines free of line ends, trimmed settings, and either all
// three settings or the error of the first missing line.
//
// Then the input is a recipe for a file written the way a user's editor
// would: three known settings on lines 4, 6 and 8, padded with blanks and
// control characters, among free-text lines of any content, in any of the
// encodings and line ends the reader accepts. What is read back must be
// exactly what was written: every line as it stands and the three settings
// without their padding; a file of fewer than 8 lines fails at the first
// missing setting line and keeps the settings before it. Whatever follows
// a NUL is not read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "config/config_texts.h"
#include "config/location_file.h"
#include "config/setting_paths.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/fake_os.h"
#include "tests/support/test_data.h"

namespace velmora {
namespace {

std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool IsTrimmed(const std::u16string& text) {
  return text.empty() || (text.front() > u' ' && text.back() > u' ');
}

bool HasNoLineEnd(const std::u16string& text) {
  return text.find_first_of(u"\r\n", 0, 2) == std::u16string::npos &&
         text.find(u'\0') == std::u16string::npos;
}

LocationFile ReadFrom(testing::FakeOs& os, const std::string& bytes) {
  os.AddFile(os.ExecutableFolder() + kLocationFileName, bytes);
  return ReadLocationFile(os);
}

// ---- any bytes --------------------------------------------------------------

void CheckAnyBytes(const std::string& bytes) {
  testing::FakeOs os;
  const LocationFile file = ReadFrom(os, bytes);
  for (const std::u16string& line : file.lines) VELMORA_FUZZ_CHECK(HasNoLineEnd(line));
  VELMORA_FUZZ_CHECK(IsTrimmed(file.settings.OrvaneDir));
  VELMORA_FUZZ_CHECK(IsTrimmed(file.settings.DzhDir));
  VELMORA_FUZZ_CHECK(IsTrimmed(file.settings.SourceDir));
  if (file.status == LocationStatus::kRead) {
    VELMORA_FUZZ_CHECK(file.lines.size() >= 8);
    VELMORA_FUZZ_CHECK(file.error.message.empty());
  } else {
    VELMORA_FUZZ_CHECK(file.status == LocationStatus::kFailed);
    VELMORA_FUZZ_CHECK(file.error.message == Ascii("List index out of bounds (3)") ||
                       file.error.message == Ascii("List index out of bounds (5)") ||
                       file.error.message == Ascii("List index out of bounds (7)"));
    VELMORA_FUZZ_CHECK(file.settings.SourceDir.empty());
  }
}

// ---- a file written from known settings -----------------------------------

enum class Encoding { kUtf8Mark, kUtf16LeMark, kUtf16BeMark, kUtf8, kAnsi, kCount };

// The fuzzer's bytes, taken one at a time; zeros once they run out.
class Recipe {
 public:
  explicit Recipe(const std::string& bytes) : bytes_(bytes) {}
  unsigned Byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0; }
  unsigned Below(unsigned n) { return Byte() % n; }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// Characters a Chinese user's location file is made of, with their code
// page 936 forms.
constexpr char16_t kChinese[] = u"股票软件安装位置目录大智慧自定义数据文件夹（）：、，。";
// Blanks and controls a line may hold; the reader trims them off settings.
// Not CR, LF (line ends) nor NUL (the end of the text).
constexpr char16_t kPadding[] = {u' ', u'\t', 0x01, 0x0B, 0x0C, 0x1A, 0x1F};

bool IsUtf16(Encoding encoding) {
  return encoding == Encoding::kUtf16LeMark || encoding == Encoding::kUtf16BeMark;
}

// One character for a line, as `encoding` can carry it unchanged. Appended
// as one or two UTF-16 units.
void AppendCharacter(Recipe& recipe, Encoding encoding, bool visible, std::u16string& text) {
  const unsigned kinds = encoding == Encoding::kAnsi ? 3 : 5;
  switch (recipe.Below(visible ? kinds - 1 : kinds)) {
    case 0:
      text.push_back(static_cast<char16_t>(u'!' + recipe.Below(u'~' - u'!' + 1)));
      return;
    case 1:
      text.push_back(kChinese[recipe.Below(sizeof kChinese / sizeof kChinese[0] - 1)]);
      return;
    case 2: {
      if (encoding == Encoding::kAnsi) break;  // a blank or control, below
      // Any code unit above the controls; a lone surrogate only where the
      // encoding can hold one.
      char16_t unit = static_cast<char16_t>(0x80 + (recipe.Byte() << 8 | recipe.Byte()) % 0xFF80);
      if (unit >= 0xD800 && unit <= 0xDFFF && !IsUtf16(encoding)) unit = 0xFFFD;
      text.push_back(unit);
      return;
    }
    case 3: {
      const char32_t c = 0x10000 + ((recipe.Byte() << 12 | recipe.Byte() << 4) % 0x100000);
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      return;
    }
    default:
      break;
  }
  text.push_back(kPadding[recipe.Below(sizeof kPadding / sizeof kPadding[0])]);
}

std::u16string FreeText(Recipe& recipe, Encoding encoding) {
  std::u16string text;
  for (unsigned n = recipe.Below(12); n > 0; --n) AppendCharacter(recipe, encoding, false, text);
  return text;
}

// A setting: empty, or visible at both ends with anything between.
std::u16string Setting(Recipe& recipe, Encoding encoding) {
  std::u16string text;
  const unsigned length = recipe.Below(10);
  for (unsigned i = 0; i < length; ++i) {
    AppendCharacter(recipe, encoding, i == 0 || i + 1 == length, text);
  }
  return text;
}

std::u16string Padding(Recipe& recipe) {
  std::u16string text;
  for (unsigned n = recipe.Below(4); n > 0; --n) {
    text.push_back(kPadding[recipe.Below(sizeof kPadding / sizeof kPadding[0])]);
  }
  return text;
}

// The lines joined with CR LF, LF or a lone CR each. A lone CR is never
// followed by the LF of an empty line, which would read as one CR LF; an
// empty last line always has its line end.
std::u16string JoinLines(Recipe& recipe, const std::vector<std::u16string>& lines) {
  static const char16_t* const kEnds[] = {u"\r\n", u"\n", u"\r"};
  std::u16string text;
  bool after_lone_cr = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    const bool last = i + 1 == lines.size();
    if (last && !lines[i].empty() && recipe.Below(2) == 0) break;
    unsigned end = recipe.Below(3);
    if (end == 1 && after_lone_cr && lines[i].empty()) end = 0;
    text += kEnds[end];
    after_lone_cr = end == 2;
  }
  return text;
}

std::string Encode(testing::FakeOs& os, Encoding encoding, const std::u16string& text) {
  switch (encoding) {
    case Encoding::kUtf8Mark:
      return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case Encoding::kUtf8:
      return Utf16ToUtf8(text);
    case Encoding::kAnsi:
      return os.EncodeAnsi(text);
    case Encoding::kUtf16LeMark:
      return "\xFF\xFE" + testing::Utf16Bytes(text, false);
    case Encoding::kUtf16BeMark:
      return "\xFE\xFF" + testing::Utf16Bytes(text, true);
    case Encoding::kCount:
      break;
  }
  return {};
}

// Without a mark, bytes that are also well-formed UTF-8 with a byte above
// 7F are read as UTF-8: an ANSI file that happens to be one cannot be told.
bool ReadsAsUtf8(const std::string& bytes) {
  bool valid = false;
  Utf8ToUtf16(bytes, &valid);
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) > 0x7F) return valid;
  }
  return false;
}

void CheckWrittenFile(const std::string& recipe_bytes) {
  Recipe recipe(recipe_bytes);
  const auto encoding = static_cast<Encoding>(recipe.Below(static_cast<unsigned>(Encoding::kCount)));
  const size_t line_count = recipe.Below(8) == 0 ? recipe.Below(8) : 8 + recipe.Below(5);

  FolderSettings written;
  std::u16string* const settings[] = {&written.OrvaneDir, &written.DzhDir, &written.SourceDir};
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < line_count; ++i) {
    if (i == 3 || i == 5 || i == 7) {
      std::u16string& setting = *settings[(i - 3) / 2];
      setting = Setting(recipe, encoding);
      lines.push_back(Padding(recipe) + setting + Padding(recipe));
    } else {
      lines.push_back(FreeText(recipe, encoding));
    }
  }
  // A file without a mark must not begin as if it had one.
  if (encoding == Encoding::kUtf8 && !lines.empty() && !lines[0].empty() &&
      lines[0][0] == u'\uFEFF') {
    lines[0][0] = u'x';
  }

  std::u16string text = JoinLines(recipe, lines);
  // A NUL ends the text: whatever follows it is not read.
  if (recipe.Below(4) == 0) text += u'\0' + FreeText(recipe, encoding) + u"\r\n\n\r";

  testing::FakeOs os;
  // Read as the user means it: without surrounding quotes, a relative
  // folder beside the location file.
  for (std::u16string* setting : settings) {
    *setting = SettingPath(*setting, os.ExecutableFolder() + kLocationFileName);
  }
  const std::string bytes = Encode(os, encoding, text);
  if (encoding == Encoding::kAnsi && ReadsAsUtf8(bytes)) return;
  const LocationFile file = ReadFrom(os, bytes);

  if (line_count >= 8) {
    VELMORA_FUZZ_CHECK(file.status == LocationStatus::kRead);
    VELMORA_FUZZ_CHECK(file.lines == lines);
    VELMORA_FUZZ_CHECK(file.settings.OrvaneDir == written.OrvaneDir);
    VELMORA_FUZZ_CHECK(file.settings.DzhDir == written.DzhDir);
    VELMORA_FUZZ_CHECK(file.settings.SourceDir == written.SourceDir);
    return;
  }
  VELMORA_FUZZ_CHECK(file.status == LocationStatus::kFailed);
  const char* expected = line_count < 4   ? "List index out of bounds (3)"
                         : line_count < 6 ? "List index out of bounds (5)"
                                          : "List index out of bounds (7)";
  VELMORA_FUZZ_CHECK(file.error.message == Ascii(expected));
  VELMORA_FUZZ_CHECK(file.settings.OrvaneDir == (line_count > 3 ? written.OrvaneDir : u""));
  VELMORA_FUZZ_CHECK(file.settings.DzhDir == (line_count > 5 ? written.DzhDir : u""));
  VELMORA_FUZZ_CHECK(file.settings.SourceDir.empty());
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  velmora::CheckAnyBytes(bytes);
  velmora::CheckWrittenFile(bytes);
  return 0;
}
