// The undo benchmark: an install taken back, against that install.
//
// Two workloads. The daily install: `daily_stocks` stocks, one new day each,
// into Orvane record files already holding `history_days` days, by the
// Orvane button. The backfill: `backfill_stocks` stocks × `backfill_days`
// days into empty folders by the one-click button. Each is installed
// journaled (timed), then taken back as the window takes it back: the plan
// and its question (PlanLockedUndo, timed to the question), then the undo
// (CarryOutLockedUndo); the whole undo is both. Under Wine the install and
// the undo are velmora-install.exe runs (each the whole Wine process: "all"
// or "orvane", then "undo"), and the question is timed inside the small
// program velmora_undo_question.exe (bench/undo_question_main.cc), as the
// window, already running, asks it. After each undo the install folders
// must be as they were before the install. The journal folder is emptied
// before each install, so that every repeat reads the same journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::bench {

struct UndoRow {
  std::string workload;          // "undo of the daily install"
  uint64_t record_files = 0;     // the install's
  double install_seconds = 0;    // the install taken back, best of the repeats
  double question_seconds = 0;   // to the undo's question, best
  double undo_seconds = 0;       // the whole undo, best
  double limit = 0;              // the undo takes at most this times the install
};

struct UndoSizes {
  size_t daily_stocks = 1000;
  size_t history_days = 2500;
  size_t backfill_stocks = 1000;
  size_t backfill_days = 2500;
};

// The Windows build folder whose velmora-install.exe and
// velmora_undo_question.exe run under Wine; empty: natively, in this
// process.
struct UndoPrograms {
  std::string windows_build;
};

// The daily undo at most this times its install; the backfill's at most
// its install's time, its question at most this long.
inline constexpr double kDailyUndoLimit = 1.2;
inline constexpr double kBackfillUndoLimit = 1.0;
inline constexpr double kUndoQuestionLimitSeconds = 0.5;

// Throws BenchError when an install or an undo fails or leaves a file behind.
std::vector<UndoRow> RunUndoBench(const std::string& work, const UndoSizes& sizes,
                                  const UndoPrograms& programs, int repeats,
                                  std::vector<std::string>& notes);

}  // namespace velmora::bench
