// The table benchmark: a 2.5-million-row table as a spreadsheet saves it
// ("CSV(逗号分隔)": GBK, a Chinese header, dropped zeros, quoted thousands)
// turned into its source file by the table command, against reading that
// source file line by line as the import reads it (the text reader and the
// line plan, no record file). Target: the table at most 1.5 times the
// reading, best of three each, for a table from outside the data folder
// (dropped on the window), which stays where it is; a table in the data
// folder is also moved into 表格, a copy made safe on the disk first, and
// that time is shown beside it. Exits 1 when the target is missed or the
// source file is not what the table holds. Run by hand:
// build/bench/bench/velmora_table_bench [--small].
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "base/unicode.h"
#include "tables/table_command.h"
#include "source/line_layouts.h"
#include "source/source_files.h"

namespace velmora::bench {
namespace {

constexpr double kTarget = 1.5;  // table time at most this many times the reading
constexpr int kRepeats = 3;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A table as the spreadsheet saves it: for each day one row per stock,
// Shenzhen codes without their leading zeros, dates as 2024/1/5, every
// 50th value with a thousands separator in quotes, every 97th an error.
std::string SpreadsheetTable(const std::vector<Stock>& stocks, const std::vector<uint32_t>& days,
                             uint64_t& records) {
  std::string table = "\xb9\xc9\xc6\xb1\xb4\xfa\xc2\xeb,\xc8\xd5\xc6\xda,\xca\xfd\xd6\xb5\r\n";
  records = 0;
  uint64_t row = 0;
  for (const uint32_t day : days) {
    const std::string date = std::to_string(day / 10000) + "/" + std::to_string(day / 100 % 100) +
                             "/" + std::to_string(day % 100);
    for (const Stock& stock : stocks) {
      ++row;
      const std::string code = stock.market == '0' ? std::to_string(std::stoi(stock.code))
                                                   : stock.code;
      std::string value = ValueText(stock, day);
      if (row % 97 == 0) value = "#N/A";
      if (row % 50 == 0 && !value.empty() && value != "#N/A") value = "\"1,234.5\"";
      if (!value.empty() && value != "#N/A") ++records;
      table += code + "," + date + "," + value + "\r\n";
    }
  }
  return table;
}

int Run(bool small) {
  const size_t stocks_count = small ? 250 : 2500;
  const std::vector<Stock> stocks = MakeStocks(stocks_count);
  const std::vector<uint32_t> days = TradingDaysUntil(1000, 2026, 12, 31);
  uint64_t expected_records = 0;
  const std::string table = SpreadsheetTable(stocks, days, expected_records);
  const uint64_t rows = stocks.size() * days.size();

  const std::string root =
      (std::filesystem::temp_directory_path() / ("velmora-table-bench-" +
                                                    std::to_string(Clock::now().time_since_epoch().count())))
          .string();
  std::filesystem::remove_all(root);
  const InstallFolders folders = MakeInstallFolders(root);
  std::unique_ptr<Os> os = MakeSystemOs();

  TableRequest request;
  request.folders.OrvaneDir = Utf8ToUtf16(folders.orvane);
  request.folders.DzhDir = Utf8ToUtf16(folders.dzh);
  request.folders.SourceDir = Utf8ToUtf16(folders.source);
  request.conversions = ConversionSettingsNow(os->DecimalSeparator());
  const std::string outside = root + "/desk/";
  CreateFolders(outside);
  WriteWholeFile(outside + "5bench.csv", table);
  const std::u16string source_path = request.folders.SourceDir + u"5bench.txt";

  double best_table = 1e30, best_read = 1e30, best_moved = 1e30;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    for (const bool in_data_folder : {false, true}) {
      std::filesystem::remove_all(folders.source + "\xe8\xa1\xa8\xe6\xa0\xbc");
      std::filesystem::remove(folders.source + "5bench.txt");
      if (in_data_folder) WriteWholeFile(folders.source + "5bench.csv", table);
      request.table_path = Utf8ToUtf16(in_data_folder ? folders.source : outside) + u"5bench.csv";
      const Clock::time_point start = Clock::now();
      const TableResult result = TidyTable(request, *os);
      (in_data_folder ? best_moved : best_table) =
          std::min(in_data_folder ? best_moved : best_table, Seconds(start));
      if (result.status != TableStatus::kWritten || result.look.records != expected_records ||
          result.moved_to.empty() == in_data_folder) {
        std::printf("FAIL: the table gave %llu records, not %llu: %s\n",
                    static_cast<unsigned long long>(result.look.records),
                    static_cast<unsigned long long>(expected_records),
                    Utf16ToUtf8(result.message).c_str());
        return 1;
      }
    }

    const Clock::time_point start = Clock::now();
    TextReader reader(*os, source_path);
    std::u16string line;
    LinePlan plan;
    uint64_t planned = 0;
    while (reader.NextLine(line)) {
      if (!PassesLineGate(line)) continue;
      PlanOrvaneLine(line, request.conversions, plan);
      if (plan.key.ok() && plan.value.ok()) ++planned;
    }
    best_read = std::min(best_read, Seconds(start));
    if (planned != expected_records) {
      std::printf("FAIL: the source file reads as %llu records, not %llu\n",
                  static_cast<unsigned long long>(planned),
                  static_cast<unsigned long long>(expected_records));
      return 1;
    }
  }
  std::filesystem::remove_all(root);

  const double ratio = best_table / best_read;
  std::printf("| workload | rows | table to source file s | reading the source file s | ratio | "
              "target | with the move into 表格 s |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  std::printf("| table%s | %llu | %.3f | %.3f | %.2f | <= %.1f | %.3f |\n",
              small ? " (small)" : "", static_cast<unsigned long long>(rows), best_table,
              best_read, ratio, kTarget, best_moved);
  const bool met = ratio <= kTarget;
  std::printf("%s\n", met ? "Target met" : "Target MISSED");
  return met ? 0 : 1;
}

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  try {
    return velmora::bench::Run(small);
  } catch (const std::exception& error) {
    std::printf("FAIL: %s\n", error.what());
    return 1;
  }
}
