// The undo benchmark: the one-click backfill of `stocks` stocks × `days`
// days installed as the window's button installs it (journaled, into empty
// folders, not timed), then taken back as the window's undo takes it back
// (RunLockedUndo), timed around the undo alone, `repeats` times from the
// same starting state. After each undo the install folders must be as they
// were before the install: empty, the text copy gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::bench {

struct UndoRow {
  std::string workload;      // "undo of the backfill"
  uint64_t records = 0;      // taken back
  uint64_t record_files = 0;
  double best_seconds = 0;   // the fastest undo
  double worst_seconds = 0;  // the slowest
};

// Throws BenchError when an install or an undo fails or leaves a file behind.
UndoRow RunUndoBench(const std::string& work, size_t stocks, size_t days, int repeats,
                     std::vector<std::string>& notes);

}  // namespace velmora::bench
