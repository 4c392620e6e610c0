/*
 * Times a journaled daily install in this process, alone and then with a look at its source file
 * just before it, and keeps the fastest time of each. The folders, the source file and the record
 * histories are built once; after that every run hands the same request to both steps. The record
 * files are cut back after each install, outside the timers, so both measurements start from files
 * of equal length.
 */
#include "bench/look_bench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/unicode.h"
#include "bench/bench_data.h"
#include "check/install_look.h"
#include "config/location_file.h"
#include "install/install_run.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora::bench {
namespace {

constexpr char kSourceName[] = "1daily.txt";

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Any outcome but kInstalled throws, so a failed install never counts as a fast one.
void Install(Os& os, const InstallRequest& request) {
  RunJournaledInstall(request, os, [](const CommandResult& result) {
    if (result.outcome != CommandOutcome::kInstalled) {
      throw BenchError("look: the daily install failed: " + Utf16ToUtf8(result.error.message));
    }
  });
}

// Takes its folders, conversions, command and left_out from the request Install gets, so both work
// on the same input.
void Look(Os& os, const InstallRequest& request) {
  const FailingLines found = LookForFailingLines(request.folders, request.conversions, os,
                                                 request.command, request.left_out);
  if (found.count != 0) throw BenchError("look: it found a problem in a good source file");
}

}  // namespace

LookRow RunLookBench(const std::string& work, size_t stocks, size_t history_days, int repeats,
                     std::vector<std::string>& notes) {
  const InstallFolders folders = MakeInstallFolders(work);
  const std::vector<Stock> all = MakeStocks(stocks);
  const std::vector<uint32_t> history = TradingDaysUntil(history_days, 2026, 1, 2);
  // The one source day, 2026-01-05, comes after the history's end date of 2026-01-02, so the
  // install has a new record to append for each stock.
  WriteWholeFile(folders.source + kSourceName, OrvaneSource(all, {20260105}));
  CreateFolders(folders.orvane + "/t0002/signals/signals_user_1");
  for (const Stock& stock : all) {
    WriteWholeFile(OrvaneRecordFile(folders.orvane, "1", stock), HistoryRecords(stock, history));
  }
  // Installs only append, so cutting the files back restores the history.
  const auto reset = [&] {
    for (const Stock& stock : all) {
      // A record is 8 bytes: with 250 days of history the file is cut from 2008 bytes back to
      // 2000. Without this the next install would find its day already present.
      std::filesystem::resize_file(OrvaneRecordFile(folders.orvane, "1", stock),
                                   history.size() * 8);
    }
  };
  std::unique_ptr<Os> os = MakeSystemOs();
  InstallRequest request;
  request.command = InstallCommand::kOrvane;
  request.folders.OrvaneDir = Utf8ToUtf16(folders.orvane);
  request.folders.DzhDir = Utf8ToUtf16(folders.dzh);
  request.folders.SourceDir = Utf8ToUtf16(folders.source);
  request.conversions.decimal_separator = os->DecimalSeparator();
  request.conversions.current_year = 2026;
  request.location_path = Utf8ToUtf16(folders.root + "/location.ini");  // the journal beside it

  LookRow row;
  row.workload = "daily with the look before it";
  row.stocks = stocks;
  // A start value above any real time, for std::min to replace; it stays if repeats is 0.
  row.install_seconds = row.look_seconds = row.with_look_seconds = 1e9;
  for (int run = 0; run < repeats; ++run) {
    row.install_seconds = std::min(row.install_seconds, SecondsOf([&] { Install(*os, request); }));
    reset();
    double look = 0;
    const double both = SecondsOf([&] {
      // Nested timers: the outer figure includes this look.
      look = SecondsOf([&] { Look(*os, request); });
      Install(*os, request);
    });
    reset();
    // Each minimum is taken on its own, so the three figures may come from different runs and need
    // not add up.
    row.look_seconds = std::min(row.look_seconds, look);
    row.with_look_seconds = std::min(row.with_look_seconds, both);
  }
  notes.push_back("look: the daily Orvane install (journaled, in this process) alone and with "
                  "the check's reading of its source file before it, best of " +
                  std::to_string(repeats) + " each, taken in turns");
  return row;
}

}  // namespace velmora::bench
