// The listing benchmark: `velmora-install show FILE.dat` and `show --csv`
// on a generated record file of 10,000,000 records, each run as a whole
// process of its own with its listing going to a file, timed start to end,
// with the process's peak resident memory. Each listing is checked against
// what the generator knows of the file: the line counts, and the summary's
// count, first and last day, repeated days, descents and torn tail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::bench {

struct ShowRow {
  std::string workload;  // "show", "show --csv"
  uint64_t records = 0;
  double seconds = 0;  // the best run
  double peak_mb = 0;  // the highest of the runs
  double listing_mb = 0;
};

// The generated record file and what its listing must say of it.
struct ShowFile {
  std::string path;
  uint64_t records = 0;
  uint64_t size = 0;
  uint64_t repeated_days = 0;  // days that more than one record has
  uint64_t descents = 0;       // records whose key is below the one before
  std::string first_day;
  std::string last_day;
};

// An Orvane record file of `records` records below `folder`, as the show
// rows list it (the stock window's row reads it too): the days rise from
// 1000-01-01, at 10,000,000 records each date YYYYMMDD can hold three or
// four times, every 997th record a day 1000 days back, and a torn tail.
ShowFile MakeShowFile(const std::string& folder, uint64_t records);

// velmora-install as the benchmark starts it: the words before its own
// (natively its path; under Wine "wine" and the .exe), how it is told a
// native path, and how what it writes to a file reads as UTF-8 (under Wine
// it writes the ANSI code page).
struct ShowProgram {
  std::vector<std::string> command;
  std::function<std::string(const std::string&)> path;
  std::function<std::string(const std::string&)> text;
};

// Generates a record file of `records` records in the folder `work` (made
// here), lists it in both forms `repeats` times each and gives a row per
// form; adds what the file holds to `notes`. Throws BenchError when a run
// fails or a listing is not what the file holds.
std::vector<ShowRow> RunShowBench(const std::string& work, const ShowProgram& program,
                                  uint64_t records, int repeats, std::vector<std::string>& notes);

}  // namespace velmora::bench
