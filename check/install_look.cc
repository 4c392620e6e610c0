#include "check/install_look.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "check/check_texts.h"
#include "install/install_lock.h"
#include "records/day_record_files.h"

#include "source/source_files.h"

namespace velmora {
namespace {

bool InstallsNumbered(InstallCommand command) { return command != InstallCommand::kDzh; }
bool InstallsOthers(InstallCommand command) { return command != InstallCommand::kOrvane; }

bool GoesInAgainstItsName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kOddNumber:
    case FindingKind::kStockCodeName:
    case FindingKind::kDoubledExtension:
    case FindingKind::kStaleCopy:
      return true;
    case FindingKind::kProgramFolderMissing:
    case FindingKind::kNotRead:
      break;
  }
  return false;
}

}  // namespace

std::vector<FolderFinding> UnexpectedInstalls(InstallCommand command,
                                              const std::vector<FolderFinding>& findings) {
  std::vector<FolderFinding> unexpected;
  for (const FolderFinding& finding : findings) {
    if (!GoesInAgainstItsName(finding.kind)) continue;
    const bool numbered = !LeadingDigits(finding.file).empty();
    if (numbered ? InstallsNumbered(command) : InstallsOthers(command)) {
      unexpected.push_back(finding);
    }
  }
  return unexpected;
}

std::vector<std::u16string> FilesToLeaveOut(const std::vector<FolderFinding>& unexpected) {
  std::vector<std::u16string> names;
  const auto add = [&](std::u16string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  for (const FolderFinding& finding : unexpected) {
    add(finding.file);
    if (!LeadingDigits(finding.file).empty()) add(u"DZH_" + finding.file);
  }
  return names;
}

namespace {

// A problem, or a record file to look at, in the order the check met them.
struct Met {
  CheckProblem problem;
  std::u16string record_file;  // to look at; empty for a problem
};

// Looks at the record files of `met` as the check does, on a few threads
// side by side: each look opens and closes one file, and thousands of them
// would otherwise take longer than reading the source files. The OS layer
// keeps no state, so its calls may run on several threads at once.
void LookAtRecordFiles(Os& os, std::vector<Met>& met) {
  std::vector<Met*> files;
  for (Met& each : met) {
    if (!each.record_file.empty()) files.push_back(&each);
  }
  const auto look_at = [&os](Met& each) {
    const Result<RecordFileLook> look =
        InspectRecordFile(os, each.record_file, MissingRecordFile::kLeave);
    if (!look.ok()) {
      each.problem.message = look.error.message;
    } else if (look.value.broken()) {
      each.problem.message = CheckBrokenRecordFileMessage(each.record_file, look.value.length);
    }
  };
  constexpr size_t kFilesPerThread = 256;
  const size_t threads =
      std::min<size_t>(kLookThreads, (files.size() + kFilesPerThread - 1) / kFilesPerThread);
  if (threads <= 1) {
    for (Met* each : files) look_at(*each);
    return;
  }
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (size_t i = t; i < files.size(); i += threads) look_at(*files[i]);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

FailingLines LookForFailingLines(const FolderSettings& folders,
                                 const ConversionSettings& conversions, Os& os,
                                 InstallCommand command,
                                 const std::vector<std::u16string>& left_out,
                                 ImportProgress* progress) {
  // Under the install lock, so that the record files an install running
  // meanwhile holds are not taken for files another program holds: the look
  // waits for it as an install would. Without the lock the look is left to
  // the install, which waits for it again and says why it cannot.
  const Result<InstallLock> lock = TakeInstallLock(folders, os, progress);
  if (!lock.ok()) return FailingLines{};
  std::vector<Met> met;
  CheckScope scope;
  scope.orvane = InstallsNumbered(command);
  scope.dzh = InstallsOthers(command);
  scope.left_out = left_out;
  scope.warnings = false;
  scope.record_file_seen = [&](const std::u16string& path, const std::u16string& source_file,
                               int line_number) {
    Met file;
    file.problem.source_file = source_file;
    file.problem.line_number = line_number;
    file.record_file = path;
    met.push_back(std::move(file));
  };
  CheckSourceFiles(
      folders, conversions, os,
      [&](const CheckProblem& problem) {
        if (problem.level != CheckLevel::kProblem || problem.source_file.empty()) return;
        met.push_back(Met{problem, {}});
      },
      progress, scope);
  LookAtRecordFiles(os, met);
  FailingLines found;
  for (const Met& each : met) {
    if (each.problem.message.empty()) continue;  // a record file with nothing wrong
    ++found.count;
    if (found.first.size() < kNamedFailingLines) found.first.push_back(each.problem);
  }
  return found;
}

bool OffersCorrection(const CommandResult& result) {
  return result.outcome == CommandOutcome::kInstalled && result.summary.total.days_different > 0;
}

std::optional<InstallCommand> CorrectionCommand(InstallCommand installed, bool orvane_wanted,
                                                bool dzh_wanted) {
  switch (installed) {
    case InstallCommand::kOrvane:
      if (orvane_wanted) return InstallCommand::kOrvane;
      break;
    case InstallCommand::kDzh:
      if (dzh_wanted) return InstallCommand::kDzh;
      break;
    case InstallCommand::kAll:
      if (orvane_wanted) return InstallCommand::kAll;
      if (dzh_wanted) return InstallCommand::kDzh;
      break;
  }
  return std::nullopt;
}

InstallRequest CorrectionRequest(const InstallRequest& install, InstallCommand command) {
  InstallRequest request = install;
  request.command = command;
  request.conflict = DayConflict::kOverwriteDifferent;
  request.progress = nullptr;
  return request;
}

}  // namespace velmora
