#include "check/install_look.h"

#include <algorithm>
#include <utility>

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

FailingLines LookForFailingLines(const FolderSettings& folders,
                                 const ConversionSettings& conversions, Os& os,
                                 InstallCommand command,
                                 const std::vector<std::u16string>& left_out,
                                 ImportProgress* progress) {
  CheckScope scope;
  scope.orvane = InstallsNumbered(command);
  scope.dzh = InstallsOthers(command);
  scope.left_out = left_out;
  scope.warnings = false;
  FailingLines found;
  CheckSourceFiles(
      folders, conversions, os,
      [&](const CheckProblem& problem) {
        if (problem.level != CheckLevel::kProblem || problem.source_file.empty()) return;
        ++found.count;
        if (found.first.size() < kNamedFailingLines) found.first.push_back(problem);
      },
      progress, scope);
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
