// The journal benchmark: the journal ten years of evenings leave, and what
// reads it. A one-click backfill of `stocks` stocks over `days` days and a
// daily one-click install after it are installed for real (not timed): the
// bytes of their entries per record file they changed. Then a journal of
// `entries` daily one-click entries of the same stocks is written through
// the journal's own writer (InstallJournal), each entry dated on its
// evening, and read as the trader reads it: `velmora-install history` as a
// process of its own (time and peak memory), the history list as the
// 安装记录 window reads it (ReadInstallHistory), and `undo N` (dry run) of the
// entry in the middle, which later installs of the same record files must
// refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/show_bench.h"
#include "bench/targets.h"

namespace velmora::bench {

struct JournalRows {
  uint64_t stocks = 0;
  uint64_t entries = 0;
  // An entry's bytes per record file it changed.
  double daily_bytes_per_file = 0;
  uint64_t daily_files = 0;
  double backfill_bytes_per_file = 0;
  uint64_t backfill_files = 0;
  uint64_t backfill_records = 0;
  double journal_mb = 0;  // the generated journal, all entries
  double history_seconds = 0;  // velmora-install history, the best run
  double history_peak_mb = 0;  // the highest of the runs
  double list_seconds = 0;     // ReadInstallHistory, the best run
  double undo_seconds = 0;     // undo N --dry-run of the middle entry, the best run
};

// Throws BenchError when an install fails, the history does not list every
// entry, or the undo of the middle entry is not refused for the later ones.
JournalRows RunJournalBench(const std::string& work, const ShowProgram& program, size_t stocks,
                            size_t backfill_days, size_t entries, int repeats,
                            std::vector<std::string>& notes);

void PrintJournalTable(const JournalRows& rows);

// One target per row with a target (the backfill's entry has none).
void JudgeJournalTargets(const JournalRows& rows, Targets& targets);

}  // namespace velmora::bench
