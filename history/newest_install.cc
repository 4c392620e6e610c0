/*
 * Finds the most recent install still in effect that changed something, and turns what its journal
 * entry says about one record file into record numbers. ReadNewestInstall makes the choice,
 * InstalledRecordsOf converts the journaled sizes and offsets for a path, and Has and Corrected
 * then look numbers up by binary search, relying on the sorted list it leaves.
 */
#include "history/newest_install.h"

#include <algorithm>
#include <set>

#include "base/unicode.h"
#include "history/install_history.h"
#include "journal/journal_index.h"
#include "records/day_records.h"

namespace velmora {

NewestInstall ReadNewestInstall(Os& os, const std::u16string& location_path) {
  const std::vector<JournalEntry> entries =
      ReadJournalSummaries(os, JournalFolderFor(location_path));
  NewestInstall newest;
  const JournalEntry* entry = NewestInstallLeft(
      entries, [](const JournalEntry& install) { return install.changed_something(); });
  if (entry == nullptr) return newest;
  newest.number = entry->number;
  newest.time = entry->time;
  newest.command = entry->command;
  // The summaries are enough to choose by; only the chosen install's entry is read whole, for its
  // record files.
  newest.record_files = WholeEntry(os, *entry).record_files;
  return newest;
}

bool InstalledRecords::Has(uint64_t number) const {
  // Without the test against 0, number 0 would match the default range of 0 to 0.
  if (first_appended != 0 && number >= first_appended && number <= last_appended) return true;
  return std::binary_search(overwritten.begin(), overwritten.end(), number);
}

bool InstalledRecords::Corrected(uint64_t number) const {
  return std::binary_search(overwritten.begin(), overwritten.end(), number);
}

InstalledRecords InstalledRecordsOf(const NewestInstall& install, const std::u16string& path,
                                    bool ignore_case) {
  std::u16string wanted = path;
  if (ignore_case) FoldAsciiCase(wanted);
  InstalledRecords records;
  for (const JournaledRecordFile& file : install.record_files) {
    std::u16string journaled = file.path;
    if (ignore_case) FoldAsciiCase(journaled);
    if (journaled != wanted) continue;
    // Whole records only: an append starts where the file's whole records end.
    const uint64_t old_records = (file.old_size + kDayRecordSize - 1) / kDayRecordSize;
    const uint64_t new_records = file.new_size / kDayRecordSize;
    if (new_records > old_records) {
      // Growing from 10 whole records to 12 gives 11 to 12.
      records.first_appended = old_records + 1;
      records.last_appended = new_records;
    }
    for (const ValueOverwrite& overwrite : file.overwrites) {
      // An offset of two record sizes is where record 3 begins.
      records.overwritten.push_back(overwrite.offset / kDayRecordSize + 1);
    }
  }
  std::sort(records.overwritten.begin(), records.overwritten.end());
  return records;
}

}  // namespace velmora
