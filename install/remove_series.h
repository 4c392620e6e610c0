// Removing a record folder that installs made: a 大智慧 series
// (DzhDir\userdata\selfdata\<series>) or an Orvane user folder
// (OrvaneDir\t0002\signals\signals_user_N), with its record files, when the
// journal proves that all of it is Velmora's: the folder has the
// `新建文件夹` line of an install that is not taken back, and every file in
// it is a record file installs made whose bytes are exactly what their
// `记录文件` lines appended (record by record in the present form; the whole
// append's or each block's SHA-256 in the older ones), with their
// corrections, and nothing else: no other file, no subfolder, no link, no
// byte another program added or changed. Anything that cannot be proved
// refuses the removal, changing nothing, and says which file and why.
//
// The removal is journaled first (command "remove series": one
// `删除记录文件` line per file with its length and SHA-256, then the
// `删除文件夹` line, flushed before anything goes), then the files and the
// folder are removed. The installs that wrote those files count as taken
// back for them (history/removed_series.h): undo leaves them alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "journal/journal_reader.h"
#include "os/os.h"

namespace velmora {

// One record file of a folder, as proved.
struct SeriesFile {
  std::u16string path;
  uint64_t length = 0;
  std::u16string sha256;  // lower-case hexadecimal, as the journal keeps it
};

// A record folder, and whether it can be removed.
struct SeriesLook {
  std::u16string folder;  // as installs journal it: DzhDir + "\userdata\selfdata\" + name
  std::u16string name;    // the folder's own name: "sh600000", "signals_user_5"
  std::u16string program;  // "大智慧" or "Orvane"
  bool removable = false;
  // Why not, one line each (which file, what differs); empty when it can.
  std::vector<std::u16string> reasons;
  std::vector<SeriesFile> files;  // when it can: what goes
  uint64_t records = 0;
  std::vector<int> installs;  // the installs that wrote into it, in number order
};

// Every record folder an install not taken back made (its `新建文件夹` line)
// and that is still there, in the order the installs made them, each looked
// at as LookAtSeries does.
std::vector<SeriesLook> ListMadeSeries(Os& os, const std::u16string& location_path,
                                       const FolderSettings& folders);

// The folder `given`: a folder's own name ("sh600000", which names a
// 大智慧 series, or "signals_user_5", Orvane's, when only one of the two is
// there) or a path to it, which must lie directly in 大智慧's selfdata or
// Orvane's signals folder of `folders`. Reads the journal beside
// `location_path` and every file in the folder; writes nothing.
SeriesLook LookAtSeries(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                        const std::u16string& given);

enum class RemoveSeriesStatus {
  kRemoved,  // removed (or, dry run: would be)
  kRefused,  // nothing was changed: the message says why
  kFailed,   // stopped on the way: running it again completes it
};

struct RemoveSeriesResult {
  RemoveSeriesStatus status = RemoveSeriesStatus::kRefused;
  SeriesLook look;
  std::u16string message;  // several lines
};

// Removes the folder `given` (as for LookAtSeries) when it can be proved
// Velmora's, journaled beside `location_path` first; with `dry_run` only
// says what it would remove. Each file is read again right before it is
// removed: one that changed since it was looked at stops the removal
// there. Removes files as undo does, so the caller holds the install lock
// (RunLockedRemoveSeries in install/install_run.h takes it).
RemoveSeriesResult RemoveSeries(Os& os, const std::u16string& location_path,
                                const FolderSettings& folders, const std::u16string& given,
                                bool dry_run);

// The question before the removal: what goes, and that it cannot be taken
// back.
std::u16string RemoveSeriesQuestion(const SeriesLook& look);

// One line for a list of folders: the program, the name, and either what
// it holds or the first reason it cannot be removed.
std::u16string SeriesListLine(const SeriesLook& look);

// Everything about one folder, several lines: where it is, which installs
// wrote it, and what would go or every reason it cannot.
std::u16string SeriesLookText(const SeriesLook& look);

}  // namespace velmora
