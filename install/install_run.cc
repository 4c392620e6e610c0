#include "install/install_run.h"

#include <memory>

#include "install/install_lock.h"
#include "journal/journal_writer.h"
#include "os/preview_os.h"

namespace velmora {

std::u16string CommandWord(const InstallRequest& request) {
  // The prefix depends on the conflict rule alone: kOverwriteDifferent with kDzh gives "correct
  // dzh", kKeepFirst with kDzh gives "dzh".
  std::u16string word = request.conflict == DayConflict::kOverwriteDifferent ? u"correct " : u"";
  switch (request.command) {
    case InstallCommand::kOrvane: return word + u"orvane";
    case InstallCommand::kDzh: return word + u"dzh";
    case InstallCommand::kAll: return word + u"all";
  }
  return word;
}

namespace {

void RunCommands(const InstallRequest& request, Os& os, InstallJournal* journal,
                 const std::function<void(const CommandResult&)>& on_outcome) {
  const CommandOptions options{request.progress, journal, request.conflict, request.left_out};
  switch (request.command) {
    case InstallCommand::kOrvane:
      on_outcome(RunOrvaneImport(request.folders, request.conversions, os, options));
      break;
    case InstallCommand::kDzh:
      on_outcome(RunDzhImport(request.folders, request.conversions, os, options));
      break;
    case InstallCommand::kAll:
      RunOneClickInstall(request.folders, request.conversions, os, on_outcome, options);
      break;
  }
}

// A refusal before anything was changed: the install lock or the journal.
CommandResult NotStarted(const Error& error, FailedPart part) {
  CommandResult result;
  result.outcome = CommandOutcome::kFailed;
  result.error = error;
  result.failed_part = part;
  return result;
}

}  // namespace

void PreviewInstall(const InstallRequest& request, Os& os,
                    const std::function<void(const CommandResult&)>& on_outcome) {
  // The journal folder is not made for a dry run: where it is missing, no
  // install has been journaled beside this location file.
  const Result<InstallLock> lock =
      TakeInstallLock(request.folders, os, request.progress, request.wait_limit,
                      JournalFolderFor(request.location_path));
  if (!lock.ok()) return on_outcome(NotStarted(lock.error, FailedPart::kNotStarted));
  PreviewOs preview(os);
  RunCommands(request, preview, nullptr, on_outcome);
}

void RunJournaledInstall(const InstallRequest& request, Os& os,
                         const std::function<void(const CommandResult&)>& on_outcome) {
  // Taken before the journal is begun, so that two installs never number
  // their entries alike. The journal folder is made first, so that the
  // lock every user's installs share is there to take; a folder that
  // cannot be made is told by the journal. An install that does not start
  // takes back the empty folder it made.
  const std::u16string journal_folder = JournalFolderFor(request.location_path);
  const bool journal_folder_was_there = os.FolderExists(journal_folder);
  os.CreateFolders(journal_folder);
  const Result<InstallLock> lock = TakeInstallLock(request.folders, os, request.progress,
                                                   request.wait_limit, journal_folder);
  if (!lock.ok()) {
    if (!journal_folder_was_there) os.RemoveEmptyFolder(journal_folder);
    return on_outcome(NotStarted(lock.error, FailedPart::kNotStarted));
  }
  JournalHeader header;
  header.command = CommandWord(request);
  header.location_path = request.location_path;
  header.folders = request.folders;
  Result<std::unique_ptr<InstallJournal>> journal =
      InstallJournal::Start(os, journal_folder, header);
  if (!journal.ok()) return on_outcome(NotStarted(journal.error, FailedPart::kJournal));
  RunCommands(request, os, journal.value.get(), on_outcome);
  // A last line that cannot be written leaves an entry undo still reads.
  journal.value->Finish();
}

namespace {

// `undo` run under the install lock, or the lock's failure.
template <typename Undo>
auto UnderTheLock(const UndoRequest& request, Os& os, Undo undo, UndoResult& refused)
    -> decltype(undo()) {
  const Result<InstallLock> lock =
      TakeInstallLock(request.folders, os, request.progress, request.wait_limit,
                      JournalFolderFor(request.location_path));
  if (!lock.ok()) {
    refused.status = UndoStatus::kFailed;
    refused.failed_part = UndoFailedPart::kNotStarted;
    refused.error = lock.error;
    refused.message = lock.error.message;
    return {};
  }
  return undo();
}

}  // namespace

UndoResult RunLockedUndo(const UndoRequest& request, Os& os) {
  UndoResult refused;
  UndoResult done = UnderTheLock(request, os, [&] {
    return RunUndo(os, request.location_path, request.folders, request.dry_run, request.number);
  }, refused);
  return refused.status == UndoStatus::kFailed ? refused : done;
}

UndoPlan PlanLockedUndo(const UndoRequest& request, Os& os) {
  UndoResult refused;
  UndoPlan plan = UnderTheLock(request, os, [&] {
    return PlanUndo(os, request.location_path, request.folders, request.number);
  }, refused);
  if (refused.status == UndoStatus::kFailed) plan.said = refused;
  return plan;
}

UndoResult CarryOutLockedUndo(const UndoRequest& request, const UndoPlan& plan, Os& os) {
  UndoResult refused;
  UndoResult done = UnderTheLock(request, os, [&] {
    return CarryOutUndo(os, request.location_path, request.folders, plan, request.dry_run);
  }, refused);
  return refused.status == UndoStatus::kFailed ? refused : done;
}

RemoveSeriesResult RunLockedRemoveSeries(const RemoveSeriesRequest& request, Os& os) {
  const Result<InstallLock> lock =
      TakeInstallLock(request.folders, os, request.progress, request.wait_limit,
                      JournalFolderFor(request.location_path));
  if (!lock.ok()) {
    RemoveSeriesResult refused;
    refused.status = RemoveSeriesStatus::kFailed;
    refused.message = lock.error.message;
    return refused;
  }
  return RemoveSeries(os, request.location_path, request.folders, request.folder, request.dry_run);
}

}  // namespace velmora
