// The record files that one source file installs into, read once and
// appended once.
//
// The rule for each accepted line is: open the record file (or create it),
// work out the key, convert the value, and append the record unless the
// file already holds a record with that key. Applied line by line this
// rereads every file for every line. Here each file is opened (or created)
// and its length checked at its first line; the new records are kept in
// memory, first value of a day winning; when the source file ends (or the
// command fails) each file is read once and gets the records of the days it
// lacks in one write. The files that result are the same as line by line as
// long as no other program changes a record file during the command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/conversions.h"
#include "import/day_records.h"
#include "os/os.h"

namespace velmora {

// Messages of the failures that are this system's own, not the platform's.
std::u16string BrokenRecordFileMessage(const std::u16string& path, uint64_t size);
std::u16string IncompleteWriteMessage(const std::u16string& path, const OsError& error);
std::u16string TornRecordFileMessage(const std::u16string& path, const OsError& error);
std::u16string UnclosedRecordFileMessage(const std::u16string& path, const OsError& error);
std::u16string ChangedRecordFileMessage(const std::u16string& path);

class DayRecordFiles {
 public:
  // Every record file of one source file lies in one folder: `folder` is its
  // path with the trailing separator, and the files are named within it.
  DayRecordFiles(Os& os, const ConversionSettings& conversions, std::u16string folder = {});
  ~DayRecordFiles();  // drops what was not finished
  DayRecordFiles(const DayRecordFiles&) = delete;
  DayRecordFiles& operator=(const DayRecordFiles&) = delete;

  // One accepted line: opens or creates folder + `file_name` the first time
  // it is named (a held file, a missing folder, a length that is not a
  // multiple of 8 fail here), then takes the key (`key` already converted,
  // or its error), then converts `value_text`, and keeps the record when its
  // day is new. On failure returns false with the message; records of
  // earlier lines stay pending for Finish().
  bool AppendDayRecord(std::u16string_view file_name, const Converted<uint32_t>& key,
                       std::u16string_view value_text, std::u16string& error);

  // Appends every file's new records with one write each. A write that does
  // not complete cuts that file back to its old length and fails. Always
  // forgets all files, also on failure.
  bool Finish(std::u16string& error);

  // The operating system's error behind the last failure to open or create
  // a record file (code 0 when the last failure was not one), and its path.
  const OsError& open_error() const { return open_error_; }
  const std::u16string& open_error_path() const { return open_error_path_; }

 private:
  struct Target;

  Target* Find(std::u16string_view file_name);
  bool Open(const std::u16string& path, Target& target, std::u16string& error);
  bool ReadKeys(RecordFile& file, const Target& target, std::vector<uint32_t>& keys,
                std::u16string& error);
  bool Flush(Target& target, std::u16string& error);

  Os& os_;
  const ConversionSettings& conversions_;
  const std::u16string folder_;
  bool fold_case_;
  std::unordered_map<std::u16string, size_t> index_;  // file name key -> targets_
  std::vector<std::unique_ptr<Target>> targets_;       // in order of first use
  std::u16string index_key_;                           // reused for each lookup
  std::u16string last_name_;                           // lines come grouped by stock
  Target* last_target_ = nullptr;
  OsError open_error_;
  std::u16string open_error_path_;
};

}  // namespace velmora
