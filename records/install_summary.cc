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

}  // namespace velmora
