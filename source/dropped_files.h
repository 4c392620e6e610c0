// Files the trader drops on the main window: which of them may be copied
// into the source folder, under which name, and the copy itself. The window
// asks before one replaces a file of the same name and shows what was
// refused; everything it decides comes from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"
#include "os/result.h"

namespace velmora {

struct DroppedFile {
  std::u16string from;      // the dropped path
  std::u16string name;      // its name, without the folder
  std::u16string target;    // SourceDir + name; empty when refused
  std::u16string refusal;   // why it is not copied, in Chinese; empty when it is
};

// What to do with each of `paths` dropped on the window, in the order given,
// for a source folder `source_dir` (with its trailing separator, as the
// location file's line 8 gives it). Refused: a name that does not end in
// ".txt" (any letter case), a name an import refuses (SourceNameRefusal), a
// name the install gives its text copies ("DZH_" and a digit: the next
// install would write over it), a file that is in the source folder
// already, and everything when `source_dir` is empty. Pure.
std::vector<DroppedFile> PlanDroppedFiles(const std::vector<std::u16string>& paths,
                                          const std::u16string& source_dir, bool ignore_case);

// Copies `file.from` to `file.target` whole: written beside it first
// ("…part") and put in its place in one step, so that a full disk leaves
// neither a half-written file nor an emptied one it replaces. The error
// names the file that failed.
Error CopyDroppedFile(Os& os, const DroppedFile& file);

}  // namespace velmora
