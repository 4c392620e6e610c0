// The source files of an install that was taken back, while they still
// wait in the data folder: the next install would put their data back.
// Finding them, and moving them aside into a folder beside the data
// (SourceDir + "已撤销\"), each under the day and its name, so that nothing
// installs them again and nothing is lost.
//
// The move is journaled as a small entry of its own (command "move undone",
// one "移走" line per file: the install's number, where it was, where it
// went), each line written once its file has moved, so the history can tell
// where the files of a taken-back install went.
#pragma once

#include <string>
#include <vector>

#include "config/location_file.h"
#include "journal/journal_reader.h"
#include "os/os.h"

namespace velmora {

inline constexpr char16_t kUndoneFolderName[] = u"已撤销";

// The names of `entry`'s source files that are still in
// `folders.SourceDir`, in the entry's order, each with its "DZH_" copy (a
// numbered file) or its numbered file (a copy) when that is there too: any
// of them would install the data again. Empty for an undo's own entry.
std::vector<std::u16string> SourcesStillWaiting(Os& os, const JournalEntry& entry,
                                                const FolderSettings& folders);

struct UndoneSourcesMove {
  std::vector<MovedSource> moved;  // the files moved, also before a failure
  Error error;                     // the first file that could not be moved
};

// Moves `names` (from SourcesStillWaiting) out of `folders.SourceDir` into
// its folder "已撤销", made when missing, each as `day` + " " + name
// ("2027-01-02 3回补.txt"), or, when that is taken, with " (2)", " (3)" …
// before the extension. A rename within the volume: a file is at its old
// place or its new one, never lost; one that another program holds stays
// and ends the move with its error. The journal beside `location_path`
// gets the entry described above first; when it cannot be written nothing
// is moved.
UndoneSourcesMove MoveUndoneSources(Os& os, const std::u16string& location_path,
                                    const FolderSettings& folders, int install_number,
                                    const std::vector<std::u16string>& names,
                                    const std::u16string& day);

// The message after an undo: which files still wait and would be installed
// again ("下次安装会再次装入…"), empty when none.
std::u16string StillWaitingText(const std::vector<std::u16string>& names);

// Where the files went ("已移到 …"), and the failure if there was one.
std::u16string MovedSourcesText(const UndoneSourcesMove& move);

}  // namespace velmora
