/*
 * Generates the input of an install benchmark and compares the folders that installs leave. Stocks
 * and dates meet in ValueText, which both OrvaneSource and HistoryRecords call, so a stock has the
 * same value on a day in a source line and in a record. The read and write helpers throw
 * BenchError on failure, whereas the tree comparisons return a sentence on the first difference,
 * or an empty string.
 */
#include "bench/bench_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;

// Drops the result of fclose, which is enough for reading; WriteWholeFile closes its file itself
// to see that result.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Spreads a seed over all 64 bits, so that neighbouring dates or codes give unrelated values. The
// products wrap modulo 2^64 by design of unsigned arithmetic.
uint64_t SplitMix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Paths are relative to `root`, so that two trees can be compared. The sort is needed because
// directories are listed in no fixed order, and set_difference in CompareTrees requires sorted
// input.
std::vector<std::string> RegularFilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

InstallFolders MakeInstallFolders(const std::string& root) {
  InstallFolders folders{root, root + "/orvane", root + "/dzh", root + "/src/"};
  CreateFolders(folders.orvane);
  CreateFolders(folders.dzh);
  CreateFolders(folders.source);
  return folders;
}

std::vector<Stock> MakeStocks(size_t count) {
  std::vector<Stock> stocks;
  stocks.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    Stock stock;
    stock.market = i % 2 == 0 ? '1' : '0';
    // Pairs of stocks share i / 2, which keeps codes unique within a market: i = 0 gives 600000 in
    // market 1, i = 1 gives 000001 in market 0, i = 2 gives 600001 in market 1.
    const unsigned number = (stock.market == '1' ? 600000u : 1u) + static_cast<unsigned>(i / 2);
    char code[16];
    std::snprintf(code, sizeof code, "%06u", number);
    stock.code = code;
    stocks.push_back(std::move(stock));
  }
  return stocks;
}

// The civil-calendar day count of the proleptic Gregorian calendar, with
// years shifted to start in March so that the leap day comes last.
int64_t DaysFromCivil(int year, int month, int day) {
  const int64_t y = year - (month <= 2 ? 1 : 0);
  // Division truncates towards zero, so negative years are moved down first to land in the right
  // 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  // With March as month 0, the term in 153 gives the days before the month. 2000-03-01 is day 0 of
  // era 5, so the result is 5 * 146097 - 719468 = 11017.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  // The corrections take the leap days out before dividing by 365. On the last day of an era,
  // 146096, they leave 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  // Shifted months 0 to 9 are March to December; 10 and 11 are January and February, which belong
  // to the next calendar year.
  month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

std::vector<uint32_t> TradingDaysUntil(size_t count, int year, int month, int day) {
  std::vector<uint32_t> dates;
  dates.reserve(count);
  // Walks back from the given date, which is included if it is a weekday, until `count` days are
  // found; the reversal below makes them ascending. Only weekends are skipped, not holidays.
  for (int64_t days = DaysFromCivil(year, month, day); dates.size() < count; --days) {
    // 1970-01-01 was a Thursday: days % 7 gives 2 for Saturday, 3 for Sunday.
    const int64_t weekday = ((days % 7) + 7) % 7;
    if (weekday == 2 || weekday == 3) continue;
    int y = 0, m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    dates.push_back(static_cast<uint32_t>(y * 10000 + m * 100 + d));
  }
  std::reverse(dates.begin(), dates.end());
  return dates;
}

// The text depends on nothing but date, code and market, so each call for the same stock and day
// gives the same one.
std::string ValueText(const Stock& stock, uint32_t date) {
  uint64_t seed = date;
  for (char c : stock.code) seed = seed * 131 + static_cast<unsigned char>(c);
  seed = seed * 131 + static_cast<unsigned char>(stock.market);
  const uint64_t hash = SplitMix64(seed);
  // About one text in 500 is left empty.
  if (hash % 500 == 0) return std::string();
  // Ranges from -5000000 to 14999999, before the decimal point is set. The size and the number of
  // decimals come from different shifts of the hash.
  const int64_t scaled = static_cast<int64_t>((hash >> 8) % 20000000) - 5000000;
  const int decimals = static_cast<int>((hash >> 40) % 5);
  std::string digits = std::to_string(scaled < 0 ? -scaled : scaled);
  if (decimals > 0) {
    // Zeros in front ensure a digit before the point: 7 with 3 decimals becomes "0007" and then
    // "0.007".
    if (digits.size() <= static_cast<size_t>(decimals)) {
      digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
  }
  return scaled < 0 ? "-" + digits : digits;
}

std::string OrvaneSource(const std::vector<Stock>& stocks, const std::vector<uint32_t>& dates) {
  std::string text;
  // An estimate to save reallocations, not a limit: a line with a 6-digit code and an 8-digit date
  // can reach 29 characters.
  text.reserve(stocks.size() * dates.size() * 26);
  for (uint32_t date : dates) {
    const std::string date_text = std::to_string(date);
    for (const Stock& stock : stocks) {
      text += stock.market;
      text += ' ';
      text += stock.code;
      text += ' ';
      text += date_text;
      const std::string value = ValueText(stock, date);
      // An empty value drops its blank as well, so the line ends right after the date.
      if (!value.empty()) {
        text += ' ';
        text += value;
      }
      text += "\r\n";
    }
  }
  return text;
}

void AppendRecord(std::string& out, uint32_t key, float value) {
  static_assert(sizeof(float) == 4, "records hold IEEE single values");
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting fixes the byte order whatever the processor's own is: key 20260105, hexadecimal
  // 01352509, is written as 09 25 35 01.
  for (uint32_t field : {key, bits}) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((field >> shift) & 0xFF);
  }
}

std::string HistoryRecords(const Stock& stock, const std::vector<uint32_t>& dates) {
  std::string bytes;
  bytes.reserve(dates.size() * 8);
  for (uint32_t date : dates) {
    const std::string text = ValueText(stock, date);
    // An empty text still gets its record, with value 0, so the file keeps one record for each
    // date.
    AppendRecord(bytes, date, text.empty() ? 0.0f : std::strtof(text.c_str(), nullptr));
  }
  return bytes;
}

// Only puts the path together; the folders have to be created separately.
std::string OrvaneRecordFile(const std::string& orvane_dir, const std::string& number,
                             const Stock& stock) {
  return orvane_dir + "/t0002/signals/signals_user_" + number + "/" + stock.market + "_" +
         stock.code + ".dat";
}

// Creates missing parents too, and a folder that already exists is no error.
void CreateFolders(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw BenchError("cannot create folder " + path + ": " + error.message());
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) throw BenchError("cannot create " + path + ": " + std::strerror(errno));
  // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
  // release() hands the file over to keep FilePtr from closing it twice; after a short fwrite it
  // is not reached, and FilePtr closes the file.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fclose(file.release()) != 0) {
    throw BenchError("cannot write " + path);
  }
}

