// The benchmark's generated market and its file helpers: stocks, trading
// days and value texts, source files in the Orvane line layout, record files
// that already hold a history, and the comparisons of what two installs
// leave behind. Everything is deterministic, so two folders generated alike
// hold the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bench {

// A failure of the benchmark itself (a wrong result, a file it cannot
// write); main prints it after "FAIL:".
class BenchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where one install reads and writes, as native paths. `source` ends in "/".
struct InstallFolders {
  std::string root;    // holds the three below
  std::string orvane;  // OrvaneDir
  std::string dzh;     // DzhDir
  std::string source;  // SourceDir
};
InstallFolders MakeInstallFolders(const std::string& root);

struct Stock {
  char market = '1';  // '0' or '1'
  std::string code;   // 6 digits
};

// `count` stocks, markets 1 and 0 alternating, codes unique within a market.
std::vector<Stock> MakeStocks(size_t count);

// Days from 1970-01-01 to a Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

// `count` weekdays as YYYYMMDD, ascending, none after the given date.
std::vector<uint32_t> TradingDaysUntil(size_t count, int year, int month, int day);

// The value text of a stock on a day, as a trader's tool writes it: up to 4
// decimals, either sign, and now and then an empty field.
std::string ValueText(const Stock& stock, uint32_t date);

// A source file in the Orvane layout ("1 600000 20260105 12.5", CR LF):
// for each date, one line per stock in the given order.
std::string OrvaneSource(const std::vector<Stock>& stocks, const std::vector<uint32_t>& dates);

// Appends one 8-byte record: key, then the IEEE single value, each least
// significant byte first.
void AppendRecord(std::string& out, uint32_t key, float value);

// A record file holding one record per date, keys YYYYMMDD.
std::string HistoryRecords(const Stock& stock, const std::vector<uint32_t>& dates);

// The Orvane record file of a stock below OrvaneDir, for source files
// beginning with `number`.
std::string OrvaneRecordFile(const std::string& orvane_dir, const std::string& number,
                             const Stock& stock);

void CreateFolders(const std::string& path);
void WriteWholeFile(const std::string& path, std::string_view bytes);
std::string ReadWholeFile(const std::string& path);
uint64_t FileSize(const std::string& path);

// A fingerprint of every file below `root`: relative path -> size and hash.
std::map<std::string, std::pair<uint64_t, uint64_t>> TreeFingerprint(const std::string& root);

// Empty when both folders hold the same files with the same bytes, else the
// first difference. `files_compared` counts the files of `expected`.
std::string CompareTrees(const std::string& actual, const std::string& expected,
                         size_t& files_compared);

// As CompareTrees, but `actual` may also hold files that `expected` does
// not: for an install on a sample of the stocks.
std::string CompareFilesOf(const std::string& actual, const std::string& expected,
                           size_t& files_compared);

}  // namespace velmora::bench
