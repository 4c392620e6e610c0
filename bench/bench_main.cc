// velmora_bench: times the install engine against the literal line-by-line
// rule (the reference) and against the least work that leaves the same bytes
// (the floor), on workloads it generates in a temporary folder, and checks
// that the engine's files equal the floor's byte for byte.
//
//   velmora_bench [--small] [--keep]
//     --small  a tenth of the stocks and days, for profiling runs
//     --keep   leave the work folder in place and print its path

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_data.h"
#include "bench/engine_child.h"
#include "bench/floor_install.h"
#include "bench/line_by_line.h"

namespace velmora::bench {
namespace {

constexpr double kMb = 1024.0 * 1024.0;
constexpr double kMinReferenceSpeedup = 100;
constexpr double kMaxFloorRatio = 3;
constexpr double kMemorySourceFactor = 3;
constexpr double kMemoryAllowanceMb = 64;
constexpr int kRepeats = 3;  // runs of the engine and the floor; the best counts

struct Sizes {
  size_t daily_stocks;
  size_t history_days;     // already in each daily record file
  size_t backfill_stocks;
  size_t backfill_days;
  size_t reference_every;  // the reference runs on every n-th backfill stock
};
constexpr Sizes kFullSizes{5000, 2500, 1000, 2500, 50};
constexpr Sizes kSmallSizes{500, 250, 100, 250, 10};

// One line of the results table.
struct Row {
  std::string workload;
  uint64_t lines = 0;
  double engine_seconds = 0;
  double reference_seconds = 0;  // scaled to the whole workload
  double floor_seconds = 0;
  double peak_mb = 0;
  double source_mb = 0;
  bool checks_reference_target = false;
};

struct Report {
  std::vector<Row> rows;
  std::vector<std::string> notes;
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

double TimeSeconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
  return kMemorySourceFactor * row.source_mb + kMemoryAllowanceMb;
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

void ExpectNewRecords(const std::string& workload, const FloorInstall& floor, uint64_t expected) {
  if (floor.new_records() != expected) {
    throw BenchError(workload + ": " + WithCommas(floor.new_records()) + " new records, expected " +
                     WithCommas(expected));
  }
}

// The best of kRepeats runs of the engine and of the floor, taken in turns
// from the same starting state, so that a busy moment of the machine does
// not decide a figure. Peaks are the highest seen.
struct Measured {
  double engine_orvane = HUGE_VAL;
  double engine_total = HUGE_VAL;
  double floor_orvane = HUGE_VAL;
  double floor_total = HUGE_VAL;
  double peak_orvane_mb = 0;
  double peak_mb = 0;
};

struct EngineAndFloor {
  InstallFolders engine, floor;
};

// `reset` brings both folders back to the starting state between runs;
// `expected_records` is what the floor must find new in each run.
Measured MeasureEngineAndFloor(const std::string& workload, EngineCommand command,
                               const EngineAndFloor& folders, const std::string& name,
                               uint64_t expected_records, const std::function<void()>& reset) {
  Measured best;
  for (int run_number = 0; run_number < kRepeats; ++run_number) {
    if (run_number > 0) reset();
    const EngineRun run = RunEngineInChild(command, folders.engine);
    best.engine_orvane = std::min(best.engine_orvane, run.orvane_seconds);
    best.engine_total = std::min(best.engine_total, run.total_seconds);
    best.peak_orvane_mb = std::max(best.peak_orvane_mb, run.orvane_peak_mb);
    best.peak_mb = std::max(best.peak_mb, run.peak_mb);

    FloorInstall floor(folders.floor, name);
    const double orvane = TimeSeconds([&] { floor.InstallOrvane(); });
    const double dzh =
        command == EngineCommand::kOneClick ? TimeSeconds([&] { floor.InstallDzh(); }) : 0;
    ExpectNewRecords(workload, floor, expected_records);
    best.floor_orvane = std::min(best.floor_orvane, orvane);
    best.floor_total = std::min(best.floor_total, orvane + dzh);
  }
  return best;
}

// 5,000 stocks, one new day each, into record files holding 2,500 days.
void RunDaily(const std::string& work, const Sizes& sizes, Report& report) {
  const std::string name = "1daily.txt";
  const std::vector<Stock> stocks = MakeStocks(sizes.daily_stocks);
  const std::vector<uint32_t> history = TradingDaysUntil(sizes.history_days, 2026, 1, 2);
  const std::string source = OrvaneSource(stocks, {20260105});

  const EngineAndFloor folders{MakeInstallFolders(work + "/daily/engine"),
                     MakeInstallFolders(work + "/daily/floor")};
  const InstallFolders reference = MakeInstallFolders(work + "/daily/reference");
  for (const InstallFolders* each : {&folders.engine, &folders.floor, &reference}) {
    WriteWholeFile(each->source + name, source);
    CreateFolders(each->orvane + "/t0002/signals/signals_user_1");
  }
  for (const Stock& stock : stocks) {
    const std::string records = HistoryRecords(stock, history);
    for (const InstallFolders* each : {&folders.engine, &folders.floor, &reference}) {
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
  const Measured best =
      MeasureEngineAndFloor("daily", EngineCommand::kOrvane, folders, name, stocks.size(), reset);
  uint64_t lines = 0;
  const double reference_seconds =
      TimeSeconds([&] { lines = LineByLineOrvaneImport(reference, name); });

  VerifyAgainstFloor("daily", folders.engine, folders.floor, report);
  report.rows.push_back(Row{"daily", lines, best.engine_total, reference_seconds,
                            best.floor_total, best.peak_mb,
                            static_cast<double>(source.size()) / kMb, false});
}

// One-click installs of the backfill by the engine and the floor (best of
// kRepeats) and by the reference on its sample (once). Adds an Orvane row
// and a one-click row.
void RunOneClick(const std::string& workload, const EngineAndFloor& folders,
                 const InstallFolders& reference, const std::string& name, uint64_t lines,
                 uint64_t sample_lines, double source_mb, uint64_t expected_records,
                 const std::function<void()>& reset, Report& report) {
  const Measured best = MeasureEngineAndFloor(workload, EngineCommand::kOneClick, folders, name,
                                              expected_records, reset);
  uint64_t reference_lines = 0;
  const double reference_orvane =
      TimeSeconds([&] { reference_lines += LineByLineOrvaneImport(reference, name); });
  const double reference_dzh =
      TimeSeconds([&] { reference_lines += LineByLineDzhImport(reference, "DZH_" + name); });
  if (reference_lines != 2 * sample_lines) {
    throw BenchError(workload + ": the reference read " + WithCommas(reference_lines) +
                     " lines, expected " + WithCommas(2 * sample_lines));
  }
  const double reference_scale =
      static_cast<double>(lines) / static_cast<double>(sample_lines);

  VerifyAgainstFloor(workload, folders.engine, folders.floor, report);
  const bool backfill = workload == "backfill";
  report.rows.push_back(Row{workload + " (Orvane)", lines, best.engine_orvane,
                            reference_orvane * reference_scale, best.floor_orvane,
                            best.peak_orvane_mb, source_mb, backfill});
  report.rows.push_back(Row{workload + " (one-click)", 2 * lines, best.engine_total,
                            (reference_orvane + reference_dzh) * reference_scale,
                            best.floor_total, best.peak_mb, source_mb, backfill});
}

// 1,000 stocks x 2,500 days into empty folders by one-click install, then
// the same again, which must find nothing new and change no record file.
void RunBackfillAndRerun(const std::string& work, const Sizes& sizes, Report& report) {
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
      "reference: run once on " + WithCommas(sample.size()) + " of " +
      WithCommas(stocks.size()) + " backfill stocks (every " +
      std::to_string(sizes.reference_every) + "th, " + WithCommas(sample_lines) +
      " lines per import) and scaled ×" + Fixed(static_cast<double>(lines) / sample_lines, 0) +
      " by lines; on all stocks for daily");

  const auto empty_folders = [&] {
    for (const InstallFolders* each : {&folders.engine, &folders.floor}) {
      std::filesystem::remove_all(each->orvane);
      std::filesystem::remove_all(each->dzh);
      std::filesystem::remove(each->source + "DZH_" + name);
      CreateFolders(each->orvane);
      CreateFolders(each->dzh);
    }
  };
  RunOneClick("backfill", folders, reference, name, lines, sample_lines, source_mb, 2 * lines,
              empty_folders, report);
  const double copy_mb =
      static_cast<double>(FileSize(folders.engine.source + "DZH_" + name)) / kMb;
  report.notes.push_back("backfill: source " + Fixed(source_mb, 1) + " MB, its DZH_ copy " +
                         Fixed(copy_mb, 1) + " MB; the memory limit counts the source");

  const auto before_orvane = TreeFingerprint(folders.engine.orvane);
  const auto before_dzh = TreeFingerprint(folders.engine.dzh);
  RunOneClick("re-run", folders, reference, name, lines, sample_lines, source_mb, 0, [] {},
              report);
  if (TreeFingerprint(folders.engine.orvane) != before_orvane ||
      TreeFingerprint(folders.engine.dzh) != before_dzh) {
    throw BenchError("re-run: the engine changed a record file");
  }
  report.notes.push_back("re-run: all " + WithCommas(before_orvane.size() + before_dzh.size()) +
                         " record files unchanged, nothing new found");
}

std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown CPU";
}

void PrintTable(const Report& report) {
  std::printf(
      "| workload | lines | engine s | reference s | floor s | reference/engine | engine/floor | "
      "peak MB | source MB | limit MB |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Row& row : report.rows) {
    std::printf("| %s | %s | %s | %s | %s | %s× | %s× | %s | %s | %s |\n", row.workload.c_str(),
                WithCommas(row.lines).c_str(), Seconds(row.engine_seconds).c_str(),
                Seconds(row.reference_seconds).c_str(), Seconds(row.floor_seconds).c_str(),
                Fixed(row.reference_seconds / row.engine_seconds, 0).c_str(),
                Fixed(row.engine_seconds / row.floor_seconds, 2).c_str(),
                Fixed(row.peak_mb, 1).c_str(), Fixed(row.source_mb, 2).c_str(),
                Fixed(MemoryLimitMb(row), 1).c_str());
  }
}

// Prints one line per target and workload; true when all are met.
bool PrintTargets(const Report& report) {
  bool all_met = true;
  auto print = [&](bool met, const std::string& text) {
    all_met = all_met && met;
    std::printf("- %s %s\n", met ? "met:   " : "MISSED:", text.c_str());
  };
  for (const Row& row : report.rows) {
    if (!row.checks_reference_target) continue;
    const double speedup = row.reference_seconds / row.engine_seconds;
    print(speedup >= kMinReferenceSpeedup,
          row.workload + " is " + Fixed(speedup, 0) + "× faster than the reference (at least " +
              Fixed(kMinReferenceSpeedup, 0) + "×)");
  }
  for (const Row& row : report.rows) {
    const double ratio = row.engine_seconds / row.floor_seconds;
    print(ratio <= kMaxFloorRatio, row.workload + " takes " + Fixed(ratio, 2) +
                                       "× the floor's time (at most " +
                                       Fixed(kMaxFloorRatio, 0) + "×)");
  }
  for (const Row& row : report.rows) {
    print(row.peak_mb < MemoryLimitMb(row),
          row.workload + " peaks at " + Fixed(row.peak_mb, 1) + " MB (under 3 × " +
              Fixed(row.source_mb, 2) + " MB source + 64 MB = " +
              Fixed(MemoryLimitMb(row), 1) + " MB)");
  }
  return all_met;
}

int Run(bool small, bool keep) {
  const auto start = std::chrono::steady_clock::now();
  const Sizes& sizes = small ? kSmallSizes : kFullSizes;
  WorkFolder work(keep);
  std::printf("Velmora install benchmark%s: %s, %u threads available (the engine uses one)\n\n",
              small ? " (--small)" : "", CpuModel().c_str(), std::thread::hardware_concurrency());
  std::fflush(stdout);

  Report report;
  RunDaily(work.path(), sizes, report);
  RunBackfillAndRerun(work.path(), sizes, report);

  PrintTable(report);
  std::printf("\n");
  for (const std::string& note : report.notes) std::printf("- %s\n", note.c_str());
  std::printf(
      "- floor: the source read once; each new record file written once, each existing one read "
      "once and appended to once; the text copy written once\n"
      "- engine: timed inside a fresh child process around the command; peak MB is that "
      "process's VmHWM\n"
      "- engine and floor: best of %d runs from the same starting state\n\nTargets:\n",
      kRepeats);
  const bool all_met = PrintTargets(report);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("\n%s; the benchmark took %.1f s%s%s\n",
              all_met ? "All targets met" : "Some targets MISSED", elapsed,
              keep ? "; work folder kept: " : "", keep ? work.path().c_str() : "");
  return 0;
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  using velmora::bench::kEngineChildFlag;
  if (argc > 1 && std::string(argv[1]) == kEngineChildFlag) {
    return velmora::bench::EngineChildMain(argc, argv);
  }
  bool small = false;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--small") {
      small = true;
    } else if (arg == "--keep") {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: %s [--small] [--keep]\n", argv[0]);
      return 2;
    }
  }
  try {
    return velmora::bench::Run(small, keep);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::printf("\nFAIL: %s\n", error.what());
    return 1;
  }
}
