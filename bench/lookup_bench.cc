/*
 * Builds a tree of record files, then times finding one stock in it in two ways. The lookup
 * program repeats the search inside one process and prints its own timings, which are parsed and
 * checked against the tree; the show command is started anew for every repeat and timed as a whole
 * process. Both run on the same tree, so the two rows can be compared. The tree's constants also
 * give the expected counts, so changing one changes the check with it.
 */
#include "bench/lookup_bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/child_process.h"

namespace velmora::bench {
namespace {

constexpr int kOrvaneFolders = 5;
constexpr int kDzhSeries = 5;
constexpr size_t kStockDays = 2500;  // the stock looked up; the others hold one day

std::string DzhName(const Stock& stock) {
  return std::string(stock.market == '0' ? "sz" : "sh") + stock.code + ".dat";
}

// The folders of both programs, every stock in every series; gives the
// stock looked up.
Stock MakeLookupTree(const std::string& work, size_t stock_count) {
  // There must be at least one stock, as the first one is the stock looked up.
  const std::vector<Stock> stocks = MakeStocks(stock_count);
  const std::vector<uint32_t> days = TradingDaysUntil(kStockDays, 2026, 1, 2);
  const Stock& wanted = stocks.front();
  const std::string wanted_records = HistoryRecords(wanted, days);
  // The other stocks all get this same 8-byte content, so their files exist to be passed over at
  // little cost in disk space.
  const std::string one_day = HistoryRecords(wanted, {days.back()});
  for (int n = 1; n <= kOrvaneFolders; ++n) {
    CreateFolders(work + "/orvane/t0002/signals/signals_user_" + std::to_string(n));
    for (const Stock& stock : stocks) {
      // Compares addresses, not fields: `wanted` refers to the first element of `stocks`, so
      // exactly that one gets the full history.
      WriteWholeFile(OrvaneRecordFile(work + "/orvane", std::to_string(n), stock),
                     &stock == &wanted ? wanted_records : one_day);
    }
  }
  std::string dzh_records;
  for (const uint32_t day : days) {
    const int64_t since_1970 = DaysFromCivil(day / 10000, day / 100 % 100, day % 100);
    // The key is the day's start in seconds: 20260102 is day 20455 since 1970, which gives
    // 1767312000. One value serves for all days, because the check counts records and does not
    // look at values.
    AppendRecord(dzh_records, static_cast<uint32_t>(since_1970 * 86400), 1.5f);
  }
  for (int s = 1; s <= kDzhSeries; ++s) {
    const std::string series = work + "/dzh/userdata/selfdata/series" + std::to_string(s) + "/";
    CreateFolders(series);
    for (const Stock& stock : stocks) {
      // The first 8 bytes are one whole record, that of the earliest day.
      WriteWholeFile(series + DzhName(stock),
                     &stock == &wanted ? dzh_records : dzh_records.substr(0, 8));
    }
  }
  CreateFolders(work + "/src");
  // Returned by value, since `wanted` refers into a vector that ends with this function.
  return wanted;
}

// With 5 folders and 5 series of 2500 days the lookup must report 10 files and 25000 records. A
// lookup that missed a file would look faster than it is, so a wrong count throws and gives no
// row.
void ExpectFound(const std::string& what, size_t files, unsigned long long records) {
  const size_t series = kOrvaneFolders + kDzhSeries;
  if (files != series || records != series * kStockDays) {
    throw BenchError(what + ": found " + std::to_string(files) + " files with " +
                     std::to_string(records) + " records, expected " + std::to_string(series) +
                     " with " + std::to_string(series * kStockDays));
  }
}

}  // namespace

std::vector<LookupRow> RunLookupBench(const std::string& work, const ShowProgram& lookup,
                                      const ShowProgram& show, size_t stocks, int repeats,
                                      std::vector<std::string>& notes) {
  const Stock wanted = MakeLookupTree(work, stocks);
  const std::string code = wanted.code;
  const size_t series = kOrvaneFolders + kDzhSeries;

  std::vector<std::string> args = lookup.command;
  for (const std::string& arg :
       {lookup.path(work + "/orvane"), lookup.path(work + "/dzh"), code, std::to_string(repeats)}) {
    args.push_back(arg);
  }
  const ChildRun run = RunChild(args);
  std::string result;
  // Both are required: an exit code of 0 and an "ok" line, whose rest goes into `result`.
  if (run.exit_code != 0 || !FindResultLine(run.output, "ok", result)) {
    throw BenchError("velmora_lookup failed: " + run.output);
  }
  std::istringstream fields(result);
  size_t files = 0;
  unsigned long long records = 0;
  LookupRow row{"lookup (in the process)", stocks, series, 0, 0};
  // The order is that of the printed line: files, records, first seconds, best seconds. If the
  // counts cannot be read they do not match, and the check below throws.
  fields >> files >> records >> row.first_seconds >> row.best_seconds;
  ExpectFound("lookup", files, records);
  std::vector<LookupRow> rows{row};

  // The whole console command, as a trader would run it.
  const std::string location = work + "/location.ini";
  // Each folder stands on the line after its heading, and all go through show.path, because the
  // program that reads them may need another form of path than this process.
  WriteWholeFile(location, "velmora\r\n\r\nOrvane\r\n" + show.path(work + "/orvane") +
                               "\r\nDZH\r\n" + show.path(work + "/dzh") + "\r\nsource\r\n" +
                               show.path(work + "/src") + "\r\n");
  // The best time starts at a huge value so that the first run replaces it in std::min.
  LookupRow whole{"show " + code + " (a process)", stocks, series, 0, 1e9};
  for (int i = 0; i < repeats; ++i) {
    std::vector<std::string> show_args = show.command;
    for (const std::string& arg : {std::string("show"), code, std::string("--location"),
                                   show.path(location)}) {
      show_args.push_back(arg);
    }
    const ChildRun shown = RunChild(show_args, work + "/show-code.txt");
    if (shown.exit_code != 0) throw BenchError("show " + code + " failed: " + shown.output);
    // The first run is kept apart because later ones can profit from files the system has cached
    // by then; it still takes part in the best time.
    if (i == 0) whole.first_seconds = shown.seconds;
    whole.best_seconds = std::min(whole.best_seconds, shown.seconds);
  }
  rows.push_back(whole);
  notes.push_back("lookup: " + std::to_string(stocks) + " stocks in each of " +
                  std::to_string(kOrvaneFolders) + " signals_user_N folders and " +
                  std::to_string(kDzhSeries) + " DZH series; the stock looked up (" + code +
                  ", a bare code: both markets are asked) holds " + std::to_string(kStockDays) +
                  " days in each, the others one day; first run and best of " +
                  std::to_string(repeats));
  return rows;
}

}  // namespace velmora::bench
