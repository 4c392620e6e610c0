/*
 * Times journaled installs and their undoing for two workloads, a single new day and a full
 * backfill. RunUndoBench builds each workload's folders and source file and hands them to Measure,
 * which repeats the install and undo through RunNatively or RunUnderWine and keeps the best times.
 * A fingerprint of the install folders, taken before the first repeat, must match after every
 * undo. That check also guards the timing, since each repeat relies on the undo before it to give
 * back the same starting state.
 */
#include "bench/undo_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "base/unicode.h"
#include "bench/bench_data.h"
#include "bench/child_process.h"
#include "bench/wine_installers.h"
#include "config/location_file.h"
#include "install/install_run.h"
#include "journal/journal_format.h"
#include "os/os.h"
#include "source/conversions.h"
#include "undo/undo.h"

namespace velmora::bench {
namespace {

// Works from the right, so a comma already put in never shifts the places still to come: 1234567
// becomes 1234,567 and then 1,234,567. Numbers of up to three digits stay as they are.
std::string WithCommas(uint64_t number) {
  std::string digits = std::to_string(number);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What an install may change: the two programs' folders and the source
// folder (where the text copy goes).
using Fingerprint = std::map<std::string, std::pair<uint64_t, uint64_t>>;
Fingerprint FingerprintOf(const InstallFolders& folders) {
  Fingerprint all;
  for (const std::string& root : {folders.orvane, folders.dzh, folders.source}) {
    // The root goes into the key because the same relative path may exist below more than one
    // folder and would otherwise overwrite its entry. Comparing two of these maps shows a file
    // added or missing as well as one whose print changed.
    for (auto& [path, print] : TreeFingerprint(root)) all[root + "/" + path] = print;
  }
  return all;
}

// One workload's install and its undo, natively or under Wine.
struct Workload {
  std::string name;  // "daily install", "backfill"
  InstallCommand command = InstallCommand::kAll;
  InstallFolders folders;
  std::string location;  // beside the folders; the journal beside it
  uint64_t record_files = 0;
};

// The seconds of one repeat. `undo` is the whole undo, not what is left after the question:
// natively it includes the `question` time, and under Wine the two come from separate processes.
struct Timed {
  double install = 0;
  double question = 0;
  double undo = 0;
};

// The engine in this process: the install as the button runs it, the undo
// as the window runs it, the question when its plan is made.
Timed RunNatively(Os& os, const Workload& workload) {
  InstallRequest install;
  install.command = workload.command;
  install.folders.OrvaneDir = Utf8ToUtf16(workload.folders.orvane);
  install.folders.DzhDir = Utf8ToUtf16(workload.folders.dzh);
  install.folders.SourceDir = Utf8ToUtf16(workload.folders.source);
  install.conversions.decimal_separator = os.DecimalSeparator();
  // Fixed instead of read from the clock, so that the conversion settings do not depend on when
  // the benchmark runs; the generated dates end in January 2026.
  install.conversions.current_year = 2026;
  install.location_path = Utf8ToUtf16(workload.location);
  Timed timed;
  std::string failure;
  auto start = std::chrono::steady_clock::now();
  // The callback only notes the first failure message; the exception waits until the run has
  // returned, so it is not thrown through the engine.
  RunJournaledInstall(install, os, [&](const CommandResult& result) {
    if (result.outcome != CommandOutcome::kInstalled && failure.empty()) {
      failure = Utf16ToUtf8(result.error.message);
    }
  });
  timed.install = SecondsSince(start);
  if (!failure.empty()) throw BenchError("undo: the " + workload.name + " did not install: " + failure);

  UndoRequest undo;
  undo.location_path = install.location_path;
  undo.folders = install.folders;
  // Started once for both figures below. If the plan takes 0.3 s and carrying it out 0.9 s,
  // `question` is 0.3 and `undo` 1.2, so the two must not be added together.
  start = std::chrono::steady_clock::now();
  const UndoPlan plan = PlanLockedUndo(undo, os);
  timed.question = SecondsSince(start);
  // Without a found plan there is nothing to carry out, so this has to stop before
  // CarryOutLockedUndo.
  if (!plan.found) throw BenchError("undo: no question: " + Utf16ToUtf8(plan.said.message));
  const UndoResult result = CarryOutLockedUndo(undo, plan, os);
  timed.undo = SecondsSince(start);
  if (result.status != UndoStatus::kUndone) {
    throw BenchError("undo: " + Utf16ToUtf8(result.message));
  }
  return timed;
}

// Lines 4, 6 and 8 name the folders, as Wine paths.
void WriteWineLocationFile(const Workload& workload) {
  WriteWholeFile(workload.location, "benchmark\r\n\r\nOrvane\r\n" + WinePath(workload.folders.orvane) +
                                        "\r\nDZH\r\n" + WinePath(workload.folders.dzh) +
                                        "\r\nsource\r\n" + WinePath(workload.folders.source) +
                                        "\r\n");
}

// Puts "wine" before the words given and throws on any exit code but 0, with the program's output
// in the message. `what` serves only to name the program there.
ChildRun RunInWine(const std::vector<std::string>& args, const std::string& what) {
  std::vector<std::string> command = {"wine"};
  command.insert(command.end(), args.begin(), args.end());
  ChildRun run = RunChild(command);
  if (run.exit_code != 0) {
    throw BenchError("undo: " + what + " ended with exit code " + std::to_string(run.exit_code) +
                     ": " + run.output);
  }
  return run;
}

// The Windows programs under Wine, each run timed as a whole process; the
// question inside its program.
Timed RunUnderWine(const std::string& windows_build, const Workload& workload) {
  const std::string installer = windows_build + "/cli/velmora-install.exe";
  const std::string question = windows_build + "/bench/velmora_undo_question.exe";
  const std::string location = WinePath(workload.location);
  Timed timed;
  // Any command other than kAll is run as "orvane", which fits the two commands the workloads use.
  // The time is that of the whole process, the start of Wine included.
  timed.install =
      RunInWine({installer, workload.command == InstallCommand::kAll ? "all" : "orvane",
                 "--location", location},
                "velmora-install.exe")
          .seconds;
  // Asked between the install and its undo, the same point at which the native run makes its plan.
  const ChildRun asked = RunInWine({question, location}, "velmora_undo_question.exe");
  std::string seconds;
  if (!FindResultLine(asked.output, "ok", seconds)) {
    throw BenchError("undo: velmora_undo_question.exe gave no result: " + asked.output);
  }
  // The program reports its own measurement, so starting Wine is not part of this figure, unlike
  // the install and the undo.
  timed.question = std::strtod(seconds.c_str(), nullptr);
  timed.undo = RunInWine({installer, "undo", "--location", location}, "velmora-install.exe undo")
                   .seconds;
  return timed;
}

UndoRow Measure(Os& os, const UndoPrograms& programs, Workload& workload, double limit,
                int repeats) {
  // Covers the two programs' folders and the source folder only. The journal lies directly below
  // the root, so what a run leaves in it does not count as a difference.
  const Fingerprint before = FingerprintOf(workload.folders);
  UndoRow row;
  row.workload = "undo of the " + workload.name;
  // Passed along for whoever judges the row; nothing in this function compares with it. A limit of
  // 1.2 allows an undo of 12 s for an install of 10 s.
  row.limit = limit;
  // Far above any real run, so the first repeat replaces all three.
  row.install_seconds = row.question_seconds = row.undo_seconds = 1e9;
  for (int run = 0; run < repeats; ++run) {
    std::filesystem::remove_all(workload.folders.root + "/" + Utf16ToUtf8(kJournalFolderName));
    const Timed timed = programs.windows_build.empty()
                            ? RunNatively(os, workload)
                            : RunUnderWine(programs.windows_build, workload);
    // Checked before the times are taken over, so an undo that left something changed ends the
    // benchmark instead of yielding a figure.
    if (FingerprintOf(workload.folders) != before) {
      throw BenchError("undo: the " + workload.name + " was not taken back whole");
    }
    // Each minimum is taken by itself, so the three figures of a row may come from different
    // repeats.
    row.install_seconds = std::min(row.install_seconds, timed.install);
    row.question_seconds = std::min(row.question_seconds, timed.question);
    row.undo_seconds = std::min(row.undo_seconds, timed.undo);
  }
  row.record_files = workload.record_files;
  return row;
}

// The location file is written only for the Wine runs, whose programs are told their folders
// through it; the native run puts the folders straight into its requests.
Workload MakeWorkload(const std::string& root, std::string name, InstallCommand command,
                      bool windows) {
  Workload workload;
  workload.name = std::move(name);
  workload.command = command;
  workload.folders = MakeInstallFolders(root);
  workload.location = root + "/location.ini";
  if (windows) WriteWineLocationFile(workload);
  return workload;
}

}  // namespace

std::vector<UndoRow> RunUndoBench(const std::string& work, const UndoSizes& sizes,
                                  const UndoPrograms& programs, int repeats,
                                  std::vector<std::string>& notes) {
  const bool windows = !programs.windows_build.empty();
  std::unique_ptr<Os> os = MakeSystemOs();
  std::vector<UndoRow> rows;

  // One new day into record files that hold the history already.
  Workload daily = MakeWorkload(work + "/undo-daily", "daily install", InstallCommand::kOrvane,
                                windows);
  const std::vector<Stock> stocks = MakeStocks(sizes.daily_stocks);
  // The history goes up to 2 January 2026 and the source file below brings 5 January, so the
  // install adds a day later than those the record files hold.
  const std::vector<uint32_t> history = TradingDaysUntil(sizes.history_days, 2026, 1, 2);
  CreateFolders(daily.folders.orvane + "/t0002/signals/signals_user_1");
  for (const Stock& stock : stocks) {
    WriteWholeFile(OrvaneRecordFile(daily.folders.orvane, "1", stock), HistoryRecords(stock, history));
  }
  WriteWholeFile(daily.folders.source + "1daily.txt", OrvaneSource(stocks, {20260105}));
  daily.record_files = stocks.size();
  rows.push_back(Measure(*os, programs, daily, kDailyUndoLimit, repeats));

  // The whole history of the market into empty folders, both programs.
  Workload backfill =
      MakeWorkload(work + "/undo-backfill", "backfill", InstallCommand::kAll, windows);
  WriteWholeFile(backfill.folders.source + "1backfill.txt",
                 OrvaneSource(MakeStocks(sizes.backfill_stocks),
                              TradingDaysUntil(sizes.backfill_days, 2026, 1, 2)));
  // One file per stock for each of the two programs, so the default 1,000 stocks make 2,000 record
  // files; the daily workload counts one per stock.
  backfill.record_files = 2 * sizes.backfill_stocks;
  rows.push_back(Measure(*os, programs, backfill, kBackfillUndoLimit, repeats));

  // Built from the sizes and the mode actually used, so the note stays true for smaller runs and
  // says which way the question was timed.
  notes.push_back(
      "undo: " + WithCommas(sizes.daily_stocks) + " stocks, one new day each into record files of " +
      WithCommas(sizes.history_days) + " days (the Orvane button), and the one-click backfill of " +
      WithCommas(sizes.backfill_stocks) + " stocks × " + WithCommas(sizes.backfill_days) +
      " days, each installed journaled and taken back as the window takes it back; " +
      (windows ? "the install and the undo each a velmora-install.exe process, the question timed "
                 "inside velmora_undo_question.exe"
               : "in this process: the install, the plan to its question (PlanLockedUndo), the "
                 "whole undo (the plan and CarryOutLockedUndo)") +
      "; best of " + std::to_string(repeats) +
      ", the journal emptied before each install; each undo left the folders as before");
  return rows;
}

}  // namespace velmora::bench
