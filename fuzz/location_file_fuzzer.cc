// Fuzzes the location file reader: any bytes as "股软位置.ini", through
// decoding, line splitting and the three settings of lines 4, 6 and 8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/location_file.h"
#include "fuzz/fuzz_check.h"
#include "tests/support/fake_os.h"

namespace velmora {
namespace {

std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool IsTrimmed(const std::u16string& text) {
  return text.empty() || (text.front() > u' ' && text.back() > u' ');
}

void CheckLocationFile(const std::string& bytes) {
  testing::FakeOs os;
  const std::u16string path = os.ExecutableFolder() + kLocationFileName;
  os.AddFile(path, bytes);
  const LocationFile file = ReadLocationFile(os);

  const std::vector<std::u16string> lines = SplitLocationLines(DecodeLocationText(os, bytes));
  for (const std::u16string& line : lines) {
    VELMORA_FUZZ_CHECK(line.find_first_of(u"\r\n", 0, 2) == std::u16string::npos);
    VELMORA_FUZZ_CHECK(line.find(u'\0') == std::u16string::npos);
  }
  if (lines.size() >= 8) {
    VELMORA_FUZZ_CHECK(file.status == LocationStatus::kRead);
    VELMORA_FUZZ_CHECK(file.lines == lines);
    VELMORA_FUZZ_CHECK(file.settings.OrvaneDir == TrimControls(lines[3]));
    VELMORA_FUZZ_CHECK(file.settings.DzhDir == TrimControls(lines[5]));
    VELMORA_FUZZ_CHECK(file.settings.SourceDir == TrimControls(lines[7]));
    VELMORA_FUZZ_CHECK(IsTrimmed(file.settings.OrvaneDir));
    VELMORA_FUZZ_CHECK(IsTrimmed(file.settings.DzhDir));
    VELMORA_FUZZ_CHECK(IsTrimmed(file.settings.SourceDir));
  } else {
    // A short file fails at the first missing line of 4, 6 and 8.
    const char* expected = lines.size() < 4   ? "List index out of bounds (3)"
                           : lines.size() < 6 ? "List index out of bounds (5)"
                                              : "List index out of bounds (7)";
    VELMORA_FUZZ_CHECK(file.status == LocationStatus::kFailed);
    VELMORA_FUZZ_CHECK(file.error == Ascii(expected));
    VELMORA_FUZZ_CHECK(file.settings.SourceDir.empty());
  }
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CheckLocationFile(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
