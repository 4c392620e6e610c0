// What an install did, counted as it runs: the records that went in, the
// days that were already there (and how many of those had another value),
// the days a source file gave twice, empty values installed as 0 and the
// lines the line gate skipped, for the whole command and for each source
// file; the days the new records are of; and the first few days skipped
// with another value, given twice or corrected, by name. The journal keeps
// the counts; the window and the console installer show them as one
// paragraph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/day_record_text.h"

namespace velmora {

struct InstallCounts {
  uint64_t records_added = 0;
  uint64_t files_added_to = 0;    // record files that got at least one record
  uint64_t days_present = 0;      // skipped: the file (or an earlier source file) had the day
  uint64_t days_different = 0;    // of those, the ones whose value differed
  uint64_t values_corrected = 0;  // overwritten in place by `correct`
  uint64_t empty_as_zero = 0;     // records added from an empty value field
  uint64_t lines_gated = 0;       // lines the line gate skipped
  uint64_t header_lines = 0;      // of those, first lines that name the columns
  uint64_t days_repeated = 0;     // skipped: an earlier line of the same source file
                                  // gave the stock that day
  uint64_t days_repeated_different = 0;  // of those, the ones whose value differed
  uint64_t odd_codes = 0;  // lines whose code is not six digits or whose market digit
                           // is not 0 or 1: installed as given, into a file the
                           // charting programs do not take for a stock

  void Add(const InstallCounts& other);
};

// How many records were added for one day (one per record file).
struct DayTally {
  uint32_t key = 0;
  uint64_t records = 0;
};

// Adds one to the tally of each key of `keys` (rising, repeats allowed) in
// `tallies` (by rising key): one walk through both.
void CountDays(const std::vector<uint32_t>& keys, std::vector<DayTally>& tallies);
// Adds `more` (by rising key) to `tallies`.
void AddDayTallies(const std::vector<DayTally>& more, std::vector<DayTally>& tallies);

// One day of one record file that the summary names: skipped because the
// file held it with another value, skipped because the source file gave it
// before, or overwritten by `correct`.
struct NamedDay {
  std::u16string source_file;  // as ShownName gives it
  std::u16string record_file;  // the record file's path
  uint32_t key = 0;
  uint32_t kept_bits = 0;   // the value the file keeps (corrected: the old value)
  uint32_t other_bits = 0;  // the line's value, not installed (corrected: the new value)
};

// How many days of each kind a summary names; the counts take every one.
inline constexpr size_t kNamedSkippedDays = 3;
inline constexpr size_t kNamedCorrections = 100;

// The named days, each list the first of its kind in install order.
struct NamedDays {
  std::vector<NamedDay> different;  // held with another value: at most kNamedSkippedDays
  std::vector<NamedDay> repeated;   // given twice in one source file: at most kNamedSkippedDays
  std::vector<NamedDay> corrected;  // at most kNamedCorrections

  // Adds `more`'s days while the lists have room, naming `source_file`
  // where a day names none.
  void Add(const NamedDays& more, std::u16string_view source_file = {});
};

// A source line the summary names: its file, its number and the record
// file it went into.
struct NamedLine {
  std::u16string source_file;  // as ShownName gives it
  int line_number = 0;
  std::u16string record_name;  // within its folder: "0_1,2024.dat"
};

struct SourceFileSummary {
  std::u16string name;
  InstallCounts counts;
};

struct InstallSummary {
  std::u16string label;  // the import's name: "Orvane" or "大智慧"
  RecordKeyKind keys = RecordKeyKind::kUnknown;  // how the days' keys read
  InstallCounts total;
  std::vector<SourceFileSummary> files;  // in the order they were installed
  std::vector<DayTally> days_added;      // the days of the records added, by rising key
  NamedDays named;
  std::vector<NamedLine> odd_code_lines;  // the first kNamedSkippedDays of odd_codes
};

// SummaryText (install/install_texts.h) words the counts as one paragraph;
// InstallSummaryText the whole summary.

}  // namespace velmora
