// The check's report as one text: what `velmora-install check` prints on
// stdout (the waiting source files, the folder findings, each problem with
// its Chinese explanation and each warning, the summary line), so that the
// window's check view and the console say exactly the same.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "check/source_check.h"
#include "config/location_file.h"
#include "os/os.h"
#include "source/conversions.h"
#include "install/import_progress.h"

namespace velmora {

// The waiting source files of `source_dir` as the console tells them before
// each command: how many, or (`by_name`) a heading and each name. Nothing
// when there are none or the setting is empty.
std::vector<std::u16string> WaitingFilesLines(Os& os, const std::u16string& source_dir,
                                              bool by_name);

struct CheckReportCounts {
  CheckSummary summary;
  size_t findings = 0;  // folder findings (check/folder_findings.h)
};

// Makes the report line by line, each line given to `line` (without its
// line end) as soon as it is known, so that a long check is seen as it
// goes. `list_names` lists the waiting files by name (--verbose). Creates
// and writes nothing.
CheckReportCounts WriteCheckReport(const FolderSettings& folders,
                                   const ConversionSettings& conversions, Os& os,
                                   const std::function<void(const std::u16string&)>& line,
                                   ImportProgress* progress = nullptr, bool list_names = false);

// The whole report, lines ended by "\n". Creates and writes nothing.
std::u16string CheckReportText(const FolderSettings& folders,
                               const ConversionSettings& conversions, Os& os,
                               ImportProgress* progress = nullptr);

}  // namespace velmora
