// The check's report as one text: what `velmora-install check` prints on
// stdout (the folder findings, each problem and warning with its Chinese
// explanation, the summary line), so that the window's check view and the
// console say exactly the same.
#pragma once

#include <string>

#include "config/location_file.h"
#include "install/import_progress.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora {

// The whole report, lines ended by "\n". Creates and writes nothing.
std::u16string CheckReportText(const FolderSettings& folders,
                               const ConversionSettings& conversions, Os& os,
                               ImportProgress* progress = nullptr);

}  // namespace velmora
