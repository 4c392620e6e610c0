// Taking back an install, and the list of installs, from the install
// journal.
//
// Undo takes back the most recent install not yet taken back. For each
// record file it touched: a file that still has the length the install
// left, with the appended bytes hashing as journaled and the overwritten
// values still the install's, is put back (cut to its old length, its old
// values written back; a file the install created is removed); a file that
// already has its old length needs nothing; a file changed since makes the
// whole undo refuse, changing nothing. Text copies the install wrote are
// removed (the next Orvane install writes them again from the numbered
// source files), and folders the install created are removed when they end
// up empty. The undo is journaled itself, before it changes anything, so a
// killed undo is completed by running it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "import/import_progress.h"
#include "import/install_journal.h"
#include "os/os.h"

namespace velmora {

enum class UndoStatus {
  kUndone,         // taken back (or, dry run: would be)
  kNothingToUndo,  // every install is taken back, or there is none
  kRefused,        // a file was changed since: nothing was changed
  kFailed,         // could not finish; running it again completes it
};

struct UndoResult {
  UndoStatus status = UndoStatus::kNothingToUndo;
  int entry_number = 0;   // the install concerned
  std::u16string message;  // several lines: what was (would be) done, or why not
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

UndoPreview PreviewUndo(Os& os, const std::u16string& location_path);

// Takes back the most recent install not yet taken back; with `dry_run`
// only says what it would do.
// Takes the install lock first, waiting for an install that runs (telling
// `progress`).
UndoResult RunUndo(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                   bool dry_run, ImportProgress* progress = nullptr);

// The installs, newest first, one line each: number, time, command, records
// added, source files, taken back or not, failed or not finished.
std::vector<std::u16string> HistoryLines(Os& os, const std::u16string& location_path);

}  // namespace velmora
