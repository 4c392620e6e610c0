#include "bench/show_bench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/child_process.h"

namespace velmora::bench {
namespace {

constexpr double kMb = 1024.0 * 1024.0;
// Every date YYYYMMDD can hold, 1000-01-01 to 9999-12-31: 3,287,182 days.
constexpr int64_t kFullRecords = 10000000;
// Every n-th record is a day this many days back: a day out of order that
// repeats an earlier one.
constexpr uint64_t kBackEvery = 997;
constexpr int64_t kBackDays = 1000;
constexpr char kTornTail[] = "\x01\x02\x03";

std::string DateText(int64_t days) {
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// The lines that end the file at `path` (CR LF read as LF), and how many
// lines it has in all.
struct ListingEnd {
  uint64_t lines = 0;
  std::string first_line;
  std::vector<std::string> last_lines;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

ListingEnd ReadListingEnd(const std::string& path, size_t last_count) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw BenchError("cannot read " + path);
  ListingEnd end;
  std::vector<char> buffer(size_t{1} << 20);
  std::string tail;
  bool first_chunk = true;
  while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
         file.gcount() > 0) {
    const auto got = static_cast<size_t>(file.gcount());
    end.lines += static_cast<uint64_t>(std::count(buffer.data(), buffer.data() + got, '\n'));
    if (first_chunk) {
      const std::string start(buffer.data(), std::min<size_t>(got, 4096));
      end.first_line = SplitLines(start).empty() ? "" : SplitLines(start).front();
      first_chunk = false;
    }
    tail.append(buffer.data(), got);
    if (tail.size() > (size_t{1} << 17)) tail.erase(0, tail.size() - (size_t{1} << 16));
  }
  std::vector<std::string> lines = SplitLines(tail);
  if (lines.size() > last_count) lines.erase(lines.begin(), lines.end() - last_count);
  end.last_lines = lines;
  return end;
}

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / kMb);
  return text;
}

std::string WithCommas(uint64_t number) {
  std::string digits = std::to_string(number);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// The summary line and the torn tail's line; throws when they do not tell
// what the file holds.
void CheckSummary(const std::string& workload, const ShowFile& file,
                  const std::vector<std::string>& lines) {
  const std::string summary_start = "共 " + std::to_string(file.records) + " 条记录，日期从 " +
                                    file.first_day + " 到 " + file.last_day + "；重复的日期 " +
                                    std::to_string(file.repeated_days) + " 个：";
  const std::string descents = "；顺序颠倒 " + std::to_string(file.descents) + " 处：";
  const std::string torn = "文件长 " + std::to_string(file.size) +
                           " 字节，不是8的整数倍：最后 3 个字节（01 02 03）不足一条记录，没有显示";
  if (lines.size() < 2 || lines[lines.size() - 2].rfind(summary_start, 0) != 0 ||
      lines[lines.size() - 2].find(descents) == std::string::npos || lines.back() != torn) {
    throw BenchError(workload + ": the summary does not tell what the file holds: " +
                     (lines.size() < 2 ? std::string("(missing)") : lines[lines.size() - 2]));
  }
}

// Runs one form once; checks its listing.
ChildRun RunOnce(const std::string& workload, const ShowProgram& program, const ShowFile& file,
                 bool csv, const std::string& listing_path) {
  std::vector<std::string> args = program.command;
  args.push_back("show");
  if (csv) args.push_back("--csv");
  args.push_back(program.path(file.path));
  ChildRun run = RunChild(args, listing_path);
  if (run.exit_code != 0) {
    throw BenchError(workload + " ended with exit code " + std::to_string(run.exit_code) + ": " +
                     run.output);
  }
  const ListingEnd end = ReadListingEnd(listing_path, 2);
  if (!csv) {
    // The key kind line, a line per record, the summary, the torn tail.
    if (end.lines != file.records + 3) {
      throw BenchError(workload + ": " + WithCommas(end.lines) + " lines, expected " +
                       WithCommas(file.records + 3));
    }
    std::vector<std::string> last_lines;
    for (const std::string& line : end.last_lines) last_lines.push_back(program.text(line));
    CheckSummary(workload, file, last_lines);
  } else {
    if (end.lines != file.records + 1 || end.first_line != "record,key,date,value,note") {
      throw BenchError(workload + ": " + WithCommas(end.lines) + " lines beginning \"" +
                       end.first_line + "\", expected the header and " + WithCommas(file.records) +
                       " rows");
    }
    // On stderr: the key kind line, the summary, the torn tail.
    const std::vector<std::string> notes = SplitLines(program.text(run.output));
    if (notes.size() != 3) {
      throw BenchError(workload + ": the notes are not 3 lines: " + run.output);
    }
    CheckSummary(workload, file, notes);
  }
  return run;
}

}  // namespace

