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
#include <memory>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "journal/journal_reader.h"
#include "os/os.h"
#include "os/result.h"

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
  // kFailed: where it stopped and the error that stopped it (of the first
  // file, when several could not be put back), with its Windows code, 0
  // when it is no error of the system's (another program changed the file
  // meanwhile); `path` the file it is about. kRefused because a record file
  // could not be opened or read (held by a charting program, no right to
  // it): kFile, the system's refusal of the first such file, and its path.
  UndoFailedPart failed_part = UndoFailedPart::kNotStarted;
  Error error = {};
  std::u16string path = {};
  // The install concerned as its entry's header tells it (its record files
  // left out): whose source files may still wait in the data folder.
  JournalEntry entry = {};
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

struct PlannedUndo;  // what carrying the undo out needs (undo.cc)

// One look at the undo of an install, from one reading of the journal: the
// install chosen and the checks the journal alone answers (the folders of
// its entry, paths outside the record folders, later installs in the way),
// then either the question or why there is nothing to ask. The question
// needs only the entry's counts; each file is looked at when the undo is
// carried out, except for an install that failed, did not end or whose
// entry is damaged, where only the files tell what there is to take back.
struct UndoPlan {
  bool found = false;   // an install to take back, and `preview` asks about it
  UndoResult said;      // !found: the outcome the undo gives (nothing to undo, refused)
  UndoPreview preview;  // found: the question and its counts
  std::shared_ptr<PlannedUndo> planned;
};

// The plan for taking back the install `number` (0: the most recent one that
// changed something and is not taken back yet) of the journal beside
// `location_path`, whose entry must name `folders`. Changes nothing; the
// caller holds the install lock, so that no entry is being written.
UndoPlan PlanUndo(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                  int number = 0);

// Carries out `plan` (with `dry_run` only says what it would do), under the
// install lock the caller holds. Where the journal has changed since the
// plan was made, the plan is made again for the same install from a second
// reading. Then each file is looked at, once, and any that changed since
// the install refuses the whole undo (nothing is changed); the undo is
// journaled before it changes anything, and each file is looked at again
// right before it is cut. Files are held from their look to their cut as
// far as the system lets this process hold files at once.
UndoResult CarryOutUndo(Os& os, const std::u16string& location_path,
                        const FolderSettings& folders, const UndoPlan& plan, bool dry_run);

// The question alone, as PlanUndo gives it for the entry's own folders.
UndoPreview PreviewUndo(Os& os, const std::u16string& location_path, int number = 0);

// PlanUndo, then CarryOutUndo: the install `number` (0: the most recent, as
// above) taken back; with `dry_run` only says what it would do. It changes
// record files as an install does, so it must never run beside one: the
// caller holds the install lock (RunLockedUndo in install/install_run.h
// takes it).
UndoResult RunUndo(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                   bool dry_run, int number = 0);

// The installs, newest first, one line each (HistoryItemLine in
// history/install_history.h): number, time, the button or command, records
// added and record files, the days, source files, and taken back, failed,
// changed nothing, damaged or not finished.
std::vector<std::u16string> HistoryLines(Os& os, const std::u16string& location_path);

}  // namespace velmora
