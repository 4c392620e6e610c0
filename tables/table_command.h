// 整理表格 without the window: a spreadsheet's table turned into a source
// file in the data folder, a step before the install, which then takes it
// as it takes any source file (journaled and undoable). The table itself
// goes to the folder 表格 in the data folder; a dry run only looks.
#pragma once

#include <string>
#include <vector>

#include "config/location_file.h"
#include "os/os.h"
#include "source/conversions.h"
#include "tables/table_convert.h"

namespace velmora {

// The folder in the data folder that a tidied table is moved to.
inline constexpr char16_t kTableFolderName[] = u"表格";

struct TableRequest {
  FolderSettings folders;
  ConversionSettings conversions;
  // The table: a path, or a name of a file in the data folder.
  std::u16string table_path;
  bool dry_run = false;         // look only: nothing written or moved
  bool replace_source = false;  // an existing source file of the name may be replaced
};

enum class TableStatus {
  kWritten,  // the source file is written (and the table moved)
  kLooked,   // a dry run: what would be done
  kRefused,  // nothing done: `message` says why
  kFailed,   // a file could not be read, written or moved: `message`
};

struct TableResult {
  TableStatus status = TableStatus::kRefused;
  std::u16string message;
  std::u16string table_path;   // the table as read
  TableLook look;              // what the conversion chose (empty before reading)
  bool looked = false;         // `look` was made
  std::u16string source_path;  // the source file it writes
  // An existing source file of that name is replaced (with replace_source)
  // or would be.
  bool replaces_source = false;
  // Where the table goes, when it lies in the data folder; a table from
  // elsewhere stays where it is.
  std::u16string moved_to;
};

// True for a name a table may have: ".csv" or ".txt", in any letter case.
bool HasTableExtension(std::u16string_view name);

// True when the .txt file at `path` is a source file the install reads as
// it is: at least one line passes the line gate, and every such line reads
// without a failure in the layout its name picks.
bool FitsSourceLayout(Os& os, const std::u16string& path, std::u16string_view name,
                      const ConversionSettings& conversions);

// The rule of which .txt file is a table, as the check, the look before
// installing and the drop use it: no line the gate passes reads in the
// source layout its name picks (a source file with a mistyped line is no
// table), and 整理 reads it as a table (a dry run that looks at it without
// a refusal). Reads only.
bool TextFileIsTable(Os& os, const FolderSettings& folders, const ConversionSettings& conversions,
                     const std::u16string& path);

// True for a file 整理表格 takes rather than a source file: a .csv file,
// or a .txt file TextFileIsTable takes as a table. Reads only.
bool IsTableFile(Os& os, const FolderSettings& folders, const ConversionSettings& conversions,
                 const std::u16string& path);

// Looks at the table and, unless it is a dry run, writes its source file
// through a staged name, moves the table into 表格 (under a free name:
// "x (2).csv" when "x.csv" is there), and removes it from its place. A
// source file of the same name that is not the table itself is replaced
// only with `replace_source`. Takes no install lock: the source file
// appears in one step, so an install sees either the old file or the new.
TableResult TidyTable(const TableRequest& request, Os& os);

// The result as the console shows it, one text a line.
std::vector<std::u16string> TableResultLines(const TableResult& result);

}  // namespace velmora
