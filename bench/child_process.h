// Starts a program as a child process of the benchmark and waits for it,
// with its standard output and error gathered in one text.
#pragma once

#include <string>
#include <vector>

namespace velmora::bench {

struct ChildRun {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string output;  // standard output and error, interleaved
  double seconds = 0;  // from just before the start to the end of the wait
  double peak_mb = 0;  // the child's peak resident memory
};

// Runs `args`: args[0] is a path, or a name looked up on PATH. Throws
// BenchError when the child cannot be started.
ChildRun RunChild(const std::vector<std::string>& args);

// The text after `word` and a blank on the first output line that starts
// with them ("ok 1 2" gives "1 2"), or false when no line does.
bool FindResultLine(const std::string& output, const std::string& word, std::string& rest);

}  // namespace velmora::bench
