// A record file of any size as the rows of the stock window's table, never
// held in memory whole. A survey on the worker reads the file once for an
// index of its keys (each distinct key's first record), a fingerprint of
// each page, the chart's series reduced to columns, and the listing's first
// line and summary, written by the listing's own code (RecordSummaryPass)
// from what the index tells of each record. After it, the
// rows of any stretch are read on demand through a few cached pages of the
// file, and the CSV and the clipboard's text are written out a piece at a
// time. The file is open only while it is read, so that an install is not
// kept out meanwhile; a page that no longer holds what the survey read is
// refused.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"
#include "os/result.h"
#include "records/day_record_text.h"
#include "records/day_records.h"
#include "readback/record_rows.h"

namespace velmora {

// How a long pass on the worker reports how far it has come and is stopped.
struct PassControl {
  // The records gone through so far, every kProgressRecords and at the end.
  std::function<void(uint64_t records_done)> progress;
  // Set by another thread: the pass ends soon after, failing with
  // kPassCancelledText.
  const std::atomic<bool>* cancel = nullptr;
};
inline constexpr uint64_t kProgressRecords = uint64_t{1} << 16;

// The chart's points (records whose key is a day, with a value that is a
// number) gathered by day into columns of `days_per_column` days each:
// enough to draw the line without every point, a column to a pixel or less.
struct ChartColumn {
  uint64_t points = 0;  // none: nothing falls in it
  float least = 0.0f;
  float most = 0.0f;
  // The column's first and last point in the chart's order (by day, then
  // in file order), through which the line comes in and goes on.
  int64_t first_day = 0;
  int64_t last_day = 0;
  float first_value = 0.0f;
  float last_value = 0.0f;
  uint64_t first_number = 0;
  uint64_t last_number = 0;
  // The points the survey's `marked` says the newest install put in.
  uint64_t marked = 0;
  float marked_least = 0.0f;
  float marked_most = 0.0f;
};

struct ChartSeries {
  int64_t first_day = 0;  // the first day of columns[0], days from 1970-01-01
  int64_t days_per_column = 1;
  std::vector<ChartColumn> columns;  // empty: no point at all
};

// The keys that rise through a file (each above every key before it), each
// with its first record and whether a second came, packed: in runs of 64,
// each run's first key and record number whole, the others as how much each
// grew over the one before, 7 bits a byte; a bit for the second record. A
// file of days rising one by one takes about 2.5 bytes a key.
class RisingKeys {
 public:
  // `key` is above every key appended before, `number` above their records.
  void Append(uint32_t key, uint32_t number);
  // Where `key` is (its index, from 0, in the order appended) and its first
  // record; false when it is none of these keys.
  bool Find(uint32_t key, size_t& index, uint32_t& first) const;
  // Marks key `index` as seen a second time; whether it was already.
  bool MarkSeenTwice(size_t index);
  size_t size() const { return count_; }
  uint32_t last_number() const { return last_number_; }
  size_t bytes() const;

 private:
  struct Run {
    uint32_t first_key;
    uint32_t first_number;
    uint32_t chunk;   // in chunks_
    uint32_t offset;  // of the growths of its other keys, in the chunk
  };
  static constexpr size_t kRunKeys = 64;
  static constexpr size_t kChunkBytes = size_t{1} << 18;
  static constexpr size_t kMostRunBytes = (kRunKeys - 1) * 10;  // two growths of 5 bytes at most
  std::vector<Run> runs_;
  std::vector<std::vector<unsigned char>> chunks_;  // each reserved whole, never moved
  std::vector<uint64_t> seen_twice_;
  size_t count_ = 0;
  uint32_t last_key_ = 0;
  uint32_t last_number_ = 0;
};

// The first record of each distinct key, and whether a second came: the
// keys that rise through the file packed (RisingKeys), and those that come
// back below an earlier one 8 bytes each, in sorted blocks of 512 KB, after
// waiting in a small table (1 MB) to be merged in from time to time. Record
// numbers up to kMostRecords.
class KeyFirsts {
 public:
  static constexpr uint32_t kMostRecords = 0x7FFFFFFF;

  // The repeat a record is, as the summary counts repeated days.
  struct Repeat {
    uint32_t first = 0;         // the first record before it with its key; 0 for none
    bool first_repeat = false;  // the second record with the key
  };
  // Counts record `number` (from 1, in file order) with `key`.
  Repeat Add(uint32_t key, uint32_t number);
  // Called once after the last record.
  void Finish();
  // The first record with `key`, or 0 for a key no record has.
  uint32_t First(uint32_t key) const;
  size_t bytes() const;

