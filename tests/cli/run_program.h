// Starts a program and waits for it, with its stdout and stderr captured,
// for the tests that run velmora-install itself. run_program_posix.cc spawns
// it natively; run_program_win32.cc uses CreateProcessW, so under Wine the
// test and the program share one prefix (and its file sharing rules).
#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

// How velmora-install encodes a redirected stdout or stderr here: UTF-8
// natively; on Windows the ANSI code page, which the tests' Chinese locale
// makes GBK (code page 936).
enum class RedirectedEncoding { kUtf8, kGbk };
extern const RedirectedEncoding kRedirectedEncoding;

struct ProgramRun {
  int exit_code = -1;
  std::string out;        // what stdout got, as UTF-8 text
  std::string err;        // what stderr got, as UTF-8 text
  std::string out_bytes;  // the bytes written to stdout
  std::string err_bytes;  // the bytes written to stderr
};

// Runs `program` with `args`, its stdin empty; the captured output goes
// through files in `scratch_folder`, which must exist.
ProgramRun RunProgram(const std::u16string& program, const std::vector<std::u16string>& args,
                      const std::u16string& scratch_folder);

// The program that the build made, as the build spells its path.
std::u16string InstallerProgram();

}  // namespace velmora::testing
