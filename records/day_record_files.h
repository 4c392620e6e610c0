// The record files that one source file installs into, read once and
// appended once.
//
// The rule for each accepted line is: open the record file (or create it),
// work out the key, convert the value, and append the record unless the
// file already holds a record with that key. Applied line by line this
// rereads every file for every line. Here the import opens each file at its
// first line (opened or created, its length checked) and hands it to
// DayRecordFiles, which keeps it open, with no sharing, until its append,
// and keeps the new records in memory, first value of a day winning; when
// the source file ends (or the command fails) each file is read once and
// gets the records of the days it lacks in one write. So each file is opened
// once per command. Past the number of files the system lets a process hold
// open (Os::RecordFilesHeldAtOnce), a file is closed after its first look and
// opened again to append. The files that result are the same as line by
// line as long as no other program changes a record file during the
// command.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/os.h"
#include "records/day_records.h"
#include "records/install_summary.h"
#include "records/record_file_plan.h"

namespace velmora {

// What a record file is like at one moment.
struct RecordFileLook {
  bool exists = false;  // false: there was no file (and none was made)
  uint64_t length = 0;
  // A length that is not a whole number of records.
  bool broken() const { return length % kDayRecordSize != 0; }
};

enum class MissingRecordFile { kCreate, kLeave };

// A record file opened as an install opens it, and what it was like then.
struct OpenedRecordFile {
  std::unique_ptr<RecordFile> file;  // null for a missing file left missing
  RecordFileLook look;
};

// Opens the record file at `path` as an install does, with no sharing (a
// file another program holds fails, kErrorSharingViolation), and takes its
// length; the file stays open. A missing file is created empty with
// kCreate, and reported as not existing with kLeave. Errors are file errors
// ("Cannot open file ...", "Cannot create file ...").
Result<OpenedRecordFile> OpenRecordFileAsInstall(Os& os, const std::u16string& path,
                                                 MissingRecordFile missing);

// The same, closing the file again (a broken one when the handle goes).
Result<RecordFileLook> InspectRecordFile(Os& os, const std::u16string& path,
                                         MissingRecordFile missing);

// The days that the source files of one `correct` command have appended or
// overwritten so far, per record file. A later source file of the command
// leaves such a day as an install would (skipped, as a day already present),
// so that the source file listed first wins under `correct` too. An install
// keeps none: it never overwrites, and the first value stays by itself.
class DaysWrittenByCommand {
 public:
  // The days written to the record file `file_key` (its path as the record
  // files fold it), by rising key; null when none was.
  const std::vector<uint32_t>* Find(const std::u16string& file_key) const;
  void Add(const std::u16string& file_key, std::vector<uint32_t> keys);

 private:
  std::unordered_map<std::u16string, std::vector<uint32_t>> days_;
};

class DayRecordFiles {
 public:
  struct File;

  // Every record file of one source file lies in one folder: `folder` is its
  // path with the trailing separator, and the files are named within it.
  // `conflict` says what Finish does with a day a file already holds with
  // another value: skip it (the rule), or overwrite it (`correct`). With
  // `written_days`, kept by the command across its source files, Finish
  // skips a day an earlier source file wrote, and adds the days it writes.
  DayRecordFiles(Os& os, std::u16string folder,
                 DayConflict conflict = DayConflict::kKeepFirst,
                 DaysWrittenByCommand* written_days = nullptr);
  ~DayRecordFiles();  // drops what was not finished
  DayRecordFiles(const DayRecordFiles&) = delete;
  DayRecordFiles& operator=(const DayRecordFiles&) = delete;

  // folder + `name`.
  std::u16string PathOf(std::u16string_view name) const;

  // The file taken on under `name` (in the letter case of the file
  // system), or null.
  File* Find(std::u16string_view name);
  // Takes on the file `name`, opened and looked at. It stays open while
  // fewer than Os::RecordFilesHeldAtOnce() files are held; past that it is
  // closed now (a close that fails is a file error) and opened again to
  // append.
  Result<File*> TakeOn(std::u16string_view name, OpenedRecordFile opened);
  // How many files are held open now.
  size_t held() const { return held_; }
  // Closes every held file, to be opened again for its append, and holds
  // none from now on: for a system that lets fewer files be open than it
  // said. A close that fails is a file error.
  Error CloseHeld();
  // Keeps the record for `file` unless its day is already kept: the first
  // value of a day wins. `value_empty`: the line's value field was empty
  // and the record holds its 0, for the summary's count.
  void Keep(File& file, const DayRecord& record, bool value_empty = false);

