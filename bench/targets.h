// The benchmark's targets as they are judged: every target of every row goes
// through Targets::Check, which prints its line and keeps the missed ones,
// so that the run ends naming each missed target and exits 1. A new row's
// target is one more Check in bench_main.cc's JudgeTargets.
#pragma once

#include <string>
#include <vector>

namespace velmora::bench {

class Targets {
 public:
  // Prints "- met:    TEXT" or "- MISSED: TEXT". `text` names the row and
  // the target and gives the figure against its limit.
  void Check(bool met, const std::string& text);

  // Prints the closing line: that every target was met, or how many were
  // missed and which. Returns the benchmark's exit code: 0, or 1 when any
  // target was missed.
  int PrintSummary() const;

 private:
  size_t judged_ = 0;
  std::vector<std::string> missed_;
};

}  // namespace velmora::bench
