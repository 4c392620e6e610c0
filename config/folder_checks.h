// The folder settings checked before anything is written: the Orvane and
// DZH folders are the programs' own install folders and the source folder
// holds the user's files, so each has to exist; Velmora creates only what
// lies beneath the two install folders. A setting that names no folder is
// most likely a typo, and an install into it would build a tree the
// charting programs never read.
#pragma once

#include <string>

#include "config/location_file.h"
#include "os/os.h"

namespace velmora {

// What keeps `setting` from being used: it is empty, its line is missing
// from the location file, the file itself is missing, or the folder does
// not exist; none (not failed()) when it can be used. Each is the system's
// own refusal, with code 0.
Error FolderSettingProblem(const FolderSettings& folders, FolderSetting setting, Os& os);

// For the check: an existing install folder without its program's own
// subfolder (t0002 below Orvane's, userdata below DZH's), likely the wrong
// folder, though an install still goes there. Empty when there is none.
std::u16string FolderSettingWarning(const FolderSettings& folders, FolderSetting setting, Os& os);

}  // namespace velmora
