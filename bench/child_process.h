// Starts a program as a child process of the benchmark and waits for it,
// with its standard output and error gathered in one text. The program is
// started by a small launcher, the benchmark program started again with
// kLaunchFlag: a child forked from the benchmark itself would count the
// benchmark's memory, which it shares until its exec, in its own peak.
#pragma once

#include <string>
#include <vector>

namespace velmora::bench {

inline constexpr char kLaunchFlag[] = "--launch";

struct ChildRun {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string output;  // standard output and error, interleaved; or error alone
  double seconds = 0;  // from just before the start to the end of the wait
  double peak_mb = 0;  // the child's peak resident memory (ru_maxrss)
};

// Runs `args`: args[0] is a path, or a name looked up on PATH. Throws
// BenchError when the child cannot be started. With `output_path`, the
// child's standard output goes to that file (made or emptied) instead, and
// `output` holds its standard error alone.
ChildRun RunChild(const std::vector<std::string>& args, const std::string& output_path = {});

// The launcher's side, called by main when argv[1] is kLaunchFlag: runs
// argv[2] with the arguments after it, waits for it and writes its exit
// code, peak and time to file descriptor 3. Returns 0, or 127 when it
// cannot run it.
int LaunchMain(int argc, char** argv);

// The text after `word` and a blank on the first output line that starts
// with them ("ok 1 2" gives "1 2"), or false when no line does.
bool FindResultLine(const std::string& output, const std::string& word, std::string& rest);

}  // namespace velmora::bench
