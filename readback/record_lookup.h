// Where one stock's records lie: every record file of both charting
// programs that holds the stock, found from a code as a trader types it
// (600000, sh600000 or 1_600000). The lookup does not list the stocks'
// folders, which hold thousands of files: it lists only the folders above
// them (Orvane's signals_user_N, DZH's series) and asks each for the few
// names the stock's file can have. Reading only; nothing is changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "config/location_file.h"
#include "os/os.h"
#include "os/result.h"

namespace velmora {

// A stock code and the names its record files have in each program. The
// market is told by the form: "sh" gives the Orvane market digit 1, "sz"
// gives 0; a market digit gives "sz" for 0 and "sh" for any other, as the
// text copy does. A bare code names no market, so both are looked for.
struct StockCode {
  std::u16string code;                      // the six digits
  std::vector<std::u16string> orvane_names;  // "1_600000.dat", ...
  std::vector<std::u16string> dzh_names;     // "sh600000.dat", ...
};

// The code `text` names (blanks around it ignored; "sh"/"sz" in either
// letter case), or nothing when it is none of the three forms: six ASCII
// digits, "sh" or "sz" and six digits, a market digit, "_" and six digits.
std::optional<StockCode> ParseStockCode(std::u16string_view text);

enum class StockProgram { kOrvane, kDzh };

// One record file that holds the stock.
struct StockRecordFile {
  StockProgram program = StockProgram::kOrvane;
  std::u16string folder;  // "signals_user_5", or the DZH series' name
  std::u16string path;
  uint64_t records = 0;               // whole records
  std::optional<CivilDate> last_day;  // the latest day among them
  Error error;  // the file could not be read: records and last_day unknown
};

// What lies where a record file or a folder of the lookup should be and is
// none, so the lookup passes it over: a folder with a record file's name, a
// link that loops, a signals_user_N that is a file. Named, never dropped.
struct PassedOverEntry {
  StockProgram program = StockProgram::kOrvane;
  std::u16string folder;  // the user folder or series it lies in; empty for such a folder itself
  std::u16string path;
  std::u16string reason;  // "不是普通文件，而是文件夹", "打不开（…）" with the system's text
};

struct StockLookup {
  // Orvane's files first, by the number N, then DZH's by series name.
  std::vector<StockRecordFile> files;
  // In the order they were met: Orvane's, then DZH's.
  std::vector<PassedOverEntry> passed_over;
  size_t orvane_folders = 0;  // signals_user_N folders looked in
  size_t dzh_series = 0;      // DZH series folders looked in
  // Why a program's folder setting could not be used; that program is left
  // out.
  std::vector<Error> setting_problems;
};

// Looks for `code` in every signals_user_N folder below OrvaneDir's
// "t0002\signals" and every series folder below DzhDir's
// "userdata\selfdata" (the self-data folder itself included, where a
// source file named ".txt" puts its records), and reads each file found
// for its count and last day. Paths are formed as the imports form them.
StockLookup FindStockRecordFiles(Os& os, const FolderSettings& folders, const StockCode& code);

}  // namespace velmora
