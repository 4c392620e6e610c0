/*
 * Sums install counts, per-day record tallies and capped lists of named days. Both tally functions
 * take input by rising key and walk it once against the sorted tallies; days found there are
 * raised in place, the others gathered apart and merged in at the end. That keeps the tallies
 * sorted with one entry per day, which the next call relies on.
 */
#include "records/install_summary.h"

#include <algorithm>
#include <string>

namespace velmora {

// A counter added to the struct needs its own line here, or sums leave it out.
void InstallCounts::Add(const InstallCounts& other) {
  records_added += other.records_added;
  files_added_to += other.files_added_to;
  days_present += other.days_present;
  days_different += other.days_different;
  values_corrected += other.values_corrected;
  empty_as_zero += other.empty_as_zero;
  lines_gated += other.lines_gated;
  header_lines += other.header_lines;
  days_repeated += other.days_repeated;
  days_repeated_different += other.days_repeated_different;
  odd_codes += other.odd_codes;
}

namespace {

const auto kByKey = [](const DayTally& a, const DayTally& b) { return a.key < b.key; };

// Adds `records` to the tally of `key` at or after `at`, which walks on; a
// day not tallied yet goes to `fresh`.
void Tally(std::vector<DayTally>& tallies, size_t& at, uint32_t key, uint64_t records,
           std::vector<DayTally>& fresh) {
  while (at < tallies.size() && tallies[at].key < key) ++at;
  if (at < tallies.size() && tallies[at].key == key) {
    tallies[at].records += records;
  } else if (!fresh.empty() && fresh.back().key == key) {
    // Rising input puts repeats of a new day next to each other, so checking the last entry is
    // enough. With tallies 5:2 and 9:1, keys 5, 7, 7 give 5:3 and a fresh 7:2, merged as 5, 7, 9.
    fresh.back().records += records;
  } else {
    fresh.push_back(DayTally{key, records});
  }
}

// Puts the new days (by rising key) among the others.
void MergeFresh(std::vector<DayTally>& tallies, const std::vector<DayTally>& fresh) {
  if (fresh.empty()) return;
  // An index, because the insert may reallocate and invalidate iterators.
  const size_t middle = tallies.size();
  tallies.insert(tallies.end(), fresh.begin(), fresh.end());
  std::inplace_merge(tallies.begin(), tallies.begin() + static_cast<std::ptrdiff_t>(middle),
                     tallies.end(), kByKey);
}

}  // namespace

void CountDays(const std::vector<uint32_t>& keys, std::vector<DayTally>& tallies) {
  std::vector<DayTally> fresh;
  size_t at = 0;
  for (const uint32_t key : keys) Tally(tallies, at, key, 1, fresh);
  MergeFresh(tallies, fresh);
}

void AddDayTallies(const std::vector<DayTally>& more, std::vector<DayTally>& tallies) {
  std::vector<DayTally> fresh;
  size_t at = 0;
  for (const DayTally& day : more) Tally(tallies, at, day.key, day.records, fresh);
  MergeFresh(tallies, fresh);
}

void NamedDays::Add(const NamedDays& more, std::u16string_view source_file) {
  const auto add = [&](const std::vector<NamedDay>& from, std::vector<NamedDay>& to,
                       size_t limit) {
    for (const NamedDay& day : from) {
      // Days past the limit are dropped, so earlier calls take precedence: with two listed and a
      // limit of 3, only the first new day gets in.
      if (to.size() >= limit) return;
      to.push_back(day);
      if (to.back().source_file.empty()) to.back().source_file.assign(source_file);
    }
  };
  add(more.different, different, kNamedSkippedDays);
  add(more.repeated, repeated, kNamedSkippedDays);
  add(more.corrected, corrected, kNamedCorrections);
}

}  // namespace velmora
