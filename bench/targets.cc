/*
 * Prints each target's verdict as soon as it is judged and keeps the missed texts, so that the
 * closing summary can repeat them and set the exit code.
 */
#include "bench/targets.h"

#include <cstdio>

namespace velmora::bench {

void Targets::Check(bool met, const std::string& text) {
  ++judged_;
  if (!met) missed_.push_back(text);
  std::printf("- %s %s\n", met ? "met:   " : "MISSED:", text.c_str());
}

int Targets::PrintSummary() const {
  if (missed_.empty()) {
    std::printf("All %zu targets met\n", judged_);
    return 0;
  }
  std::printf("MISSED %zu of %zu targets:\n", missed_.size(), judged_);
  for (const std::string& text : missed_) std::printf("- %s\n", text.c_str());
  return 1;
}

}  // namespace velmora::bench
