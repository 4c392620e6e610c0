#include "records/install_summary.h"

#include <string>

#include "base/unicode.h"

namespace velmora {

void InstallCounts::Add(const InstallCounts& other) {
  records_added += other.records_added;
  files_added_to += other.files_added_to;
  days_present += other.days_present;
  days_different += other.days_different;
  values_corrected += other.values_corrected;
  empty_as_zero += other.empty_as_zero;
  lines_gated += other.lines_gated;
}

std::u16string GroupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return Utf8ToUtf16(grouped);
}

}  // namespace velmora
