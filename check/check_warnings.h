// What the check tells about the data besides the problems that would stop
// an install: warnings, which leave the check's outcome as it is.
//
// - a day the install would skip because its record file already holds a
//   different value for it (first value wins): the file, the date, the
//   value kept and the value of the line;
// - numbered source files that install into the same signals_user_N folder,
//   where for a shared stock and day the file listed first wins;
// - a source file with lines but not one line the line gate accepts;
// - an empty value, which is installed as 0.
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

  // One more line warning of `kind`: true when it is to be told, false when
  // kToldPerFile have been told in this source file and it is only counted.
  bool CountLine(LineKind& kind);
  void Tell(const std::u16string& source_file, int line_number, std::u16string message);

  Sink sink_;
  uint64_t count_ = 0;
  std::unordered_map<std::u16string, KeptRecords> kept_;
  LineKind skipped_values_;
  LineKind empty_values_;
};

}  // namespace velmora
