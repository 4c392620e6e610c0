// The check that the console installer runs before an install: it reads
// every source file the way the one-click install would, and reports every
// line that would stop an import, and every record file an import could not
// use, without creating or writing anything.
//
// What the check covers, per listed source file:
// - a numbered file, as the Orvane import reads it: the file-name check of
//   the market digit and the code, the date read as an integer, the value;
//   and, through the "DZH_" copy line each accepted line would produce, as
//   the DZH import would then read that copy: its code, day key and value.
//   Such problems are reported at the numbered file's own line.
// - any other file, as the DZH import reads it. A "DZH_" copy of a numbered
//   file in the list is not read: the install rewrites it from the numbered
//   file before the DZH import takes it.
// - each record file an accepted line would append to, once: held open by
//   another program (it is opened with no sharing and closed again at once)
//   or a length that is not a multiple of 8. A record file that does not
//   exist yet is no problem; the install creates it.
// What only an install can find out is not covered: a text copy or record
// file that cannot be created, a full disk.
// A field that does not convert is quoted as the source line has it (a tab
// shown as <Tab>), also where the DZH import would read it from the copy in
// another form: "2024/2/1" is told as such, not as the copy's "2024//2//1".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "install/import_commands.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora {

enum class CheckLevel {
  kProblem,  // would stop an import
  kWarning,  // the import goes on, but may not do what the user expects
};

// One thing the check tells.
struct CheckProblem {
  std::u16string source_file;  // the listed name; empty for a folder setting or the list
  int line_number = 0;         // from 1; 0 for the file as a whole
  std::u16string message;
  CheckLevel level = CheckLevel::kProblem;
  // A problem's explanation in Chinese, one line (ExplainCheckProblem); empty
  // for a warning and where the message says all.
  std::u16string explanation = {};
};

struct CheckSummary {
  size_t files = 0;             // source files listed
  uint64_t accepted_lines = 0;  // lines that pass the line gate
  uint64_t skipped_lines = 0;   // lines the gate leaves out, but header lines
  uint64_t header_lines = 0;    // first lines that name the columns (IsHeaderLine)
  uint64_t problems = 0;
  uint64_t warnings = 0;        // also those only counted, not told one by one
};

// Which source files a check reads. The default: every one, as the
// one-click install reads them. The window's look before one button's
// install reads only the files that button installs.
struct CheckScope {
  // The numbered files, as the Orvane import reads them, and the Orvane
  // folder setting.
  bool orvane = true;
  // The other files as the DZH import reads them, and the DZH folder
  // setting; with `orvane` too, each numbered line again as its "DZH_" copy
  // line (whose file the Orvane half rewrites, so it is not read itself).
  bool dzh = true;
  // Listed names that are not read at all (letter case as the file system
  // compares names), as CommandOptions::left_out leaves them out.
  std::vector<std::u16string> left_out = {};
  // Whether warnings are looked for: without them no record file is read
  // beyond its length, and only problems are told.
  bool warnings = true;
  // When set, the check does not open the record files itself: each one an
  // accepted line would append to is handed here once, at the first line
  // that names it, in line order, for the caller to look at
  // (InspectRecordFile) as the check would have.
  std::function<void(const std::u16string& path, const std::u16string& source_file,
                     int line_number)>
      record_file_seen = {};
};

// Checks the source files of `folders.SourceDir`, calling `on_problem` for
// each problem and warning (check/check_warnings.h) in file order and,
// within a file, in line order, a line's problems before its warnings. An empty
// folder setting is a problem, as it stops the install; with an empty
// SourceDir nothing else is looked at. An install folder without its
// program's own folder, like the source folder's files, is a folder finding
// (LookAtFolders), told by the report before these. Creates, empties and
// writes nothing.
CheckSummary CheckSourceFiles(const FolderSettings& folders,
                              const ConversionSettings& conversions, Os& os,
                              const std::function<void(const CheckProblem&)>& on_problem,
                              ImportProgress* progress = nullptr,
                              const CheckScope& scope = {});

}  // namespace velmora
