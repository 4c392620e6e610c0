// Starts a program and waits for it, with its stdout and stderr captured,
// for the tests that run velmora-install itself. run_program_posix.cc spawns
// it natively; run_program_win32.cc uses CreateProcessW, so under Wine the
// test and the program share one prefix (and its file sharing rules).
#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

struct ProgramRun {
  int exit_code = -1;
  std::string out;  // the bytes written to stdout
  std::string err;  // the bytes written to stderr
};

// Runs `program` with `args`, its stdin empty; the captured output goes
// through files in `scratch_folder`, which must exist.
ProgramRun RunProgram(const std::u16string& program, const std::vector<std::u16string>& args,
                      const std::u16string& scratch_folder);

// The program that the build made, as the build spells its path.
std::u16string InstallerProgram();

}  // namespace velmora::testing
