// The look benchmark: the window's daily install (5,000 stocks, one new day
// each, into record files holding their history; Orvane, journaled) timed
// without and with the look that comes before it, the check's reading of
// the files the button installs (LookForFailingLines), in this process,
// each `repeats` times from the same starting state, in turns. The target:
// the install with its look within kLookLimit times the install alone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora::bench {

inline constexpr double kLookLimit = 1.3;

struct LookRow {
  std::string workload;          // "daily with the look before it"
  size_t stocks = 0;
  double install_seconds = 0;    // the best install alone
  double look_seconds = 0;       // the best look alone
  double with_look_seconds = 0;  // the best look and install together
};

// Throws BenchError when the look finds a problem or an install fails.
LookRow RunLookBench(const std::string& work, size_t stocks, size_t history_days, int repeats,
                     std::vector<std::string>& notes);

}  // namespace velmora::bench
