// velmora_bench: times the install engine against the literal line-by-line
// rule (the reference) and against the least work that leaves the same bytes
// (the floor), on workloads it generates in a temporary folder, and checks
// that the engine's files equal the floor's byte for byte and its record
// files the reference's; the whole market (5,000 stocks x 2,500 days) by
// one-click install is timed against the floor alone. Then it times `velmora-install show` on a record
// file of 10,000,000 records (bench/show_bench.h), the lookup of one stock
// by its code among 5,000 stocks in 10 series (bench/lookup_bench.h), and
// natively the undo of the backfill (bench/undo_bench.h) and the journal of
// ten years of evenings (bench/journal_bench.h). Exits 1 when an
// output is wrong or a target is missed (bench/targets.h), naming it.
//
//   velmora_bench [--small] [--keep] [--lookup] [--undo] [--stock-rows] [--look] [--journal] [--market]
//                 [--windows BUILD]
//     --small    a tenth of the stocks and days, for profiling runs
//     --stock-rows  only the stock window's rows (bench/stock_rows_bench.h)
//     --lookup   only the lookup rows (with --undo: and the undo rows)
//     --undo     only the undo rows (with --lookup: and the lookup rows)
//     --look     only the look row: the daily install without and with the
//                look before it (bench/look_bench.h)
//     --journal  only the journal rows (bench/journal_bench.h)
//     --market   only the whole market's one-click install
//     --keep     leave the work folder in place and print its path
//     --windows  time the Windows programs of the build folder BUILD under
//                Wine instead (velmora-install.exe against velmora_floor.exe);
//                scripts/bench.sh --windows prepares the build and the prefix

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "bench/bench_data.h"
#include "bench/child_process.h"
#include "bench/engine_child.h"
#include "bench/journal_bench.h"
#include "bench/floor_install.h"
#include "bench/installers.h"
#include "bench/line_by_line.h"
#include "bench/look_bench.h"
#include "bench/lookup_bench.h"
#include "bench/show_bench.h"
#include "bench/stock_rows_bench.h"
#include "bench/targets.h"
#include "bench/undo_bench.h"
#include "bench/wine_installers.h"
#include "os/os.h"

namespace velmora::bench {
namespace {

constexpr double kMb = 1024.0 * 1024.0;
// At least this many times as fast as the reference, natively. Daily, each
// record file is opened once whatever the method, so only the reference's
// hex dump and search of each file are saved.
constexpr double kMinReferenceSpeedup = 100;
constexpr double kMinDailyReferenceSpeedup = 2;
// The most an install may take, in times the floor's time: natively every
// workload, the one-click backfill and the whole market closer; under Wine
// the daily install and the one-click ones.
constexpr double kNativeFloorLimit = 2.5;
constexpr double kNativeOneClickFloorLimit = 1.3;
constexpr double kWineDailyFloorLimit = 1.5;
constexpr double kWineOneClickFloorLimit = 1.2;
constexpr double kWholeMarketFloorLimit = 1.3;
constexpr double kMemorySourceFactor = 3;
constexpr double kMemoryAllowanceMb = 64;
// The whole market's one-click install, natively and under Wine: at most
// this peak, whatever the size of its source file.
constexpr double kWholeMarketPeakLimitMb = 300;
constexpr int kRepeats = 3;  // runs of the engine and the floor; the best counts
// show, natively: at most this peak, at least this many records a second,
// whatever the size of the file.
constexpr double kShowPeakLimitMb = 64;
constexpr double kShowMinRecordsPerSecond = 2e6;
// The lookup of one code, natively and under Wine: at most this long.
constexpr double kLookupLimitSeconds = 0.5;
// Undo of the backfill, natively: at most this long.
constexpr double kUndoLimitSeconds = 1;

struct Sizes {
  size_t daily_stocks;
  size_t history_days;  // already in each daily record file
  size_t backfill_stocks;
  size_t backfill_days;
  size_t reference_every;  // the reference runs on every n-th backfill stock
  size_t show_records;     // in the record file show lists
  size_t lookup_stocks;    // in each series the lookup looks in
  size_t undo_daily_stocks;  // the daily install the undo rows take back
  size_t journal_entries;    // daily one-click entries of backfill_stocks stocks
  size_t market_stocks;      // the whole market's stocks, each with
  size_t market_days;        // this many days
};
constexpr Sizes kFullSizes{5000, 2500, 1000, 2500, 50, 10000000, 5000, 1000, 2500, 5000, 2500};
constexpr Sizes kSmallSizes{500, 250, 100, 250, 10, 1000000, 500, 100, 250, 500, 250};

// The rows' names, where a target depends on the row.
const std::string kDailyRow = "daily";
const std::string kBackfillOneClickRow = "backfill (one-click)";
const std::string kRerunOneClickRow = "re-run (one-click)";
const std::string kWholeMarketOneClickRow = "whole market (one-click)";

double TimeSeconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One line of the results table.
struct Row {
  std::string workload;
  uint64_t lines = 0;
  double engine_seconds = 0;
  double reference_seconds = NAN;  // scaled to the whole workload; NAN when not run
  double floor_seconds = 0;
  double floor_limit = 0;  // the target: at most this many times the floor's time
  double peak_mb = 0;
  double source_mb = 0;
  // The target: at least this many times as fast as the reference; NAN
  // where the reference's time is not a target (under Wine).
  double min_reference_speedup = NAN;
  // The memory target: at most this peak; NAN for under 3 × the source +
  // 64 MB, natively only.
  double peak_limit_mb = NAN;
};

struct Report {
  std::vector<Row> rows;
  std::vector<ShowRow> show_rows;
  std::vector<LookupRow> lookup_rows;
  std::vector<UndoRow> undo_rows;
  std::vector<LookRow> look_rows;
  std::vector<JournalRows> journal_rows;
  std::vector<std::string> notes;
};

// One run of the benchmark: natively, with the reference's time and the
// memory as targets, or under Wine. The reference runs in both: its record
// files are compared with the engine's.
struct Bench {
  const Sizes& sizes;
  Installers& installers;
  bool windows = false;
  Report report;