 private:
  struct Entry {
    uint32_t key;
    uint32_t first;
  };
  using Blocks = std::vector<std::vector<Entry>>;
  static constexpr size_t kBlockEntries = size_t{1} << 16;
  static constexpr uint32_t kSeenTwice = 0x80000000;  // in Entry::first
  static constexpr unsigned kSlotBits = 17;           // twice the waiting keys at most
  static const Entry* FindIn(const Blocks& blocks, uint32_t key);
  Entry* FindWaiting(uint32_t key);
  static Repeat Count(Entry& entry);
  Repeat CountRising(size_t index, uint32_t first);
  void MergeWaiting();

  RisingKeys rising_;
  Blocks late_;    // sorted blocks, each above the one before; none among the rising
  std::vector<Entry> waiting_;              // late keys not yet merged, in file order
  std::vector<uint32_t> slots_;             // where each waiting key is, from 1; 0 for none
  bool any_ = false;
  uint32_t top_ = 0;  // the highest key so far, the last of rising_
};

struct RecordFileSurvey {
  std::u16string path;
  uint64_t records = 0;  // whole records
  RecordKeyKind kind = RecordKeyKind::kUnknown;  // the kind the listing goes by
  std::u16string kind_line;  // the listing's first line, as ReadRecordRows gives it
  std::u16string summary;    // the listing's summary lines
  ChartSeries chart;
  KeyFirsts firsts;
  std::vector<uint64_t> page_prints;  // a fingerprint of each page's whole records
};

struct SurveyOptions {
  // The chart has at most this many columns, at least half of them when
  // its days are more.
  size_t chart_columns = 2048;
  // Whether the newest install put record `number` in; called on the
  // worker, so it holds what it needs by value.
  std::function<bool(uint64_t number)> marked;
  // Each repeated day the summary lists names its first this many records,
  // then how many it has: a day of a million records makes no summary of a
  // million numbers, to keep or to show.
  size_t listed_numbers = 100;
};

// Surveys the record file at `path` on the worker. The summary is the
// listing's, but for the numbers of a day past `listed_numbers`. Fails as
// `show` does ("Cannot open file ...", "Cannot read file ..."), with
// kPassCancelledText when cancelled, and for a file of more than
// 2,147,483,647 records (kTooManyRecordsText).
Result<RecordFileSurvey> SurveyRecordFile(Os& os, const std::u16string& path,
                                          const SurveyOptions& options = {},
                                          const PassControl& control = {});

// The rows of a surveyed file, read on demand on the window's thread. Holds
// at most `pages` pages of 64 KB.
class RecordPages {
 public:
  RecordPages(Os& os, std::shared_ptr<const RecordFileSurvey> survey, size_t pages = 4);

  // The rows of the records numbered `first` to `first + count - 1` (from
  // 1; those past the last record left out), with the texts and marks
  // ReadRecordRows gives them. Fails when the file cannot be read, or no
  // longer holds what the survey read (kRecordFileChangedText).
  Result<std::vector<RecordRow>> Rows(uint64_t first, size_t count);

  const RecordFileSurvey& survey() const { return *survey_; }

 private:
  struct Page {
    uint64_t index = 0;
    uint64_t used = 0;  // when it was last used; 0 for a page not read
    std::vector<unsigned char> bytes;
  };
  // The record, by value: the page it lies in may be replaced by the next.
  Result<DayRecord> RecordAt(uint64_t number, std::unique_ptr<ReadableFile>& file);

  Os& os_;
  std::shared_ptr<const RecordFileSurvey> survey_;
  std::vector<Page> pages_;
  uint64_t uses_ = 0;
};

// One record's line of a text written out: its number (from 1), the
// record, the first record before it with its key (0 for none), and
// whether its key is below the one before, appended to `text`.
using RecordLine = std::function<void(uint64_t number, const DayRecord& record,
                                      uint64_t same_day_as, bool earlier, std::u16string& text)>;

// Writes `heading`, then `line` of every record of a surveyed file in file
// order, to `sink` in pieces of whole lines, reading the file once more a
// page at a time. Fails as RecordPages::Rows does, or with
// kPassCancelledText; `control`'s progress counts the records.
Error WriteRecordLines(Os& os, const RecordFileSurvey& survey, std::u16string_view heading,
                       const RecordLine& line,
                       const std::function<void(std::u16string_view)>& sink,
                       const PassControl& control = {});

enum class RowsForm {
  kCsv,        // the rows `velmora-install show --csv` writes, with their header
  kClipboard,  // the table as RecordRowsText gives it
};

// Writes every row of a surveyed file in `form` to `sink`, a piece at a
// time, reading the file once more. `installed` marks the clipboard's rows.
// Fails as RecordPages::Rows does, or with kPassCancelledText.
Error WriteRecordRows(Os& os, const RecordFileSurvey& survey, RowsForm form,
                      const std::function<bool(uint64_t number)>& installed,
                      const std::function<void(std::u16string_view)>& sink,
                      const PassControl& control = {});

}  // namespace velmora
