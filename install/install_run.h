// The one entry that takes the install lock: an install as the window's
// buttons and velmora-install run it (the lock taken, the journal begun
// before anything changes, the command, or both for one click, run, and the
// journal completed), its dry run, and undo. The commands and RunUndo below
// it never lock; two installs, or an install and an undo, that share a
// folder run one after the other.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "install/import_commands.h"
#include "install/install_lock.h"
#include "install/remove_series.h"
#include "os/os.h"
#include "source/conversions.h"
#include "undo/undo.h"

namespace velmora {

enum class InstallCommand { kOrvane, kDzh, kAll };

struct InstallRequest {
  InstallCommand command = InstallCommand::kAll;
  // `correct`: a day the record file holds with another value gets the
  // source's value, overwritten in place (the one exception to "first value
  // wins", only when asked for).
  DayConflict conflict = DayConflict::kKeepFirst;
  FolderSettings folders;
  ConversionSettings conversions;
  std::u16string location_path;  // the journal lies beside it
  ImportProgress* progress = nullptr;
  // How long it waits while another install holds the lock.
  std::chrono::milliseconds wait_limit = kInstallWaitLimit;
  // Source files left out (CommandOptions::left_out).
  std::vector<std::u16string> left_out = {};
};

// The word the journal and the console installer give the request:
// "orvane", "dzh", "all", "correct orvane" ...
std::u16string CommandWord(const InstallRequest& request);

// Runs the request; `on_outcome` gets each command's result as it ends. If
// the journal cannot be begun, the one outcome is that failure and nothing
// is installed.
void RunJournaledInstall(const InstallRequest& request, Os& os,
                         const std::function<void(const CommandResult&)>& on_outcome);

// The dry run of `request`: the same commands on a PreviewOs (under the
// install lock, without a journal), so the outcomes and summaries are what
// the install would give, and nothing on disk changes.
void PreviewInstall(const InstallRequest& request, Os& os,
                    const std::function<void(const CommandResult&)>& on_outcome);

struct UndoRequest {
  std::u16string location_path;  // the journal lies beside it
  FolderSettings folders;
  bool dry_run = false;
  int number = 0;  // the install to take back; 0: the most recent (RunUndo)
  ImportProgress* progress = nullptr;
  // How long it waits while an install holds the lock.
  std::chrono::milliseconds wait_limit = kInstallWaitLimit;
};

// RunUndo under the install lock: it waits for an install that runs
// (telling `progress`), and when the lock cannot be had it fails with the
// lock's message, having changed nothing.
UndoResult RunLockedUndo(const UndoRequest& request, Os& os);

struct RemoveSeriesRequest {
  std::u16string location_path;  // the journal lies beside it
  FolderSettings folders;
  std::u16string folder;  // a record folder's name or path (LookAtSeries)
  bool dry_run = false;
  ImportProgress* progress = nullptr;
  // How long it waits while an install holds the lock.
  std::chrono::milliseconds wait_limit = kInstallWaitLimit;
};

// RemoveSeries under the install lock, as RunLockedUndo runs undo.
RemoveSeriesResult RunLockedRemoveSeries(const RemoveSeriesRequest& request, Os& os);

// The window's undo in two steps, each under the install lock as above:
// the plan and its question (PlanUndo; `request.dry_run` is not read),
// then, once the user has said yes, the plan carried out (CarryOutUndo),
// or its dry run. A lock that cannot be had is the failure of either.
UndoPlan PlanLockedUndo(const UndoRequest& request, Os& os);
UndoResult CarryOutLockedUndo(const UndoRequest& request, const UndoPlan& plan, Os& os);

}  // namespace velmora
