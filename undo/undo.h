// Taking back an install, and the list of installs, from the install
// journal.
//
// Undo takes back one install: by default the most recent one that changed
// something and is not taken back yet, or the one its number names. For
// each record file the install touched: a file that still has the length
// the install left, with the appended bytes matching their journaled
// digests and the overwritten values still the install's, is put back (cut
// to its old length, its old values written back; a file the install
// created is removed); a file that already has its old length needs
// nothing; a file the install was stopped in the middle of appending to
// (a crash, a full disk) is cut back once what it holds past its old length
// is shown to be the start of the install's append. Text copies the install
// wrote are removed (the next Orvane install writes them again from the
// numbered source files), unless a later install wrote them again, and
// folders the install created are removed when they end up empty.
//
// Undo refuses, changing nothing, when the entry's folders are not the
// location file's, when a path in the entry lies outside the record
// folders of those (or is no record file or text copy), when a later
// install not taken back changed one of the same record files, or when a
// file was changed since. Each file is looked at again, held as the
// install's append holds it, right before it is cut: one that another
// program changed meanwhile is left as it is and named, and the undo says
// what it did and did not take back. The undo is journaled itself, before
// it changes anything, so a killed undo is completed by running it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "journal/journal_reader.h"
#include "os/os.h"
#include "os/result.h"
#include "undo/import_progress.h"

namespace velmora {

enum class UndoStatus {
  kUndone,         // taken back (or, dry run: would be)
  kNothingToUndo,  // every install is taken back, or there is none
  kRefused,        // nothing was changed: the message says why
  kFailed,         // could not finish; running it again completes it
};

// Where a failed undo stopped.
enum class UndoFailedPart {
  kNotStarted,  // the install lock was not taken; nothing was changed (error.code
                // kErrorSharingViolation: an install held the folders)
  kJournal,     // the undo could not be journaled; nothing was changed
  kFile,        // a file could not be put back; the others were
  kJournalEnd,  // every file was put back, but the journal could not say so
};

struct UndoResult {
  UndoStatus status = UndoStatus::kNothingToUndo;
  int entry_number = 0;   // the install concerned
  std::u16string message;  // several lines: what was (would be) done, or why not
  // kFailed only: where it stopped and the error that stopped it (of the
  // first file, when several could not be put back), with its Windows code,
  // 0 when it is no error of the system's (another program changed the file
  // meanwhile); `path` the file it is about.
  UndoFailedPart failed_part = UndoFailedPart::kNotStarted;
  Error error = {};
  std::u16string path = {};
};

// What undo would take back, for asking first.
struct UndoPreview {
  bool found = false;
  JournalEntry entry;
  uint64_t record_files = 0;  // files that got records or corrected values
  uint64_t records = 0;       // records to take back
  uint64_t values = 0;        // corrected values to put back
  std::u16string question;    // "撤销第 3 次安装？…"
};

// Which install to take back: 0 for the most recent one that changed
// something and is not taken back yet.
UndoPreview PreviewUndo(Os& os, const std::u16string& location_path, int number = 0);

// Takes back the install `number` (0: the most recent, as above); with
// `dry_run` only says what it would do. It changes record files as an
// install does, so it must never run beside one: the caller holds the
// install lock (RunLockedUndo in install/install_run.h takes it).
UndoResult RunUndo(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                   bool dry_run, int number = 0);

// The installs, newest first, one line each (HistoryItemLine in
// journal/install_history.h): number, time, the button or command, records
// added and record files, the days, source files, and taken back, failed,
// changed nothing, damaged or not finished.
std::vector<std::u16string> HistoryLines(Os& os, const std::u16string& location_path);

}  // namespace velmora
