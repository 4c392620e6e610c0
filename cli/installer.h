// velmora-install, the console installer: the same commands as the window's
// buttons, run from a script or a scheduled task, plus a check that reads
// every source file and writes nothing, and a listing of one record file.
//
//   velmora-install orvane | dzh | all [--location FILE] [--verbose]
//   velmora-install check [--location FILE] [--verbose]
//   velmora-install show FILE.dat [--csv]
//   velmora-install show CODE [--csv] [--location FILE]   (600000, sh600000, 1_600000)
//   velmora-install remove-series NAME-OR-PATH [--dry-run] [--location FILE]
//   velmora-install --help | --version   (also -h, /? and help)
//   any of the others with --log FILE: the output also appended to FILE
//
// Portable code; the platform's entry point turns its arguments into UTF-16
// and calls RunInstaller.
#pragma once

#include <string>
#include <vector>

#include "cli/console.h"
#include "os/os.h"

namespace velmora::cli {

inline constexpr int kExitDone = 0;    // installed, nothing to install, check clean
inline constexpr int kExitFailed = 1;  // a command failed, check found problems
inline constexpr int kExitUsage = 2;   // unknown word or option

inline constexpr char16_t kProgramName[] = u"velmora-install";

// Runs one invocation; `args` leaves out the program's own name. Returns the
// exit status.
int RunInstaller(const std::vector<std::u16string>& args, Os& os, Console& console);

}  // namespace velmora::cli