  double FloorLimit(const std::string& workload) const {
    if (workload == kWholeMarketOneClickRow) return kWholeMarketFloorLimit;
    if (!windows) {
      return workload == kBackfillOneClickRow ? kNativeOneClickFloorLimit : kNativeFloorLimit;
    }
    return workload == kDailyRow ? kWineDailyFloorLimit : kWineOneClickFloorLimit;
  }
  // Natively the source-based limit holds for every row besides; under Wine
  // only this one, Wine's own memory being small beside it.
  double PeakLimitMb(const std::string& workload) const {
    return workload == kWholeMarketOneClickRow ? kWholeMarketPeakLimitMb : NAN;
  }
  // A native reference timed against a Wine process would say nothing.
  double MinReferenceSpeedup(const std::string& workload) const {
    if (windows) return NAN;
    return workload == kDailyRow ? kMinDailyReferenceSpeedup : kMinReferenceSpeedup;
  }
};

// The engine in a fresh child process, the floor in this one.
class NativeInstallers : public Installers {
 public:
  InstallRun Engine(EngineCommand command, const InstallFolders& folders,
                    const std::string& /*source_name*/) override {
    return RunEngineInChild(command, folders);
  }
  InstallRun Floor(EngineCommand command, const InstallFolders& folders,
                   const std::string& source_name) override {
    FloorInstall floor(folders, source_name);
    InstallRun run;
    run.orvane_seconds = TimeSeconds([&] { floor.InstallOrvane(); });
    const double dzh =
        command == EngineCommand::kOneClick ? TimeSeconds([&] { floor.InstallDzh(); }) : 0;
    run.total_seconds = run.orvane_seconds + dzh;
    run.new_records = floor.new_records();
    return run;
  }
};

class WorkFolder {
 public:
  explicit WorkFolder(bool keep) : keep_(keep) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw BenchError("cannot make a temporary folder");
    path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ignored;
    if (!keep_) std::filesystem::remove_all(path_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  bool keep_;
  std::string path_;
};

std::string WithCommas(uint64_t number) {
  std::string digits = std::to_string(number);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Seconds(double seconds) {
  return Fixed(seconds, seconds < 10 ? 3 : seconds < 100 ? 2 : 1);
}

double MemoryLimitMb(const Row& row) {
  if (!std::isnan(row.peak_limit_mb)) return row.peak_limit_mb;
  return kMemorySourceFactor * row.source_mb + kMemoryAllowanceMb;
}

// A figure, or "–" where it was not measured.
std::string OrDash(double value, const std::string& text) {
  return std::isnan(value) ? std::string("–") : text;
}

// The engine's folder must hold exactly the floor's files and bytes.
void VerifyAgainstFloor(const std::string& workload, const InstallFolders& engine,
                        const InstallFolders& floor, Report& report) {
  size_t files = 0;
  const std::string difference = CompareTrees(engine.root, floor.root, files);
  if (!difference.empty()) {
    throw BenchError(workload + ": the engine's output differs from the floor's: " + difference);
  }
  report.notes.push_back(workload + ": the engine's " + WithCommas(files) +
                         " files (record files, source and text copy) equal the floor's byte for "
                         "byte");
}

// Every record file the reference left, in both charting programs' folders,
// must be the engine's file of the same stock, byte for byte.
void VerifyAgainstReference(const std::string& workload, const InstallFolders& engine,
                            const InstallFolders& reference, Report& report) {
  size_t files = 0;
  for (const auto& [actual, expected] :
       {std::pair{engine.orvane, reference.orvane}, std::pair{engine.dzh, reference.dzh}}) {
    size_t compared = 0;
    const std::string difference = CompareFilesOf(actual, expected, compared);
    if (!difference.empty()) {
      throw BenchError(workload +
                       ": the engine's record files differ from the reference's: " + difference);
    }
    files += compared;
  }
  report.notes.push_back(workload + ": the reference's " + WithCommas(files) +
                         " record files equal the engine's byte for byte");
}

void ExpectNewRecords(const std::string& workload, const InstallRun& floor, uint64_t expected) {
  if (floor.new_records != expected) {
    throw BenchError(workload + ": " + WithCommas(floor.new_records) + " new records, expected " +
                     WithCommas(expected));
  }
}

// The best of kRepeats runs of the engine and of the floor, taken in turns
// from the same starting state, so that a busy moment of the machine does
// not decide a figure. Peaks are the highest seen. The Orvane part is NAN
// where it is not timed apart.
struct Measured {
  double engine_orvane = HUGE_VAL;
  double engine_total = HUGE_VAL;
  double floor_orvane = HUGE_VAL;
  double floor_total = HUGE_VAL;
  double peak_orvane_mb = 0;
  double peak_mb = 0;
};

// The smaller of two times where either may be NAN (not measured).
double Least(double best, double seen) { return std::isnan(seen) ? seen : std::min(best, seen); }

struct EngineAndFloor {
  InstallFolders engine, floor;
};

// `reset` brings both folders back to the starting state between runs;
// `expected_records` is what the floor must find new in each run.
Measured MeasureEngineAndFloor(Bench& bench, const std::string& workload, EngineCommand command,
                               const EngineAndFloor& folders, const std::string& name,
                               uint64_t expected_records, const std::function<void()>& reset) {
  Measured best;
  for (int run_number = 0; run_number < kRepeats; ++run_number) {
    if (run_number > 0) reset();
    const InstallRun run = bench.installers.Engine(command, folders.engine, name);
    best.engine_orvane = Least(best.engine_orvane, run.orvane_seconds);
    best.engine_total = std::min(best.engine_total, run.total_seconds);
    best.peak_orvane_mb = std::max(best.peak_orvane_mb, run.orvane_peak_mb);
    best.peak_mb = std::max(best.peak_mb, run.peak_mb);

    const InstallRun floor = bench.installers.Floor(command, folders.floor, name);
    ExpectNewRecords(workload, floor, expected_records);
    best.floor_orvane = Least(best.floor_orvane, floor.orvane_seconds);
    best.floor_total = std::min(best.floor_total, floor.total_seconds);
  }
  return best;
}

// 5,000 stocks, one new day each, into record files holding 2,500 days.
void RunDaily(const std::string& work, Bench& bench) {
  const Sizes& sizes = bench.sizes;
  const std::string name = "1daily.txt";
  const std::vector<Stock> stocks = MakeStocks(sizes.daily_stocks);
  const std::vector<uint32_t> history = TradingDaysUntil(sizes.history_days, 2026, 1, 2);
  const std::string source = OrvaneSource(stocks, {20260105});

  const EngineAndFloor folders{MakeInstallFolders(work + "/daily/engine"),
                               MakeInstallFolders(work + "/daily/floor")};
  const InstallFolders reference = MakeInstallFolders(work + "/daily/reference");
  const std::vector<const InstallFolders*> prepared = {&folders.engine, &folders.floor, &reference};
  for (const InstallFolders* each : prepared) {
    WriteWholeFile(each->source + name, source);
    CreateFolders(each->orvane + "/t0002/signals/signals_user_1");
  }
  for (const Stock& stock : stocks) {
    const std::string records = HistoryRecords(stock, history);
    for (const InstallFolders* each : prepared) {
      WriteWholeFile(OrvaneRecordFile(each->orvane, "1", stock), records);
    }
  }
  // Installs only append, so cutting the files back restores the history.
  const auto reset = [&] {
    for (const Stock& stock : stocks) {
      for (const InstallFolders* each : {&folders.engine, &folders.floor}) {
        std::filesystem::resize_file(OrvaneRecordFile(each->orvane, "1", stock),
                                     history.size() * 8);
      }
    }
  };
  const Measured best = MeasureEngineAndFloor(bench, "daily", EngineCommand::kOrvane, folders, name,
                                              stocks.size(), reset);
  uint64_t reference_lines = 0;
  const double reference_seconds =
      TimeSeconds([&] { reference_lines = LineByLineOrvaneImport(reference, name); });
  if (reference_lines != stocks.size()) {
    throw BenchError("daily: the reference read the wrong lines");
  }

  VerifyAgainstFloor("daily", folders.engine, folders.floor, bench.report);
  VerifyAgainstReference("daily", folders.engine, reference, bench.report);
  bench.report.rows.push_back(Row{"daily", stocks.size(), best.engine_total, reference_seconds,
                                  best.floor_total, bench.FloorLimit("daily"), best.peak_mb,
                                  static_cast<double>(source.size()) / kMb,
                                  bench.MinReferenceSpeedup("daily")});
}

// One-click installs of a workload by the engine and the floor (best of
// kRepeats) and, given a `reference` folder, by the reference on its
// sample (once). Adds an Orvane row where that part is timed apart, and a
// one-click row.
void RunOneClick(Bench& bench, const std::string& workload, const EngineAndFloor& folders,
                 const InstallFolders* reference, const std::string& name, uint64_t lines,
                 uint64_t sample_lines, double source_mb, uint64_t expected_records,
                 const std::function<void()>& reset) {
  const Measured best = MeasureEngineAndFloor(bench, workload, EngineCommand::kOneClick, folders,
                                              name, expected_records, reset);
  double reference_orvane = NAN;
  double reference_dzh = NAN;
  double reference_scale = NAN;
  if (reference != nullptr) {
    uint64_t reference_lines = 0;
    reference_orvane =
        TimeSeconds([&] { reference_lines += LineByLineOrvaneImport(*reference, name); });
    reference_dzh =
        TimeSeconds([&] { reference_lines += LineByLineDzhImport(*reference, "DZH_" + name); });
    if (reference_lines != 2 * sample_lines) {
      throw BenchError(workload + ": the reference read " + WithCommas(reference_lines) +
                       " lines, expected " + WithCommas(2 * sample_lines));
    }
    reference_scale = static_cast<double>(lines) / static_cast<double>(sample_lines);
  }

  VerifyAgainstFloor(workload, folders.engine, folders.floor, bench.report);
  if (reference != nullptr) VerifyAgainstReference(workload, folders.engine, *reference, bench.report);
  const auto speedup = [&](const std::string& row) {
    return reference != nullptr ? bench.MinReferenceSpeedup(row) : NAN;
  };
  if (!std::isnan(best.engine_orvane)) {
    const std::string row = workload + " (Orvane)";
    bench.report.rows.push_back(Row{row, lines, best.engine_orvane,
                                    reference_orvane * reference_scale, best.floor_orvane,
                                    bench.FloorLimit(row), best.peak_orvane_mb, source_mb,
                                    speedup(row), bench.PeakLimitMb(row)});
  }
  const std::string row = workload + " (one-click)";
  bench.report.rows.push_back(Row{row, 2 * lines, best.engine_total,
                                  (reference_orvane + reference_dzh) * reference_scale,
                                  best.floor_total, bench.FloorLimit(row), best.peak_mb, source_mb,
                                  speedup(row), bench.PeakLimitMb(row)});
}

// 1,000 stocks x 2,500 days into empty folders by one-click install, then
// the same again, which must find nothing new and change no record file.
void RunBackfillAndRerun(const std::string& work, Bench& bench) {
  const Sizes& sizes = bench.sizes;
  Report& report = bench.report;
  const std::string name = "1backfill.txt";
  const std::vector<Stock> stocks = MakeStocks(sizes.backfill_stocks);
  const std::vector<uint32_t> days = TradingDaysUntil(sizes.backfill_days, 2026, 1, 2);
  std::vector<Stock> sample;
  for (size_t i = 0; i < stocks.size(); i += sizes.reference_every) sample.push_back(stocks[i]);
  const uint64_t lines = stocks.size() * days.size();
  const uint64_t sample_lines = sample.size() * days.size();

  const EngineAndFloor folders{MakeInstallFolders(work + "/backfill/engine"),
                               MakeInstallFolders(work + "/backfill/floor")};
  const InstallFolders reference = MakeInstallFolders(work + "/backfill/reference");
  double source_mb = 0;
  {
    const std::string source = OrvaneSource(stocks, days);
    source_mb = static_cast<double>(source.size()) / kMb;
    WriteWholeFile(folders.engine.source + name, source);
    WriteWholeFile(folders.floor.source + name, source);
  }
  WriteWholeFile(reference.source + name, OrvaneSource(sample, days));
  report.notes.push_back(
      "reference: run once on " + WithCommas(sample.size()) + " of " + WithCommas(stocks.size()) +
      " backfill stocks (every " + std::to_string(sizes.reference_every) + "th, " +
      WithCommas(sample_lines) + " lines per import)" +
      (bench.windows
           ? std::string(", natively")
           : " and scaled ×" + Fixed(static_cast<double>(lines) / sample_lines, 0) + " by lines") +
      "; on all stocks for daily");

  const auto empty_folders = [&] {
    for (const InstallFolders* each : {&folders.engine, &folders.floor}) {
      std::filesystem::remove_all(each->orvane);
      std::filesystem::remove_all(each->dzh);
      std::filesystem::remove(each->source + "DZH_" + name);
      CreateFolders(each->orvane);
      CreateFolders(each->dzh);
    }
  };
  RunOneClick(bench, "backfill", folders, &reference, name, lines, sample_lines, source_mb,
              2 * lines, empty_folders);
  const double copy_mb = static_cast<double>(FileSize(folders.engine.source + "DZH_" + name)) / kMb;
  report.notes.push_back("backfill: source " + Fixed(source_mb, 1) + " MB, its DZH_ copy " +
                         Fixed(copy_mb, 1) + " MB; the memory limit counts the source");

  const auto before_orvane = TreeFingerprint(folders.engine.orvane);
  const auto before_dzh = TreeFingerprint(folders.engine.dzh);
  RunOneClick(bench, "re-run", folders, &reference, name, lines, sample_lines, source_mb, 0, [] {});
  if (TreeFingerprint(folders.engine.orvane) != before_orvane ||
      TreeFingerprint(folders.engine.dzh) != before_dzh) {
    throw BenchError("re-run: the engine changed a record file");
  }
  report.notes.push_back("re-run: all " + WithCommas(before_orvane.size() + before_dzh.size()) +
                         " record files unchanged, nothing new found");
}

// The whole market, 5,000 stocks x 2,500 days in one source file, into
// empty folders by one-click install: the size of a ten-year backfill of
// every stock, where what an install holds in memory shows. No reference:
// its line-by-line rule would take hours here; the floor's bytes check the
// engine's.
void RunWholeMarket(const std::string& work, Bench& bench) {
  const Sizes& sizes = bench.sizes;
  const std::string name = "1market.txt";
  const std::vector<Stock> stocks = MakeStocks(sizes.market_stocks);
  const std::vector<uint32_t> days = TradingDaysUntil(sizes.market_days, 2026, 1, 2);
  const uint64_t lines = stocks.size() * days.size();
  const EngineAndFloor folders{MakeInstallFolders(work + "/market/engine"),
                               MakeInstallFolders(work + "/market/floor")};
  double source_mb = 0;
  {
    const std::string source = OrvaneSource(stocks, days);
    source_mb = static_cast<double>(source.size()) / kMb;
    WriteWholeFile(folders.engine.source + name, source);
    WriteWholeFile(folders.floor.source + name, source);
  }
  // Each run's journal goes too: three of them would fill the disk with
  // what no later run reads.
  const auto empty_folders = [&] {
    for (const InstallFolders* each : {&folders.engine, &folders.floor}) {
      std::filesystem::remove_all(each->orvane);
      std::filesystem::remove_all(each->dzh);
      std::filesystem::remove(each->source + "DZH_" + name);
      std::filesystem::remove_all(each->root + "-journal");
      std::filesystem::remove_all(each->root + "-location");
      CreateFolders(each->orvane);
      CreateFolders(each->dzh);
    }
  };
  RunOneClick(bench, "whole market", folders, nullptr, name, lines, 0, source_mb, 2 * lines,
              empty_folders);
  const double copy_mb = static_cast<double>(FileSize(folders.engine.source + "DZH_" + name)) / kMb;
  bench.report.notes.push_back(
      "whole market: " + WithCommas(stocks.size()) + " stocks × " + WithCommas(days.size()) +
      " days in one source file of " + Fixed(source_mb, 1) + " MB, its DZH_ copy " +
      Fixed(copy_mb, 1) + " MB; no reference (its line-by-line rule would take hours); the "
      "peak is at most " + Fixed(kWholeMarketPeakLimitMb, 0) + " MB whatever the source's size");
  empty_folders();  // 2 GB the later rows do not need
}

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown CPU";
}

void PrintNativeTable(const Report& report) {
  std::printf(
      "| workload | lines | engine s | reference s | floor s | reference/engine | engine/floor | "
      "peak MB | source MB | limit MB |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Row& row : report.rows) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s× | %s | %s | %s |\n", row.workload.c_str(),
                WithCommas(row.lines).c_str(), Seconds(row.engine_seconds).c_str(),
                OrDash(row.reference_seconds, Seconds(row.reference_seconds)).c_str(),
                Seconds(row.floor_seconds).c_str(),
                OrDash(row.reference_seconds,
                       Fixed(row.reference_seconds / row.engine_seconds, 0) + "×")
                    .c_str(),
                Fixed(row.engine_seconds / row.floor_seconds, 2).c_str(),
                Fixed(row.peak_mb, 1).c_str(), Fixed(row.source_mb, 2).c_str(),
                Fixed(MemoryLimitMb(row), 1).c_str());
  }
}

void PrintShowTable(const Report& report) {
  std::printf(
      "| listing | records | s | records/s | peak MB | listing MB |\n"
      "|---|---:|---:|---:|---:|---:|\n");
  for (const ShowRow& row : report.show_rows) {
    std::printf("| %s | %s | %s | %s | %s | %s |\n", row.workload.c_str(),
                WithCommas(row.records).c_str(), Seconds(row.seconds).c_str(),
                WithCommas(static_cast<uint64_t>(row.records / row.seconds)).c_str(),
                Fixed(row.peak_mb, 1).c_str(), Fixed(row.listing_mb, 1).c_str());
  }
}

void PrintLookupTable(const Report& report) {
  std::printf(
      "| lookup | stocks | series | first run s | best s |\n"
      "|---|---:|---:|---:|---:|\n");
  for (const LookupRow& row : report.lookup_rows) {
    std::printf("| %s | %s | %zu | %s | %s |\n", row.workload.c_str(),
                WithCommas(row.stocks).c_str(), row.series, Seconds(row.first_seconds).c_str(),
                Seconds(row.best_seconds).c_str());
  }
}

void PrintUndoTable(const Report& report) {
  if (report.undo_rows.empty()) return;
  std::printf(
      "| undo | record files | install s | to the question s | whole undo s | undo/install | "
      "target |\n"
      "|---|---:|---:|---:|---:|---:|---:|\n");
  for (const UndoRow& row : report.undo_rows) {
    std::printf("| %s | %s | %s | %s | %s | %s× | ≤ %s× |\n", row.workload.c_str(),
                WithCommas(row.record_files).c_str(), Seconds(row.install_seconds).c_str(),
                Seconds(row.question_seconds).c_str(), Seconds(row.undo_seconds).c_str(),
                Fixed(row.undo_seconds / row.install_seconds, 2).c_str(),
                Fixed(row.limit, 1).c_str());
  }
}

void PrintLookTable(const Report& report) {
  if (report.look_rows.empty()) return;
  std::printf(
      "| look | stocks | install s | look s | look and install s | with/without |\n"
      "|---|---:|---:|---:|---:|---:|\n");
  for (const LookRow& row : report.look_rows) {
    std::printf("| %s | %s | %s | %s | %s | %s× |\n", row.workload.c_str(),
                WithCommas(row.stocks).c_str(), Seconds(row.install_seconds).c_str(),
                Seconds(row.look_seconds).c_str(), Seconds(row.with_look_seconds).c_str(),
                Fixed(row.with_look_seconds / row.install_seconds, 2).c_str());
  }
}

void PrintWineTable(const Report& report) {
  std::printf(
      "| workload | lines | velmora-install.exe s | velmora_floor.exe s | engine/floor | target | "
      "peak MB |\n"
      "|---|---:|---:|---:|---:|---:|---:|\n");
  for (const Row& row : report.rows) {
    std::printf("| %s | %s | %s | %s | %s× | ≤ %s× | %s |\n", row.workload.c_str(),
                WithCommas(row.lines).c_str(), Seconds(row.engine_seconds).c_str(),
                Seconds(row.floor_seconds).c_str(),
                Fixed(row.engine_seconds / row.floor_seconds, 2).c_str(),
                Fixed(row.floor_limit, 1).c_str(), Fixed(row.peak_mb, 1).c_str());
  }
}

// Every target of the run, each through `targets`, which prints its line.
void JudgeTargets(const Bench& bench, Targets& targets) {
  const Report& report = bench.report;
  for (const JournalRows& rows : report.journal_rows) JudgeJournalTargets(rows, targets);
  for (const Row& row : report.rows) {
    if (std::isnan(row.min_reference_speedup)) continue;
    const double speedup = row.reference_seconds / row.engine_seconds;
    targets.Check(speedup >= row.min_reference_speedup,
                  row.workload + " is " + Fixed(speedup, speedup < 10 ? 1 : 0) +
                      "× as fast as the reference (at least " +
                      Fixed(row.min_reference_speedup, 0) + "×)");
  }
  for (const Row& row : report.rows) {
    const double ratio = row.engine_seconds / row.floor_seconds;
    targets.Check(ratio <= row.floor_limit, row.workload + " takes " + Fixed(ratio, 2) +
                                                "× the floor's time (at most " +
                                                Fixed(row.floor_limit, 1) + "×)");
  }
  // The lookup in the process, its first run: the window runs it once.
  if (!report.lookup_rows.empty()) {
    const LookupRow& row = report.lookup_rows.front();
    targets.Check(row.first_seconds <= kLookupLimitSeconds,
                  "the lookup of one code among " + WithCommas(row.stocks) + " stocks × " +
                      std::to_string(row.series) + " series takes " + Seconds(row.first_seconds) +
                      " s (at most " + Seconds(kLookupLimitSeconds) + " s)");
  }
  for (const LookRow& row : report.look_rows) {
    const double ratio = row.with_look_seconds / row.install_seconds;
    targets.Check(ratio <= kLookLimit, row.workload + " takes " + Fixed(ratio, 2) +
                                           "× the install alone (at most " +
                                           Fixed(kLookLimit, 1) + "×)");
  }
  for (const UndoRow& row : report.undo_rows) {
    const double ratio = row.undo_seconds / row.install_seconds;
    targets.Check(ratio <= row.limit, row.workload + " takes " + Fixed(ratio, 2) +
                                          "× its install's time (at most " +
                                          Fixed(row.limit, 1) + "×)");
  }
  // The question of the large undo, which the window asks before anything.
  if (report.undo_rows.size() > 1) {
    const UndoRow& row = report.undo_rows.back();
    targets.Check(row.question_seconds <= kUndoQuestionLimitSeconds,
                  row.workload + " asks its question after " + Seconds(row.question_seconds) +
                      " s (at most " + Seconds(kUndoQuestionLimitSeconds) + " s)");
    if (!bench.windows) {
      targets.Check(row.undo_seconds <= kUndoLimitSeconds,
                    row.workload + " takes " + Seconds(row.undo_seconds) + " s (at most " +
                        Seconds(kUndoLimitSeconds) + " s)");
    }
  }
  for (const Row& row : report.rows) {
    // Under Wine its own memory would dominate a figure of the source's size.
    if (bench.windows && std::isnan(row.peak_limit_mb)) continue;
    const std::string limit =
        std::isnan(row.peak_limit_mb)
            ? "under 3 × " + Fixed(row.source_mb, 2) + " MB source + 64 MB = " +
                  Fixed(MemoryLimitMb(row), 1) + " MB"
            : "at most " + Fixed(row.peak_limit_mb, 0) + " MB";
    const bool met = std::isnan(row.peak_limit_mb) ? row.peak_mb < MemoryLimitMb(row)
                                                   : row.peak_mb <= row.peak_limit_mb;
    targets.Check(met, row.workload + " peaks at " + Fixed(row.peak_mb, 1) + " MB (" + limit + ")");
  }
  if (bench.windows) return;
  for (const ShowRow& row : report.show_rows) {
    const double speed = static_cast<double>(row.records) / row.seconds;
    targets.Check(speed >= kShowMinRecordsPerSecond,
                  row.workload + " lists " + WithCommas(static_cast<uint64_t>(speed)) +
                      " records a second (at least " +
                      WithCommas(static_cast<uint64_t>(kShowMinRecordsPerSecond)) + ")");
    targets.Check(row.peak_mb <= kShowPeakLimitMb, row.workload + " peaks at " +
                                                       Fixed(row.peak_mb, 1) + " MB (at most " +
                                                       Fixed(kShowPeakLimitMb, 0) + " MB)");
  }
}

void PrintNotes(const Bench& bench) {
  for (const std::string& note : bench.report.notes) std::printf("- %s\n", note.c_str());
  if (bench.windows) {
    std::printf(
        "- floor: velmora_floor.exe reads the source once, writes the text copy once, and opens "
        "each record file once (creating it when missing) to read it, append its new records "
        "with one write and close it\n"
        "- velmora-install.exe and velmora_floor.exe: timed from start to end of the Wine "
        "process, peak MB is that process's maximum resident set (Wine's own included)\n"
        "- show: velmora-install.exe timed alike, its listing written to a file\n");
  } else {
    std::printf(
        "- floor: the source read once; each record file opened once (created when missing), "
        "read, appended to once and closed; the text copy written once\n"
        "- engine: timed inside a fresh child process around the command; peak MB is that "
        "process's VmHWM\n"
        "- show: velmora-install (the native Release build) timed from start to end of its "
        "process, its listing written to a file; peak MB is that process's maximum resident "
        "set\n");
  }
  std::printf("- engine and floor: best of %d runs from the same starting state\n", kRepeats);
}

std::string AsciiOnly(const std::string& path) {
  for (unsigned char c : path) {
    if (c >= 0x80) throw BenchError("the work folder " + path + " must have an ASCII path");
  }
  return path;
}

// Which rows run: all of them, unless some are asked for alone.
struct OnlyRows {
  bool lookup = false;
  bool undo = false;
  bool look = false;
  bool journal = false;
  bool market = false;
  bool any() const { return lookup || undo || look || journal || market; }
};

int Run(bool small, bool keep, OnlyRows only, const std::string& windows_build) {
  const auto start = std::chrono::steady_clock::now();
  const Sizes& sizes = small ? kSmallSizes : kFullSizes;
  const bool windows = !windows_build.empty();
  WorkFolder work(keep);
  std::printf("Velmora install benchmark%s%s: %s, %u threads available (the engine uses one)\n\n",
              windows ? " of the Windows build under Wine" : "", small ? " (--small)" : "",
              CpuModel().c_str(), std::thread::hardware_concurrency());
  std::fflush(stdout);

  NativeInstallers native;
  std::unique_ptr<WineInstallers> wine;
  if (windows) {
    AsciiOnly(work.path());
    wine = std::make_unique<WineInstallers>(windows_build);
  }
  Bench bench{sizes, windows ? static_cast<Installers&>(*wine) : native, windows, {}};
  if (windows) {
    bench.report.notes.push_back(
        "a Wine process start and end alone (velmora-install.exe --version) takes " +
        Seconds(wine->StartSeconds()) + " s; each Wine figure includes one");
  }
  const auto as_it_is = [](const std::string& text) { return text; };
  // Code page 936 of the Chinese Windows the benchmark runs under Wine is
  // the POSIX layer's GBK.
  const std::unique_ptr<Os> gbk = MakeSystemOs();
  const auto from_gbk = [&gbk](const std::string& bytes) {
    return Utf16ToUtf8(gbk->DecodeAnsi(bytes));
  };
  const ShowProgram show_program =
      windows ? ShowProgram{{"wine", wine->installer()}, WinePath, from_gbk}
              : ShowProgram{{VELMORA_INSTALL_PROGRAM}, as_it_is, as_it_is};
  if (!only.any()) {
    RunDaily(work.path(), bench);
    RunBackfillAndRerun(work.path(), bench);
  }
  if (!only.any() || only.market) RunWholeMarket(work.path(), bench);
  if (!only.any()) {
    bench.report.show_rows = RunShowBench(work.path() + "/show", show_program, sizes.show_records,
                                          kRepeats, bench.report.notes);
  }
  if (!only.any() || only.lookup) {
    const ShowProgram lookup_program =
        windows ? ShowProgram{{"wine", windows_build + "/bench/velmora_lookup.exe"}, WinePath,
                              as_it_is}
                : ShowProgram{{VELMORA_LOOKUP_PROGRAM}, as_it_is, as_it_is};
    bench.report.lookup_rows = RunLookupBench(work.path() + "/lookup", lookup_program,
                                              show_program, sizes.lookup_stocks, kRepeats,
                                              bench.report.notes);
  }
  if (!windows && (!only.any() || only.look)) {
    bench.report.look_rows.push_back(RunLookBench(work.path() + "/look", sizes.daily_stocks,
                                                  sizes.history_days, kRepeats,
                                                  bench.report.notes));
  }
  if (!only.any() || only.undo) {
    const UndoSizes undo_sizes{sizes.undo_daily_stocks, sizes.history_days, sizes.backfill_stocks,
                               sizes.backfill_days};
    bench.report.undo_rows = RunUndoBench(work.path() + "/undo", undo_sizes,
                                          UndoPrograms{windows_build}, kRepeats,
                                          bench.report.notes);
  }

  if (!windows && (!only.any() || only.journal)) {
    bench.report.journal_rows.push_back(RunJournalBench(work.path() + "/journal", show_program,
                                                        sizes.backfill_stocks, sizes.backfill_days,
                                                        sizes.journal_entries, kRepeats,
                                                        bench.report.notes));
  }

  if (windows) {
    PrintWineTable(bench.report);
  } else {
    PrintNativeTable(bench.report);
  }
  std::printf("\n");
  PrintShowTable(bench.report);
  std::printf("\n");
  PrintLookupTable(bench.report);
  std::printf("\n");
  PrintUndoTable(bench.report);
  PrintLookTable(bench.report);
  for (const JournalRows& rows : bench.report.journal_rows) {
    std::printf("\n");
    PrintJournalTable(rows);
  }
  std::printf("\n");
  PrintNotes(bench);
  std::printf("\nTargets:\n");
  Targets targets;
  JudgeTargets(bench, targets);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("\nThe benchmark took %.1f s%s%s\n", elapsed, keep ? "; work folder kept: " : "",
              keep ? work.path().c_str() : "");
  return targets.PrintSummary();
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  using velmora::bench::kEngineChildFlag;
  using velmora::bench::kLaunchFlag;
  if (argc > 1 && std::string(argv[1]) == kLaunchFlag) {
    return velmora::bench::LaunchMain(argc, argv);
  }
  if (argc > 1 && std::string(argv[1]) == kEngineChildFlag) {
    return velmora::bench::EngineChildMain(argc, argv);
  }
  if (argc > 1 && std::string(argv[1]) == velmora::bench::kStockRowsChildFlag) {
    return velmora::bench::StockRowsChildMain(argc, argv);
  }
  bool stock_rows = false;
  bool small = false;
  bool keep = false;
  velmora::bench::OnlyRows only;
  std::string windows_build;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--small") {
      small = true;
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--lookup") {
      only.lookup = true;
    } else if (arg == "--undo") {
      only.undo = true;
    } else if (arg == "--stock-rows") {
      stock_rows = true;
    } else if (arg == "--look") {
      only.look = true;
    } else if (arg == "--journal") {
      only.journal = true;
    } else if (arg == "--market") {
      only.market = true;
    } else if (arg == "--windows" && i + 1 < argc && argv[i + 1][0] != '\0') {
      windows_build = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--small] [--keep] [--lookup] [--undo] [--stock-rows] [--look] "
                   "[--journal] [--market] [--windows BUILD]\n",
                   argv[0]);
      return 2;
    }
  }
  try {
    if (stock_rows) return velmora::bench::RunStockRowsBench(small, keep);
    return velmora::bench::Run(small, keep, only, windows_build);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::printf("\nFAIL: %s\n", error.what());
    return 1;
  }
}
