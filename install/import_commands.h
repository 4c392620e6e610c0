// The three commands behind the window's buttons, free of any UI: the
// Orvane import, the DZH import and the one-click install that runs both.
// Each takes the folder settings and the OS layer and ends in one of three
// ways, which the window (or the console installer) turns into a message
// box, a memo notice or an error box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "os/os.h"
#include "os/result.h"
#include "records/install_summary.h"
#include "records/record_file_plan.h"
#include "source/conversions.h"
#include "install/import_progress.h"

namespace velmora {

// How often, in lines, a long source file reports progress.
inline constexpr uint64_t kProgressEveryLines = 1 << 16;

class InstallJournal;

enum class CommandOutcome {
  kInstalled,      // show kInstalledText captioned kInstalledCaption
  kNoSourceFiles,  // replace the lower memo's text with the notice
  kFailed,         // show `error.message` in the standard error box
};

// Where a failed command stopped, so that the user can be told what it
// means and what to do.
enum class FailedPart {
  kSetting,      // a folder setting, before anything was installed
  kNotStarted,   // the install lock was not taken; nothing was done (error.code
                 // kErrorSharingViolation: another install held the folders)
  kSourceFile,   // the source file could not be opened
  kSourceRead,   // the source file could not be read to its end
  kTextCopy,     // the "DZH_" text copy could not be created or written
  kMarket,       // a field of the source line
  kCode,
  kDate,
  kValue,
  kRecordFile,   // a record file of the line could not be opened or created, or is broken
  kRecordWrite,  // the records of the source file could not be written at its end
  kJournal,      // the install journal could not be written; nothing more was changed
};

struct CommandResult {
  CommandOutcome outcome = CommandOutcome::kInstalled;
  // kFailed: the error, with the Windows code when the system refused (0
  // for the system's own refusal of a setting, a name or a line).
  Error error = {};
  std::u16string source_file = {};  // kFailed inside a source file: its name
  int line_number = 0;              // kFailed at a source line: its number from 1
  // kFailed only:
  FailedPart failed_part = FailedPart::kSetting;
  std::u16string line = {};  // the source line as read, when the failure is at one
  std::u16string path = {};  // the file the error's Windows code is about
  std::u16string notice = {};  // kNoSourceFiles: the lower memo's notice
  InstallSummary summary = {};  // what went in, also before a failure
  // kFailed: the source files the command (and, in the one-click install,
  // the DZH import after it) did not come to, as ShownName gives them, in
  // list order; the failing file itself is not among them.
  std::vector<std::u16string> not_installed = {};
  // kFailed in a "DZH_" text copy of a numbered file: that file is no
  // longer in SourceDir, so no install writes the copy again.
  bool copy_source_gone = false;
};

// How many of `not_installed` a failure's explanation names.
inline constexpr size_t kNamedNotInstalledFiles = 5;

// How a command is recorded and what it does with a day already present.
// Without a journal nothing is recorded (tests that look only at the files).
// The overloads that take these options do not take the install lock: their
// caller (RunJournaledInstall) holds it around the journal and the command.
struct CommandOptions {
  ImportProgress* progress = nullptr;
  InstallJournal* journal = nullptr;
  DayConflict conflict = DayConflict::kKeepFirst;
  // Source files the command leaves out, by their listed names (letter case
  // as the file system compares names): not read, not journaled, no text
  // copy written. The window's look before an install fills it.
  std::vector<std::u16string> left_out = {};
};

// None of the commands takes the install lock: an install runs them
// through install/install_run.h, which takes it, waiting while another
// install holds it, and holds it around the journal and the commands.

// Installs the source files whose names begin with a digit into Orvane's
// signal folders and writes their "DZH_" text copies into SourceDir.
CommandResult RunOrvaneImport(const FolderSettings& folders,
                              const ConversionSettings& conversions, Os& os,
                              const CommandOptions& options = {});

// Installs the source files whose names do not begin with a digit into
// DZH's self-data folders.
CommandResult RunDzhImport(const FolderSettings& folders,
                           const ConversionSettings& conversions, Os& os,
                           const CommandOptions& options = {});

// The Orvane import, then, unless it failed, the DZH import. `on_outcome` is
// called with each command's result as soon as that command ends, so the
// window shows the first outcome before the second command runs.
void RunOneClickInstall(const FolderSettings& folders,
                        const ConversionSettings& conversions, Os& os,
                        const std::function<void(const CommandResult&)>& on_outcome,
                        const CommandOptions& options = {});

}  // namespace velmora
