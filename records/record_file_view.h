// What a record file holds, as `velmora-install show` prints it: each whole
// record in file order with its day and value, which of the two key
// encodings the file uses and how that was told, the days that appear
// twice or out of order, and a torn tail. Reading only: the file is opened
// shared with other readers and never changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"
#include "os/result.h"
#include "records/day_record_text.h"
#include "records/day_records.h"

namespace velmora {

// How the key encoding of a record file was told.
enum class KeyKindCue {
  kNone,      // neither the place nor the keys tell
  kPlace,     // the file lies in a signals_user_N folder, or below selfdata
  kKeyRange,  // most keys are dates YYYYMMDD, or most are whole days in seconds
};

struct ShownRecord {
  DayRecord record;
  std::optional<CivilDate> date;
  size_t same_day_as = 0;  // number (from 1) of the first record with this key; 0 if none
  bool earlier_than_previous = false;  // its key is below the previous record's
};

struct RecordFileView {
  std::u16string path;
  uint64_t size = 0;  // bytes
  RecordKeyKind kind = RecordKeyKind::kUnknown;
  KeyKindCue cue = KeyKindCue::kNone;
  // What the keys alone suggest; differs from `kind` when the place says
  // otherwise.
  RecordKeyKind kind_of_keys = RecordKeyKind::kUnknown;
  std::vector<ShownRecord> records;
  std::string torn_tail;  // the bytes after the last whole record
  size_t repeated_records = 0;  // records whose key an earlier record has
  size_t out_of_order = 0;      // records earlier than the one before
  std::optional<CivilDate> earliest;
  std::optional<CivilDate> latest;
};

// The key encoding the place of `path` gives: Orvane for a file whose
// folder is signals_user_N, DZH for one whose folder or the folder above it
// is selfdata (letter case ignored, "\" or "/" between parts).
RecordKeyKind KeyKindOfPlace(std::u16string_view path);

// The key encoding most of the keys fit: dates YYYYMMDD, or whole days in
// seconds; unknown on a tie (an empty file, say).
RecordKeyKind KeyKindOfKeys(const std::vector<DayRecord>& records);

// Reads the view from the file's bytes; pure.
RecordFileView ViewRecordFile(std::u16string path, std::string_view bytes);

// The whole content of the record file at `path`, read shared with other
// readers. Fails with "Cannot open file ..." (missing, a folder, held with
// no sharing by an install or a charting program) or "Cannot read file ...".
Result<std::string> ReadRecordFileBytes(Os& os, const std::u16string& path);

// Reads the file at `path` and views it.
Result<RecordFileView> ReadRecordFileView(Os& os, const std::u16string& path);

// The text form: a line naming the key encoding and its cue, one line per
// record ("2017-08-07 1.25", with a note for a repeated or out-of-order
// day), then the summary lines.
std::u16string RecordFileListing(const RecordFileView& view);

// The machine-readable form: a header, then one row per record:
// record,key,date,value,note (date empty when the key is no day; note
// "duplicate of N", "earlier than N", or both joined by ";").
std::u16string RecordFileCsv(const RecordFileView& view);

// The summary: the count, the earliest and latest day, the repeated and
// out-of-order days; then a line for a torn tail and a line when the keys
// do not fit the place. Each line ends with "\n".
std::u16string RecordFileSummary(const RecordFileView& view);

// The line naming the key encoding, e.g. "记录文件 "…"：Orvane 的记录，…".
std::u16string RecordKeyKindLine(const RecordFileView& view);

}  // namespace velmora