// An Orvane record file (in a signals_user_1 folder) whose days rise from
// 1000-01-01: at full size each date YYYYMMDD can hold, three or four
// records in a row, since 10,000,000 records are three times as many as
// there are such dates; every 997th record is a day 1000 days back again;
// then a torn tail of 3 bytes.
ShowFile MakeShowFile(const std::string& folder, uint64_t records) {
  const int64_t first = DaysFromCivil(1000, 1, 1);
  const int64_t every_date = DaysFromCivil(9999, 12, 31) - first + 1;
  const int64_t days =
      std::max<int64_t>(1, static_cast<int64_t>(records) * every_date / kFullRecords);
  const Stock stock{'1', "600000"};
  ShowFile file;
  file.path = folder + "/t0002/signals/signals_user_1/1_600000.dat";
  file.records = records;
  std::vector<uint8_t> seen(static_cast<size_t>(days), 0);  // records of each day, up to 2
  std::string bytes;
  bytes.reserve(records * 8 + sizeof kTornTail);
  uint32_t previous = 0;
  for (uint64_t i = 0; i < records; ++i) {
    int64_t day = static_cast<int64_t>(i) * days / static_cast<int64_t>(records);
    if (i % kBackEvery == kBackEvery - 1) day = std::max<int64_t>(0, day - kBackDays);
    int year = 0, month = 0, date = 0;
    CivilFromDays(first + day, year, month, date);
    const auto key = static_cast<uint32_t>(year * 10000 + month * 100 + date);
    const std::string value = ValueText(stock, static_cast<uint32_t>(i));
    AppendRecord(bytes, key, value.empty() ? 0.0f : std::strtof(value.c_str(), nullptr));
    uint8_t& count = seen[static_cast<size_t>(day)];
    if (count == 1) ++file.repeated_days;
    count = static_cast<uint8_t>(std::min(2, count + 1));
    if (i > 0 && key < previous) ++file.descents;
    previous = key;
  }
  bytes += kTornTail;
  file.size = bytes.size();
  file.first_day = DateText(first);
  file.last_day = DateText(first + days - 1);
  CreateFolders(folder + "/t0002/signals/signals_user_1");
  WriteWholeFile(file.path, bytes);
  return file;
}

std::vector<ShowRow> RunShowBench(const std::string& work, const ShowProgram& program,
                                  uint64_t records, int repeats, std::vector<std::string>& notes) {
  CreateFolders(work);
  const ShowFile file = MakeShowFile(work, records);
  notes.push_back(
      "show: one Orvane record file of " + WithCommas(file.records) + " records (" +
      Megabytes(file.size) + " MB): the days rise from " + file.first_day + " to " + file.last_day +
      ", three or four records a day, every " + std::to_string(kBackEvery) + "th record a day " +
      std::to_string(kBackDays) + " days back; " + WithCommas(file.repeated_days) +
      " repeated days, " + WithCommas(file.descents) +
      " descents, a torn tail of 3 bytes. Each listing goes to a file and is checked: its line "
      "count, the summary's count, days, repeats, descents and torn tail");
  std::vector<ShowRow> rows;
  for (const bool csv : {false, true}) {
    ShowRow row;
    row.workload = csv ? "show --csv" : "show";
    row.records = file.records;
    row.seconds = HUGE_VAL;
    const std::string listing = work + (csv ? "/listing.csv" : "/listing.txt");
    for (int run_number = 0; run_number < repeats; ++run_number) {
      // A new file each time: ext4 sends a file emptied and written again
      // to the disk as it is closed.
      std::remove(listing.c_str());
      const ChildRun run = RunOnce(row.workload, program, file, csv, listing);
      row.seconds = std::min(row.seconds, run.seconds);
      row.peak_mb = std::max(row.peak_mb, run.peak_mb);
    }
    row.listing_mb = static_cast<double>(FileSize(listing)) / kMb;
    std::remove(listing.c_str());
    rows.push_back(row);
  }
  return rows;
}

}  // namespace velmora::bench
