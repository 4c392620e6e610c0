// The records the newest install put in, for marking them where a stock's
// records are shown: the most recent install that changed something and is
// not taken back, as its journal entry tells it. Reads the journal's index
// and that entry only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_reader.h"
#include "os/os.h"

namespace velmora {

struct NewestInstall {
  int number = 0;  // 0: there is none
  std::u16string time;
  std::u16string command;
  std::vector<JournaledRecordFile> record_files;
};

// The newest install of the journal beside the location file at
// `location_path`.
NewestInstall ReadNewestInstall(Os& os, const std::u16string& location_path);

// The records of one file that an install appended or overwrote, by their
// numbers from 1.
struct InstalledRecords {
  uint64_t first_appended = 0;  // 0: none appended
  uint64_t last_appended = 0;
  std::vector<uint64_t> overwritten;  // sorted

  bool Has(uint64_t number) const;
  // Overwritten in place: a correction, not a new record.
  bool Corrected(uint64_t number) const;
  bool empty() const { return first_appended == 0 && overwritten.empty(); }
};

// What `install` did to the record file at `path` (letter case ignored with
// `ignore_case`, where the system ignores it).
InstalledRecords InstalledRecordsOf(const NewestInstall& install, const std::u16string& path,
                                    bool ignore_case);

}  // namespace velmora
