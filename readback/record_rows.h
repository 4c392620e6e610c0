// A record file as the rows of a table, for the window that shows a stock's
// records: each whole record with its day, value and the marks the listing
// gives it (a day that repeats an earlier record's, a day earlier than the
// one before), the CSV rows `velmora-install show --csv` writes, and the
// listing's first line and summary. Everything comes from one reading of
// the file and from the listing itself, so the table says what `show` says.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "os/os.h"
#include "os/result.h"

namespace velmora {

struct RecordRow {
  uint64_t number = 0;  // from 1, in file order
  uint32_t key = 0;
  float value = 0.0f;
  std::optional<CivilDate> date;  // none for a key that is no day
  std::u16string key_text;        // the date, or the key with its reason
  std::u16string value_text;      // the shortest text of the value
  uint64_t same_day_as = 0;       // the first record of a repeated day; 0 for none
  bool earlier = false;           // its day is earlier than the record before
};

struct RecordRows {
  std::vector<RecordRow> rows;
  std::u16string csv;        // the CSV rows with their header, as show --csv writes them
  std::u16string kind_line;  // whose file it is, the listing's first line
  std::u16string summary;    // the listing's summary lines
};

// Reads the record file at `path` once, shared with readers. Fails as
// `show` does ("Cannot open file ...", "Cannot read file ...").
Result<RecordRows> ReadRecordRows(Os& os, const std::u16string& path);

// The rows of a file at `path` that holds `bytes`. Pure.
RecordRows RecordRowsOfBytes(const std::u16string& path, std::string_view bytes);

// The table as text for the clipboard, tab-separated, a line per record
// after a line of headings: number, day, value, the marks, and the mark of
// the records `installed` says the newest install put in.
std::u16string RecordRowsText(const RecordRows& table,
                              const std::function<bool(uint64_t number)>& installed);

}  // namespace velmora
