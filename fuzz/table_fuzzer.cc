// Fuzzes the table reader: any file read as a table, in either layout and
// with either decimal separator. Every line it writes must be a source
// line the install reads without a failure (the line gate passed, the key
// and value converting, the file-name parts safe), one line per record
// counted; the look must hold what it says (the first lines are the first
// written, the left-out cells kept by line and within their share), and
// the same text read from memory must give the same lines.
//
// Input: one byte choosing the layout (bit 0: an Orvane name) and the
// decimal separator (bit 1: ","), then the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "tables/table_convert.h"
#include "tables/table_reader.h"
#include "tests/support/fake_os.h"

namespace velmora {
namespace {

constexpr char16_t kPath[] = u"C:\\src\\table.csv";

std::vector<std::u16string> Convert(TableLines& lines, std::u16string_view name,
                                    const ConversionSettings& settings, TableLook& look) {
  std::vector<std::u16string> written;
  look = ConvertTable(lines, name, settings,
                      [&](std::u16string_view line) { written.emplace_back(line); });
  return written;
}

void CheckWrittenLine(const std::u16string& line, bool orvane, const ConversionSettings& settings) {
  VELMORA_FUZZ_CHECK(PassesLineGate(line));
  LinePlan plan;
  if (orvane) {
    PlanOrvaneLine(line, settings, plan);
    VELMORA_FUZZ_CHECK(IsKnownMarketDigit(plan.market));
  } else {
    PlanDzhLine(line, settings, plan);
  }
  VELMORA_FUZZ_CHECK(plan.key.ok() && plan.value.ok() && !plan.value_empty);
  VELMORA_FUZZ_CHECK(!plan.market_refused && !plan.code_refused);
  VELMORA_FUZZ_CHECK(IsSixDigitCode(orvane ? plan.code : DzhCodeDigits(plan.code)));
  // The value field holds the whole value: nothing is cut off.
  const std::u16string_view value = orvane ? SplitOrvaneLine(line).value : SplitDzhLine(line).value;
  VELMORA_FUZZ_CHECK(value.size() == line.size() - (orvane ? 18 : 20));
}

void CheckTable(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const bool orvane = (data[0] & 1) != 0;
  ConversionSettings settings;
  settings.decimal_separator = (data[0] & 2) ? u',' : u'.';
  const std::u16string name = orvane ? u"5table.csv" : u"table.csv";
  testing::FakeOs os;
  os.AddFile(kPath, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  FileTableLines file(os, kPath);
  TableLook look;
  const std::vector<std::u16string> written = Convert(file, name, settings, look);
  VELMORA_FUZZ_CHECK(!file.error().failed());

  VELMORA_FUZZ_CHECK(look.records == written.size());
  VELMORA_FUZZ_CHECK((look.refusal == TableRefusal::kNone) == !written.empty());
  VELMORA_FUZZ_CHECK(look.orvane_number.empty() != orvane);
  for (const std::u16string& line : written) CheckWrittenLine(line, orvane, settings);
  VELMORA_FUZZ_CHECK(look.first_lines.size() <= kFirstLinesShown);
  for (size_t i = 0; i < look.first_lines.size(); ++i) {
    VELMORA_FUZZ_CHECK(look.first_lines[i].line == written[i]);
    if (i > 0) VELMORA_FUZZ_CHECK(look.first_lines[i].line_number >= look.first_lines[i - 1].line_number);
  }
  std::vector<size_t> kept(kLeftOutReasonCount, 0);
  for (size_t i = 0; i < look.left_out.size(); ++i) {
    const LeftOutCell& cell = look.left_out[i];
    VELMORA_FUZZ_CHECK(cell.line_number >= 1 && cell.column >= 1);
    if (i > 0) VELMORA_FUZZ_CHECK(cell.line_number >= look.left_out[i - 1].line_number);
    ++kept[static_cast<size_t>(cell.reason)];
  }
  for (size_t i = 0; i < kLeftOutReasonCount; ++i) {
    VELMORA_FUZZ_CHECK(kept[i] <= kLeftOutShownPerReason && kept[i] <= look.left_out_counts[i]);
    VELMORA_FUZZ_CHECK(kept[i] == look.left_out_counts[i] || kept[i] == kLeftOutShownPerReason);
  }

  // The same lines from memory give the same table.
  std::u16string text, line;
  file.Rewind();
  while (file.Next(line)) text += line + u"\n";
  TextTableLines memory(text);
  TableLook again;
  VELMORA_FUZZ_CHECK(Convert(memory, name, settings, again) == written);
  VELMORA_FUZZ_CHECK(again.LeftOutTotal() == look.LeftOutTotal());
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::CheckTable(data, size);
  return 0;
}
