// The lookup benchmark: one stock found by its code among 5,000 stocks in
// each of 10 series (5 Orvane signals_user_N folders and 5 DZH series),
// timed inside velmora_lookup (natively, or the .exe under Wine), the first
// run and the best of several; then `velmora-install show CODE` as a whole
// process, its listing going to a file. Each run must find the stock's 10
// files with every record.
#pragma once

#include <string>
#include <vector>

#include "bench/show_bench.h"

namespace velmora::bench {

struct LookupRow {
  std::string workload;  // "lookup", "show CODE"
  size_t stocks = 0;
  size_t series = 0;
  double first_seconds = 0;
  double best_seconds = 0;
};

// `lookup` runs velmora_lookup; `show` runs velmora-install; both are
// handed native paths through their `path`. Throws BenchError when a run
// fails or finds the wrong files.
std::vector<LookupRow> RunLookupBench(const std::string& work, const ShowProgram& lookup,
                                      const ShowProgram& show, size_t stocks, int repeats,
                                      std::vector<std::string>& notes);

}  // namespace velmora::bench
