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
  // A numbered name whose number is not a plausible signals_user_N: one of
  // 1 to 999 without a leading 0 (1600000.txt, 007a.txt).
  kOddNumber,
  // A name that looks like one stock's code (sh600000.txt, SZ000001.txt,
  // 600000.txt, 1_600000.txt): a series or user folder of its own.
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
// folder's files in name order (a file may have more than one). Reads only
// folder listings; opens no file. A name the install refuses is left to the
// check, which tells it as a problem; a staged "DZH_….part" a stopped
// install left is its own and not told.
std::vector<FolderFinding> LookAtFolders(const FolderSettings& folders, Os& os);

}  // namespace velmora
