// Fuzzes the road of a source line: the text reader over any file (read
// in chunks of a fuzzed size, compared with reading it whole), the line
// gate, both line layouts, the text copy line, the integer, value and day
// key conversions and the file-name check.
//
// Input: one byte choosing the largest read (0: unlimited), then the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "source/conversions.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "tests/support/fake_os.h"

namespace velmora {
namespace {

constexpr char16_t kPath[] = u"C:\\src\\5abc.txt";

std::vector<std::u16string> ReadLines(testing::FakeOs& os, size_t max_read) {
  os.SetMaxReadSize(max_read);
  TextReader reader(os, kPath);
  VELMORA_FUZZ_CHECK(reader.is_open());
  std::vector<std::u16string> lines;
  std::u16string line;
  while (reader.NextLine(line)) lines.push_back(line);
  VELMORA_FUZZ_CHECK(reader.error().code == 0);
  return lines;
}

bool IsDigits(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

void CheckFileNamePart(std::u16string_view part) {
  bool unsafe = false;
  for (char16_t c : part) {
    unsafe = unsafe || c < 0x20 || c == 0x7F || std::u16string_view(u"\\/:*?\"<>|").find(c) !=
                                                     std::u16string_view::npos;
  }
  VELMORA_FUZZ_CHECK(IsSafeFileNamePart(part) == !unsafe);
}

void CheckKey(const Result<uint32_t>& key, std::u16string_view text) {
  VELMORA_FUZZ_CHECK(key.ok() == key.error.message.empty());
  // Up to 9 plain digits always fit and read as themselves.
  if (IsDigits(text) && text.size() <= 9) {
    uint32_t expected = 0;
    for (char16_t c : text) expected = expected * 10 + static_cast<uint32_t>(c - u'0');
    VELMORA_FUZZ_CHECK(key.ok() && key.value == expected);
  }
}

void CheckValue(std::u16string_view text, const ConversionSettings& settings) {
  const Result<float> value = ConvertValue(text, settings);
  VELMORA_FUZZ_CHECK(value.ok() == value.error.message.empty());
  if (value.ok()) VELMORA_FUZZ_CHECK(std::isfinite(value.value));
  if (!value.ok()) VELMORA_FUZZ_CHECK(!value.error.message.empty());
}

void CheckDayKey(std::u16string_view date, const ConversionSettings& settings) {
  const Result<uint32_t> key = ConvertDzhDayKey(date, settings);
  VELMORA_FUZZ_CHECK(key.ok() == key.error.message.empty());
}

void CheckLine(std::u16string_view line, const ConversionSettings& settings) {
  VELMORA_FUZZ_CHECK(line.find_first_of(u"\r\n\x1A", 0, 3) == std::u16string_view::npos);
  if (!PassesLineGate(line)) return;

  const OrvaneFields orvane = SplitOrvaneLine(line);
  VELMORA_FUZZ_CHECK(orvane.market.size() == 1 && orvane.code.size() <= 6 &&
                     orvane.date.size() <= 8 && orvane.value.size() <= 18);
  CheckFileNamePart(orvane.market);
  CheckFileNamePart(orvane.code);
  CheckKey(ConvertIntegerKey(orvane.date), orvane.date);
  CheckValue(ValueOrZero(orvane.value), settings);
  const std::u16string copy = OrvaneCopyLine(orvane);
  // A full line's copy is a DZH line with the same code, date and value.
  if (line.size() >= 19 && orvane.code.size() == 6) {
    const DzhFields again = SplitDzhLine(copy);
    VELMORA_FUZZ_CHECK(again.code.substr(2) == orvane.code);
    VELMORA_FUZZ_CHECK(again.value == orvane.value.substr(0, 18));
  }

  const DzhFields dzh = SplitDzhLine(line);
  VELMORA_FUZZ_CHECK(dzh.code.size() == 8 && dzh.date.size() <= 10 && dzh.value.size() <= 18);
  CheckFileNamePart(dzh.code);
  CheckDayKey(dzh.date, settings);
  CheckValue(ValueOrZero(dzh.value), settings);
}

void CheckSourceFile(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const size_t max_read = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  testing::FakeOs os;
  os.AddFile(kPath, bytes);
  const std::vector<std::u16string> lines = ReadLines(os, max_read);
  // Where the reads happen to end must not change a line.
  if (max_read != 0) VELMORA_FUZZ_CHECK(lines == ReadLines(os, 0));
  ConversionSettings settings;
  settings.decimal_separator = (data[0] & 1) ? u',' : u'.';
  for (const std::u16string& line : lines) CheckLine(line, settings);
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CheckSourceFile(data, size);
  return 0;
}
