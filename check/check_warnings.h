// What the check tells about the data besides the problems that would stop
// an install: warnings, which leave the check's outcome as it is.
//
// - a day the install would skip because its record file already holds a
//   different value for it (first value wins): the file, the date, the
//   value kept and the value of the line;
// - numbered source files that install into the same signals_user_N folder,
//   where for a shared stock and day the file listed first wins;
// - a source file with lines but not one line the line gate accepts;
// - an empty value, which is installed as 0;
// - a stock code that is not six digits, an Orvane market digit that is
//   not 0 or 1: the record file is made all the same, under a name no
//   program reads as that stock;
// - a stock and day given again in the same source file: the install takes
//   the first line's value and skips the later ones.
// Line warnings of one kind are told for the first lines of each source
// file; the rest are counted in one line at the file's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "records/day_record_text.h"
#include "source/line_layouts.h"

namespace velmora {

class CheckWarnings {
 public:
  // `source_file` is the listed name, empty for a warning about the list;
  // `line_number` is 0 for the file as a whole.
  using Sink = std::function<void(const std::u16string& source_file, int line_number,
                                  std::u16string message)>;

  // Line warnings of one kind told per source file before they are only
  // counted.
  static constexpr size_t kToldPerFile = 100;

  explicit CheckWarnings(Sink sink) : sink_(std::move(sink)) {}

  // The numbered files of `names` (in list order) that share a user folder
  // of `orvane_dir`.
  void LookAtList(const std::vector<std::u16string>& names, const std::u16string& orvane_dir);

  // The records an existing record file holds, read once; `file_key` names
  // it as the check folds paths.
  void KeepRecordFile(const std::u16string& file_key, std::string_view content);

  // One accepted line's record for the file `file_key` (shown as `path`),
  // with keys of `kind`.
  void LookAtRecord(const std::u16string& source_file, int line_number,
                    const std::u16string& file_key, const std::u16string& path,
                    RecordKeyKind kind, uint32_t key, float value);

  // An accepted line whose value field is empty.
  void LookAtEmptyValue(const std::u16string& source_file, int line_number);

  // The market digit and code of a planned Orvane line, the code of a DZH
  // line; fields refused as file-name parts are the check's problems.
  void LookAtOrvaneStock(const std::u16string& source_file, int line_number, const LinePlan& plan);
  void LookAtDzhStock(const std::u16string& source_file, int line_number, const LinePlan& plan);

  // One accepted line's day in its source file: `stock_key` names its
  // record file as the check folds paths, `record_name` as it is shown.
  void LookAtDay(const std::u16string& source_file, int line_number,
                 std::u16string_view stock_key, std::u16string_view record_name,
                 RecordKeyKind kind, uint32_t key, float value);

  // The end of a source file: `lines` read, `accepted` of them through the
  // gate. Tells a file without accepted lines and the warnings only counted.
  void EndSourceFile(const std::u16string& source_file, uint64_t lines, uint64_t accepted);

  uint64_t count() const { return count_; }

 private:
  // An existing file's first value of each key, sorted by key.
  using KeptRecords = std::vector<std::pair<uint32_t, float>>;

  struct LineKind {
    uint64_t seen = 0;  // in the current source file
  };

  // A stock's days of the source file while they rise, in order.
  struct RisingDay {
    uint32_t key = 0;
    uint32_t line = 0;
    float value = 0;
  };
  struct StockDays {
    std::vector<RisingDay> rising;
    bool in_table = false;  // a day came out of order: its days are in `days_`
  };

  // The days of stocks whose days came out of order, each with its first
  // line and value: an open-addressing table of (stock number << 32 | key),
  // 16 bytes a day, as a backfill file gives millions.
  class DaysSeen {
   public:
    struct Day {
      uint64_t day = 0;
      uint32_t line = 0;  // from 1; 0 for a free slot
      float value = 0;
    };
    // The day as first given, or nullptr when this is its first line (then
    // it is kept).
    const Day* FirstOrKeep(uint64_t day, uint32_t line, float value);
    void Clear();

   private:
    void Grow();
    std::vector<Day> slots_;
    size_t used_ = 0;
  };

  // One more line warning of `kind`: true when it is to be told, false when
  // kToldPerFile have been told in this source file and it is only counted.
  bool CountLine(LineKind& kind);
  void Tell(const std::u16string& source_file, int line_number, std::u16string message);

  Sink sink_;
  uint64_t count_ = 0;
  std::unordered_map<std::u16string, KeptRecords> kept_;
  LineKind skipped_values_;
  LineKind empty_values_;
  LineKind odd_codes_;
  LineKind odd_markets_;
  LineKind repeated_days_;
  std::unordered_map<std::u16string, uint32_t> stocks_;  // of the current source file
  std::vector<StockDays> stock_days_;  // by stock number
  std::u16string last_stock_key_;  // an empty key is no record file
  uint32_t last_stock_ = 0;
  DaysSeen days_;
};

}  // namespace velmora
