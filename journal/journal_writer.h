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
#include "journal/journal_format.h"
#include "os/os.h"
#include "records/day_record_text.h"
#include "records/install_summary.h"
#include "records/record_file_plan.h"

namespace velmora {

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

  // The last line: the entry is complete. The journal's index is brought in
  // step with it (a failure there fails nothing: the index is a cache).
  Error Finish();

 private:
  InstallJournal(Os& os, std::unique_ptr<WritableFile> file, std::u16string folder,
                 std::u16string path, int number);
  // Writes `text`, and with `flush` makes it reach the disk; an error names
  // the journal and says that the install stopped.
  Error Write(const std::u16string& text, bool flush = true);
  Error WriteBytes(std::string utf8, bool flush);
  // What a step's write came to: an error names the journal and says that
  // the install stopped (or, before the first flush, did not start).
  Error Ended(const Error& failed, bool flushed);

  Os& os_;
  std::unique_ptr<WritableFile> file_;
  std::u16string folder_;
  std::u16string path_;
  FolderSettings folders_;  // as the header names them: record paths are written below them
  // The record folder the last record-file line of the step lies in (none
  // named yet: an empty name).
  journal_format::RecordFilePlace last_folder_;
  int number_;
  RecordKeyKind keys_ = RecordKeyKind::kOrvaneDate;
  bool flushed_ = false;  // something has reached the disk (then changes may follow)
  size_t listed_different_ = 0;
  // The last source file's plans: each one's line among its step's record
  // file lines, from 1 (0: not listed).
  std::vector<size_t> line_of_plan_;
};

// The local time now as an entry's time field gives it,
// "2026-12-23 20:14:30" ("?" when the system cannot tell it).
std::u16string LocalTimeText();

}  // namespace velmora
