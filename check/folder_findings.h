// What can be known of an install before a single line is read: the folder
// settings, and every file in the source folder. The window looks at these
// before each install, and the check and the console installer list them,
// so that no file goes somewhere other than where the trader thinks, or is
// left out, without a word.
#pragma once

#include <string>
#include <vector>

#include "config/location_file.h"
#include "os/os.h"

namespace velmora {

enum class FindingKind {
  // A folder setting (line 4 or 6) that does not hold its program's own
  // folder (Orvane: t0002; DZH: userdata): the install would make a new tree
  // the program never reads.
  kProgramFolderMissing,
  // A file the install does not read (not *.txt: .csv, .xls, .xlsx, others).
  kNotRead,
  // A numbered name whose number is not a plausible signals_user_N.
  kOddNumber,
  // A DZH name that looks like one stock's code (sh600000.txt, 600000.txt).
  kStockCodeName,
  // A doubled extension: 主力.txt.txt would become the series "主力.txt".
  kDoubledExtension,
  // A "DZH_" copy whose numbered source file is gone: it keeps installing.
  kStaleCopy,
};

struct FolderFinding {
  FindingKind kind = FindingKind::kNotRead;
  // The file's name in the source folder; for kProgramFolderMissing the
  // folder setting's path.
  std::u16string file;
  // kProgramFolderMissing: the location file's line (4: Orvane, 6: DZH).
  int setting_line = 0;
  // One line in Chinese: the file, what will (not) happen, what to do.
  std::u16string text;
};

// The findings for `folders`, folder settings first, then the source
// folder's files in name order. Reads only folder listings; opens no file.
std::vector<FolderFinding> LookAtFolders(const FolderSettings& folders, Os& os);

}  // namespace velmora