  // Works out each file's new records (reading the files that already hold
  // records), tells `journal` the plans, then appends every file's new
  // records with one write each, telling `journal` before each file's first
  // byte and after the last file's last. A write that does not complete
  // cuts that file back to its old length and fails. When a file cannot be
  // read, the files planned before it are still appended, as line by line
  // they would have been; when the journal fails, nothing more is written.
  // The path of the file that failed goes to `failed_path` when given. An
  // error keeps the OS code of its cause (a full disk, a held or denied
  // file); a file another program changed is refused with code 0.
  // Always forgets all files, also on failure.
  Error Finish(std::u16string* failed_path = nullptr, const AppendJournal* journal = nullptr);

  // Told the path of each record file right before this command makes it
  // (the journal, so that undo knows a file a stopped install made); an
  // error it returns stops the line there, the file not made.
  using BeforeCreate = std::function<Error(const std::u16string& path)>;
  void TellBeforeCreating(BeforeCreate before_create) { before_create_ = std::move(before_create); }
  const BeforeCreate& before_create() const { return before_create_; }
  // Whether the folder may hold a file `name`: true until a file was found
  // missing, then what a listing of the folder showed (so that each new
  // file of a backfill is not looked for once more before it is made).
  bool MayExist(std::u16string_view name);
  void LearnWhatExists();

  // What the finished files took, summed over every Finish so far (the
  // line gate's count is the caller's); the days of the records appended;
  // the first days skipped or corrected, by name (without the source file).
  const InstallCounts& counts() const { return counts_; }
  const std::vector<DayTally>& days_added() const { return days_added_; }
  const NamedDays& named() const { return named_; }

 private:
  struct PendingDay;
  struct Work;

  const std::u16string& FoldedName(std::u16string_view name);
  void Follow(File* file);
  // Counts a day `file` already has pending from an earlier line, kept
  // with `kept_bits`.
  void SkipRepeatedDay(File& file, uint32_t kept_bits, const PendingDay& day);
  // Tallies the days of records appended.
  void CountAddedDays(const std::string& fresh);
  // Adds `skipped` to `list` while fewer than kListedDifferentDays are listed.
  void ListDifferent(std::vector<SkippedValue>& list, const SkippedValue& skipped);
  Error Plan(File& file, Work& work);
  Error Apply(Work& work);
  // The record file's key in `written_days_`.
  std::u16string WrittenKey(const File& file);
  void RememberWritten(const Work& work);
  Error AppendPlanned(std::vector<Work>& works, const AppendJournal* journal,
                      std::u16string* failed_path);

  Os& os_;
  const std::u16string folder_;
  const DayConflict conflict_;
  DaysWrittenByCommand* const written_days_;
  const bool fold_case_;
  InstallCounts counts_;
  std::vector<DayTally> days_added_;
  NamedDays named_;
  std::vector<uint32_t> key_buffer_;  // CountAddedDays' buffer
  size_t named_repeated_ = 0;         // repeated days named so far
  size_t listed_different_ = 0;  // skipped days with another value kept for the journal
  std::unordered_map<std::u16string, size_t> index_;  // folded name -> files_
  std::vector<std::unique_ptr<File>> files_;          // in order of first use
  std::u16string folded_;                             // FoldedName's buffer
  File* last_file_ = nullptr;                         // the last line's
  size_t hold_limit_;
  size_t held_ = 0;
  BeforeCreate before_create_;
  bool folder_listed_ = false;
  std::unordered_set<std::u16string> existing_;  // folded names, once listed
};

// One accepted line's record, by the rule: the record file `name` is
// opened (and created when missing) and looked at at the first line that
// names it, then the key and the value are taken, and the record is kept.
Error AddDayRecord(Os& os, DayRecordFiles& files, std::u16string_view name,
                   const Result<uint32_t>& key, const Result<float>& value,
                   bool value_empty = false);

}  // namespace velmora
