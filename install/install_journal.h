// The install journal: one entry per install (and per undo) in the folder
// "安装记录" beside the location file, plain UTF-8 text a person can read,
// each line a label and its fields between tabs.
//
// An entry is written in steps, each one write and one flush to disk: the
// header (when, which command, the version, the three folders), with the
// first command's list; for each command its source files, the text copies
// it will write and the folders it will create, before it changes anything;
// for each source file what it is about to do to each record file (path,
// length before and after, the digests of the bytes it appends, values it
// overwrites), before the first of them is appended; then each command's
// outcome and counts, and a last line (these two written but not flushed:
// undo does not need them). An install that fails midway, is killed or
// loses power therefore leaves an entry that tells everything it may have
// changed, so that undo can take it back.
//
// Each step ends with a line holding the digest of the step's bytes, so a
// reader tells a step that did not reach the disk whole, or was damaged
// since, from one that did; and every field is written with its control
// characters and "%" as %XX, so that no name can add a line. Entries
// written before this form (no "格式" line) are read as they stand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/location_file.h"
#include "os/os.h"
#include "records/day_record_text.h"
#include "records/install_summary.h"
#include "records/record_file_plan.h"

namespace velmora {

inline constexpr char16_t kJournalFolderName[] = u"安装记录";

// The journal folder beside the location file at `location_path`, with its
// trailing separator.
std::u16string JournalFolderFor(const std::u16string& location_path);

struct JournalHeader {
  std::u16string command;  // "orvane", "dzh", "all", "correct orvane", "undo" ...
  std::u16string location_path;
  FolderSettings folders;
  int undoes = 0;  // an undo: the number of the entry it takes back
};

class InstallJournal {
 public:
  // Creates the next entry in `folder` (made when missing) and writes its
  // header. An error when it cannot be written: then nothing may be
  // installed.
  static Result<std::unique_ptr<InstallJournal>> Start(Os& os, const std::u16string& folder,
                                                       const JournalHeader& header);
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  int number() const { return number_; }
  const std::u16string& path() const { return path_; }

  // A command begins: its label ("Orvane", "大智慧"), its source files, the
  // text copies it will write and the folders it will create.
  Error BeginCommand(std::u16string_view label, RecordKeyKind keys,
                     const std::vector<std::u16string>& source_files,
                     const std::vector<std::u16string>& text_copies,
                     const std::vector<std::u16string>& new_folders);

  // One source file, before its record files are changed: the plans that
  // change something, and the text copy (`copy_path` empty: none): put in
  // place with `copy_length` bytes, or, `copy_placed` false, not written,
  // the copy that was there left as it was.
  Error RecordSourceFile(const std::u16string& name, const std::vector<RecordFilePlan>& plans,
                         const std::u16string& copy_path, bool copy_placed,
                         uint64_t copy_length);

  // Around the appends of the source file just recorded: right before the
  // first byte goes to the record file of `plans[plan_index]` (written, not
  // waited for on the disk), and after the last byte of the last (flushed).
  Error BeginsAppend(size_t plan_index);
  Error EndsAppends();

  // A record file about to be made, before it exists (written, not waited
  // for on the disk: the file holds none of the install's bytes until the
  // source file's step, which is).
  Error WillMake(const std::u16string& path);

  // A command ended: failed or not (with the message), and its counts.
  void EndCommand(std::u16string_view label, bool failed, const std::u16string& message,
                  const InstallSummary& summary);

  // Free lines of an undo entry, one per item: a label and its fields.
  Error Note(const std::vector<std::vector<std::u16string>>& lines);

  // The last line: the entry is complete.
  Error Finish();

 private:
  InstallJournal(std::unique_ptr<WritableFile> file, std::u16string path, int number);
  // Writes `text`, and with `flush` makes it reach the disk; an error names
  // the journal and says that the install stopped.
  Error Write(const std::u16string& text, bool flush = true);
  Error WriteBytes(std::string utf8, bool flush);
  // What a step's write came to: an error names the journal and says that
  // the install stopped (or, before the first flush, did not start).
  Error Ended(Error failed, bool flushed);

  std::unique_ptr<WritableFile> file_;
  std::u16string path_;
  int number_;
  RecordKeyKind keys_ = RecordKeyKind::kOrvaneDate;
  bool flushed_ = false;  // something has reached the disk (then changes may follow)
  size_t listed_different_ = 0;
  // The last source file's plans: each one's line among its step's record
  // file lines, from 1 (0: not listed).
  std::vector<size_t> line_of_plan_;
};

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
// went.
// Its line's label, written with InstallJournal::Note.
inline constexpr char16_t kMovedSourceLabel[] = u"移走";
struct MovedSource {
  int install = 0;
  std::u16string from;
  std::u16string to;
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
  bool marked = false;   // form 3: a digest per record, and marks around each append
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
  bool is_undo() const { return undoes != 0; }
  // The install appended to or overwrote a record file, or made a folder:
  // text copies alone, which every Orvane install writes again, are not a
  // change to take back.
  bool changed_something() const;
};

// The local time now as an entry's time field gives it,
// "2026-12-23 20:14:30" ("?" when the system cannot tell it).
std::u16string LocalTimeText();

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
