// velmora_lookup: one stock looked up in both programs' folders, timed
// inside the process, so that the figure is the lookup's and not a process
// start's (under Wine a start alone takes about 0.2 s).
//
//   velmora_lookup ORVANE_DIR DZH_DIR CODE RUNS
//
// Runs the lookup RUNS times and prints "ok FILES RECORDS FIRST BEST": the
// files found, their records together, the first run's seconds and the
// best run's; or "fail REASON" and exits 1. The paths are ASCII (the
// benchmark makes them), so the narrow arguments hold them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "base/unicode.h"
#include "config/location_file.h"
#include "os/os.h"
#include "readback/record_lookup.h"

int main(int argc, char** argv) {
  using namespace velmora;
  if (argc != 5) {
    std::printf("fail usage: velmora_lookup ORVANE DZH CODE RUNS\n");
    return 1;
  }
  const std::optional<StockCode> code = ParseStockCode(Utf8ToUtf16(argv[3]));
  if (!code) {
    std::printf("fail not a stock code: %s\n", argv[3]);
    return 1;
  }
  std::unique_ptr<Os> os = MakeSystemOs();
  FolderSettings folders;
  folders.OrvaneDir = Utf8ToUtf16(argv[1]);
  folders.DzhDir = Utf8ToUtf16(argv[2]);
  const int runs = std::max(1, std::atoi(argv[4]));
  double first = 0;
  double best = 1e9;
  StockLookup lookup;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    lookup = FindStockRecordFiles(*os, folders, *code);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run == 0) first = seconds;
    best = std::min(best, seconds);
  }
  if (!lookup.setting_problems.empty()) {
    std::printf("fail %s\n", Utf16ToUtf8(lookup.setting_problems.front().message).c_str());
    return 1;
  }
  unsigned long long records = 0;
  for (const StockRecordFile& file : lookup.files) records += file.records;
  std::printf("ok %zu %llu %.6f %.6f\n", lookup.files.size(), records, first, best);
  return 0;
}
