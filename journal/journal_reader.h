// The install journal read back: an entry as undo and the history see it,
// every record file it names with how far its append came, read within
// the bounds of what an install of its folders can write. The format is
// journal/journal_format.h and docs/journal-format.md; the writer is
// journal/journal_writer.h.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/location_file.h"
#include "journal/journal_format.h"
#include "os/os.h"
#include "records/day_record_text.h"
#include "records/record_file_plan.h"

namespace velmora {

// How far an install's append to a record file came, as the marks around
// it tell (entries of form 3).
enum class AppendMark {
  kUnknown,   // an older entry: no marks
  kNotBegun,  // the install never wrote to it: all it holds past its old length is another's
  kBegun,     // stopped on the way: a beginning of the append may be there
  kEnded,     // the whole append went in
};

// One record file as an entry tells it.
struct JournaledRecordFile {
  std::u16string path;
  bool created = false;
  uint64_t old_size = 0;
  uint64_t new_size = 0;
  AppendDigests appended;
  AppendMark mark = AppendMark::kUnknown;
  std::vector<ValueOverwrite> overwrites;
  // For people, read from the lines around it: the source file it was
  // changed for, what its keys mean, and each overwrite's day as shown.
  std::u16string source_file;
  RecordKeyKind keys = RecordKeyKind::kOrvaneDate;
  std::vector<std::u16string> overwrite_days;
  // The install changes the file: it appends or overwrites.
  bool changes() const { return new_size != old_size || !overwrites.empty(); }
};

struct JournaledCopy {
  std::u16string path;
  bool length_known = false;
  uint64_t length = 0;
  bool not_placed = false;  // the install could not write it: the old copy stayed
};

// The days of the records one command of an install added.
struct JournaledDay {
  std::u16string date;  // as KeyText gives it: "2024-02-05"
  uint64_t records = 0;
};
struct JournaledDays {
  std::u16string label;  // the import: "Orvane" or "大智慧"
  uint64_t dates = 0;    // how many days
  std::u16string first;  // the first and the last day
  std::u16string last;
  std::vector<JournaledDay> each;  // every day, when there are at most kDaysNamedOneByOne
};

// A source file of a taken-back install moved out of the data folder (an
// entry of install/undone_sources.h): the install, where it was, where it
// went (kMovedSourceLabel lines of a kMoveUndoneCommand entry).
struct MovedSource {
  int install = 0;
  std::u16string from;
  std::u16string to;
};

// A record folder that installs made, removed whole with the record files
// in it (an entry of install/remove_series.h): one line per file, with its
// length and the SHA-256 of its bytes, then the folder, all written before
// anything is removed (kRemovedRecordFileLabel and kRemovedFolderLabel
// lines of a kRemoveSeriesCommand entry).
struct RemovedRecordFile {
  std::u16string path;
  uint64_t length = 0;
  std::u16string sha256;  // lower-case hexadecimal
};

// An entry read back.
struct JournalEntry {
  int number = 0;
  std::u16string path;
  std::u16string time;
  std::u16string command;
  int undoes = 0;
  std::u16string location_path;
  FolderSettings folders;  // as the header names them
  bool checked = false;  // written with a digest after each step
  bool marked = false;   // form 3 or 4: a digest per record, and marks around each append
  bool compact = false;  // form 4: record files below record-folder lines, digests in base64
  // A step did not reach the disk whole or was changed since, or the
  // header is missing: what the entry says after that point is not known.
  bool damaged = false;
  std::vector<std::u16string> source_files;
  std::vector<std::u16string> new_folders;
  std::vector<JournaledCopy> copies;
  std::vector<JournaledRecordFile> record_files;
  // Record files the install was about to make (form 3), whether or not a
  // source file's step names them after.
  std::vector<std::u16string> made_files;
  uint64_t records_added = 0;
  uint64_t values_corrected = 0;
  std::vector<JournaledDays> days_added;  // per command that added records
  // What went in as the window's box said it: each command's summary, then
  // one line per source file (indented).
  std::vector<std::u16string> summary_lines;
  bool failed = false;    // a command ended in a failure
  std::u16string failure;  // the first failure's message, on one line
  bool finished = false;  // the last line is there
  bool unreadable = false;  // its file could not be read
  std::vector<MovedSource> moved_sources;
  // A series removal's entry: the files and the folder it removes.
  std::vector<RemovedRecordFile> removed_files;
  std::vector<std::u16string> removed_folders;
  // Told by the journal's index (journal/journal_index.h), not read whole:
  // its record files, new folders and summary lines are left out (and the
  // files it was about to make, once it is finished); these stand for them.
  bool summary_only = false;
  bool summary_changed = false;  // what changed_something() gives for the whole entry
  uint64_t changed_files = 0;    // the record files it appended to or overwrote
  std::string record_set;        // a digest of which record files those are
  bool is_undo() const { return undoes != 0; }
  bool is_removal() const { return command == kRemoveSeriesCommand; }
  // The install appended to or overwrote a record file, or made a folder:
  // text copies alone, which every Orvane install writes again, are not a
  // change to take back.
  bool changed_something() const;
};

// The numbers of the installs a finished undo has taken back.
std::set<int> TakenBack(const std::vector<JournalEntry>& entries);

// How far an entry is read. An install writes a record-file line per
// record file it changes, per source file, and those of a source file lie
// in one folder: so an entry can name at most as many as the record folders
// of its three folders hold now, times the source files that share one of
// them (both programs: two), unless files were removed since. The reader
// takes kJournalRecordFilesRead of them without a look at the folders (the
// largest install the tests make names 100,000), and past that
// kJournalRecordFilesPerFileHeld times the record files its folders hold
// now; and it reads at most kJournalEntryReadLimitBytes of an entry (8
// million records' digests, more than one and a half times the largest
// install the tests make). An entry that goes beyond is read up to the step where it does,
// and told as damaged from there: a forged entry never builds more than
// that in memory.
inline constexpr uint64_t kJournalRecordFilesRead = 200000;
inline constexpr uint64_t kJournalRecordFilesPerFileHeld = 2;
inline constexpr uint64_t kJournalEntryReadLimitBytes = uint64_t{64} << 20;

struct JournalReadLimits {
  uint64_t record_files = kJournalRecordFilesRead;
  uint64_t bytes = kJournalEntryReadLimitBytes;
};

// What a reader keeps of each record file: the digests of its append are
// needed only by undo, for the entry it takes back.
enum class JournalDetail { kWithoutDigests, kWithDigests };

// One entry; `unreadable` when its file cannot be read.
JournalEntry ReadJournalEntry(Os& os, const std::u16string& path,
                              JournalDetail detail = JournalDetail::kWithoutDigests,
                              const JournalReadLimits& limits = {});

// Every entry of the journal folder, in number order; an unreadable one is
// left out.
std::vector<JournalEntry> ReadJournal(Os& os, const std::u16string& folder,
                                      JournalDetail detail = JournalDetail::kWithoutDigests,
                                      const JournalReadLimits& limits = {});

// Parses one entry's text (with the digests; no look at the folders).
JournalEntry ParseJournalEntry(std::string_view utf8, const JournalReadLimits& limits = {});

}  // namespace velmora