std::string ReadWholeFile(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) throw BenchError("cannot open " + path + ": " + std::strerror(errno));
  std::string bytes;
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
  if (std::ferror(file.get())) throw BenchError("cannot read " + path);
  return bytes;
}

uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const uint64_t size = fs::file_size(path, error);
  if (error) throw BenchError("cannot stat " + path + ": " + error.message());
  return size;
}

std::map<std::string, std::pair<uint64_t, uint64_t>> TreeFingerprint(const std::string& root) {
  std::map<std::string, std::pair<uint64_t, uint64_t>> fingerprint;
  for (const std::string& file : RegularFilesBelow(root)) {
    const std::string bytes = ReadWholeFile(root + "/" + file);
    fingerprint[file] = {bytes.size(), Fnv1a(bytes)};
  }
  return fingerprint;
}

std::string CompareTrees(const std::string& actual, const std::string& expected,
                         size_t& files_compared) {
  const std::vector<std::string> actual_files = RegularFilesBelow(actual);
  const std::vector<std::string> expected_files = RegularFilesBelow(expected);
  std::vector<std::string> extra;
  std::set_difference(actual_files.begin(), actual_files.end(), expected_files.begin(),
                      expected_files.end(), std::back_inserter(extra));
  // Missing or differing files are reported first; extra ones are named only when all the expected
  // files match.
  const std::string difference = CompareFilesOf(actual, expected, files_compared);
  if (!difference.empty() || extra.empty()) return difference;
  return extra.front() + " should not exist (" + std::to_string(extra.size()) + " files in all)";
}

std::string CompareFilesOf(const std::string& actual, const std::string& expected,
                           size_t& files_compared) {
  const std::vector<std::string> expected_files = RegularFilesBelow(expected);
  files_compared = expected_files.size();
  // Missing files are gathered before any contents are read, so that the message can give their
  // total.
  std::vector<std::string> missing;
  for (const std::string& file : expected_files) {
    if (!fs::is_regular_file(actual + "/" + file)) missing.push_back(file);
  }
  if (!missing.empty()) {
    return missing.front() + " is missing (" + std::to_string(missing.size()) + " files in all)";
  }
  for (const std::string& file : expected_files) {
    const std::string got = ReadWholeFile(actual + "/" + file);
    const std::string want = ReadWholeFile(expected + "/" + file);
    if (got == want) continue;
    // Given both ends, mismatch stops at the shorter file: if 16 bytes match the start of an
    // expected 24, the difference is at byte 16.
    const auto mismatch = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    return file + " holds " + std::to_string(got.size()) + " bytes, expected " +
           std::to_string(want.size()) + ", first difference at byte " +
           std::to_string(mismatch.first - got.begin());
  }
  return std::string();
}

}  // namespace velmora::bench
