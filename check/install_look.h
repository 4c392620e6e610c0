// What the window asks before one button's install writes anything, and
// after it ends, worked out from plain values: the files that would go in,
// but not as their names suggest (left out unless the user wants them);
// the lines that would stop the install, found by the check's own reading
// of the files the button installs; and, after an install that kept values
// other than its source files', the `correct` that would put them right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/folder_findings.h"
#include "check/source_check.h"
#include "config/location_file.h"
#include "install/import_commands.h"
#include "install/import_progress.h"
#include "install/install_run.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora {

// The findings about the files `command` installs that would be installed,
// but not as their names suggest: a stock's code as the name, an odd user
// folder number, a doubled extension, a "DZH_" copy whose numbered file is
// gone. In the findings' order. A file the install does not read at all,
// and a folder setting, are not among them.
std::vector<FolderFinding> UnexpectedInstalls(InstallCommand command,
                                              const std::vector<FolderFinding>& findings);

// The names an install leaves out when the user does not want the files of
// `unexpected`: each of them once, and with a numbered one its "DZH_" copy,
// which an earlier install may have left and the DZH import would still
// take.
std::vector<std::u16string> FilesToLeaveOut(const std::vector<FolderFinding>& unexpected);

// How many threads look at the record files side by side.
inline constexpr size_t kLookThreads = 4;

// How many of the lines that would stop an install the question names.
inline constexpr size_t kNamedFailingLines = 5;

struct FailingLines {
  std::vector<CheckProblem> first;  // the first kNamedFailingLines, in file and line order
  uint64_t count = 0;               // every one
};

// The check's reading (check/source_check.h) of the files `command`
// installs, those of `left_out` not read: each problem that would stop the
// install at a source file or one of its lines. A folder setting the install
// refuses is not among them: the install itself refuses it before it writes
// anything. Warnings are not looked for. Reads under the install lock,
// waiting while an install holds it (telling `progress`); finds nothing when
// the lock cannot be had, which the install then tells. Creates and writes
// nothing.
FailingLines LookForFailingLines(const FolderSettings& folders,
                                 const ConversionSettings& conversions, Os& os,
                                 InstallCommand command,
                                 const std::vector<std::u16string>& left_out,
                                 ImportProgress* progress = nullptr);

// Whether a command's outcome offers to correct: it installed, and skipped
// days that the record files hold with another value than its source
// files give.
bool OffersCorrection(const CommandResult& result);

// The `correct` run after an install of `installed` whose Orvane outcome
// (`orvane_wanted`) or DZH outcome (`dzh_wanted`) the user wanted corrected:
// after the Orvane import the whole command again, since its values reach
// DZH through the text copies; after only the DZH import, that import.
// None when neither was wanted.
std::optional<InstallCommand> CorrectionCommand(InstallCommand installed, bool orvane_wanted,
                                                bool dzh_wanted);

// The request of that `correct`: `install`'s folders, settings and
// left-out files, with `command` and days held with another value
// overwritten.
InstallRequest CorrectionRequest(const InstallRequest& install, InstallCommand command);

}  // namespace velmora
