// The record files that one source file installs into, read once and
// appended once.
//
// The rule for each accepted line is: open the record file (or create it),
// work out the key, convert the value, and append the record unless the
// file already holds a record with that key. Applied line by line this
// rereads every file for every line. Here the import inspects each file at
// its first line (InspectRecordFile: opened or created, its length checked)
// and hands it to DayRecordFiles, which keeps the new records in memory,
// first value of a day winning; when the source file ends (or the command
// fails) each file is read once and gets the records of the days it lacks
// in one write. The files that result are the same as line by line as long
// as no other program changes a record file during the command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/day_records.h"
#include "os/os.h"

namespace velmora {

// What a record file is like at one moment.
struct RecordFileLook {
  bool exists = false;  // false: there was no file (and none was made)
  uint64_t length = 0;
  // A length that is not a whole number of records.
  bool broken() const { return length % kDayRecordSize != 0; }
};

enum class MissingRecordFile { kCreate, kLeave };

// Opens the record file at `path` as an install does, with no sharing (a
// file another program holds fails, kErrorSharingViolation), takes its
// length and closes it again. A missing file is created empty with
// kCreate, and reported as not existing with kLeave. Errors are file errors
// ("Cannot open file ...", "Cannot create file ...").
Result<RecordFileLook> InspectRecordFile(Os& os, const std::u16string& path,
                                         MissingRecordFile missing);

class DayRecordFiles {
 public:
  struct File;

  // Every record file of one source file lies in one folder: `folder` is its
  // path with the trailing separator, and the files are named within it.
  DayRecordFiles(Os& os, std::u16string folder);
  ~DayRecordFiles();  // drops what was not finished
  DayRecordFiles(const DayRecordFiles&) = delete;
  DayRecordFiles& operator=(const DayRecordFiles&) = delete;

  // folder + `name`.
  std::u16string PathOf(std::u16string_view name) const;

  // The file taken on under `name` (in the letter case of the file
  // system), or null.
  File* Find(std::u16string_view name);
  // Takes on the file `name`, inspected to be `length` bytes long.
  File& TakeOn(std::u16string_view name, uint64_t length);
  // Keeps the record for `file` unless its day is already kept: the first
  // value of a day wins.
  void Keep(File& file, const DayRecord& record);

  // Appends every file's new records with one write each. A write that does
  // not complete cuts that file back to its old length and fails; the path
  // of the file that failed goes to `failed_path` when given. Always
  // forgets all files, also on failure.
  Error Finish(std::u16string* failed_path = nullptr);

 private:
  const std::u16string& FoldedName(std::u16string_view name);
  Error Flush(File& file);

  Os& os_;
  const std::u16string folder_;
  const bool fold_case_;
  std::unordered_map<std::u16string, size_t> index_;  // folded name -> files_
  std::vector<std::unique_ptr<File>> files_;          // in order of first use
  std::u16string folded_;                             // FoldedName's buffer
  std::u16string last_name_;                          // lines come grouped by stock
  File* last_file_ = nullptr;
};

// One accepted line's record, by the rule: the record file `name` is
// inspected (and created when missing) at the first line that names it,
// then the key and the value are taken, and the record is kept.
Error AddDayRecord(Os& os, DayRecordFiles& files, std::u16string_view name,
                   const Result<uint32_t>& key, const Result<float>& value);

}  // namespace velmora
