// What an install did, counted as it runs: the records that went in, the
// days that were already there (and how many of those had another value),
// empty values installed as 0 and the lines the line gate skipped, for the
// whole command and for each source file. The journal keeps the same
// counts; the window and the console installer show them as one paragraph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct InstallCounts {
  uint64_t records_added = 0;
  uint64_t files_added_to = 0;    // record files that got at least one record
  uint64_t days_present = 0;      // skipped: the file (or an earlier line) had the day
  uint64_t days_different = 0;    // of those, the ones whose value differed
  uint64_t values_corrected = 0;  // overwritten in place by `correct`
  uint64_t empty_as_zero = 0;     // records added from an empty value field
  uint64_t lines_gated = 0;       // lines the line gate skipped

  void Add(const InstallCounts& other);
};

struct SourceFileSummary {
  std::u16string name;
  InstallCounts counts;
};

struct InstallSummary {
  std::u16string label;  // the import's name: "Orvane" or "大智慧"
  InstallCounts total;
  std::vector<SourceFileSummary> files;  // in the order they were installed
};

// SummaryText (install/install_texts.h) words the counts as one paragraph.

}  // namespace velmora
