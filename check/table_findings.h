// The tables waiting in the data folder, as the check tells them: each
// .csv file, and each .txt file the install would stop in that reads as a
// table, with what 整理 (velmora-install table) would write from it. Reads
// only; writes and moves nothing.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora {

// One line per table, in the folder's order. `failed_source_files`: the
// .txt files (as listed) the check found problems in; only those can be
// tables, since every other .txt file is a source file as it is.
// With `only_tidyable`, only the tables 整理 can write are told.
std::vector<std::u16string> TableFindingLines(const FolderSettings& folders,
                                              const ConversionSettings& conversions, Os& os,
                                              const std::set<std::u16string>& failed_source_files,
                                              bool only_tidyable = false);

// The tables 整理 can write waiting in the data folder, as the look before
// installing asks about them: each .csv table, and each .txt file the
// rule of tables/table_command.h (TextFileIsTable) takes as a table.
std::vector<std::u16string> WaitingTableLines(const FolderSettings& folders,
                                              const ConversionSettings& conversions, Os& os);

}  // namespace velmora
