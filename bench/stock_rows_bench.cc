/*
 * Measures two ways of showing the same generated record file, the whole table in memory against a
 * survey with pages read on demand, and prints them side by side. RunStockRowsBench makes the
 * file, then RunInChild starts this same executable once for each way, and StockRowsChildMain runs
 * WholeTable or OnDemand there. The child's figures come back as one "ok" line of six numbers,
 * whose order both sides must keep alike. Separate processes are needed because the peak memory
 * read from the system is a high-water mark of the whole process, which would carry over from one
 * way to the next. Only the on-demand way is judged against the limits.
 */
#include "bench/stock_rows_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/calendar.h"
#include "base/unicode.h"
#include "bench/bench_data.h"
#include "bench/child_process.h"
#include "bench/show_bench.h"
#include "bench/targets.h"
#include "os/os.h"
#include "readback/record_pages.h"
#include "readback/lookup_texts.h"
#include "readback/record_rows.h"
#include "readback/record_table_export.h"

namespace velmora::bench {
namespace {

constexpr uint64_t kFullRecords = 10000000;
// These three limits hold for the small run as well, though its file has a tenth of the records.
constexpr double kPeakLimitMb = 64;
constexpr double kFirstRowsLimitSeconds = 1;
constexpr double kWindowCallLimitSeconds = 0.2;
// A screenful of the table, and how many the longest call is the worst of.
constexpr size_t kScreenRows = 50;
// Counts the random screenfuls only; the loop in OnDemand goes one further for the end of the
// file, so 201 calls are timed.
constexpr int kScreens = 200;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A field of /proc/self/status, in MB.
double StatusMb(const char* field) {
  // A line reads like "VmHWM:   20480 kB": the field is matched at the line's start with its
  // colon, and stod skips the blanks and stops before the unit, so this one gives 20.0. A field
  // that is not there gives 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
  }
  return 0;
}

struct Figures {
  // Stays 0 in the child, which prints its memory reading straight into the result line; the
  // parent fills it when it parses that line.
  double peak_mb = 0;  // over the process's start
  double first_rows_seconds = 0;
  double longest_call_seconds = 0;
  // WholeTable leaves this at 0, since its CSV is made along with the rows and has no time of its
  // own; the printed table shows a dash there.
  double csv_seconds = 0;
  double clipboard_seconds = 0;
  double csv_mb = 0;
};

// What the window does with the whole table: reads every row on the
// worker, then on its own thread goes through them all once for the
// columns' widest texts and the chart's points, sorted by day; the copy is
// made whole, and the CSV was made with the rows.
Figures WholeTable(Os& os, const std::u16string& path) {
  Figures figures;
  const auto start = Clock::now();
  Result<RecordRows> table = ReadRecordRows(os, path);
  if (!table.ok()) throw BenchError(Utf16ToUtf8(table.error.message));
  const auto fill = Clock::now();
  size_t widest = 0;
  std::vector<std::pair<int64_t, float>> points;
  points.reserve(table.value.rows.size());
  for (const RecordRow& row : table.value.rows) {
    widest = std::max(widest, RecordNoteText(row.same_day_as, row.earlier).size());
    widest = std::max(widest, row.key_text.size());
    // A row without a date gives no point, so there can be fewer points than rows reserved for.
    // The date becomes a day number, which makes the sort below a plain comparison of integers.
    if (row.date) {
      points.emplace_back(DaysFromCivil(row.date->year, row.date->month, row.date->day), row.value);
    }
  }
  // Stable, so that records of the same day keep their order in the file; the generated file has
  // many such days.
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Two clocks end here: `fill` began after the read and covers only the pass and the sort, while
  // `start` covers the read as well. A read of 2 s and a pass of 0.5 s give a longest call of 0.5
  // and first rows after 2.5.
  figures.longest_call_seconds = SecondsSince(fill);
  figures.first_rows_seconds = SecondsSince(start);
  // The size counts UTF-16 units of two bytes each, so 50,000,000 units are 95.4 MB.
  figures.csv_mb = static_cast<double>(table.value.csv.size()) * 2 / (1024.0 * 1024.0);
  const auto copy = Clock::now();
  const std::u16string text = RecordRowsText(table.value, [](uint64_t) { return false; });
  figures.clipboard_seconds = SecondsSince(copy);
  if (text.empty() || widest == 0) throw BenchError("an empty table");
  return figures;
}

// What the window does with the survey: waits for it on the worker, then
// reads each screenful it shows; the copy and the CSV are written out.
Figures OnDemand(Os& os, const std::u16string& path, std::mt19937& random) {
  Figures figures;
  const auto start = Clock::now();
  Result<RecordFileSurvey> surveyed = SurveyRecordFile(os, path);
  if (!surveyed.ok()) throw BenchError(Utf16ToUtf8(surveyed.error.message));
  // Held by shared pointer because the pages and both exports below work from this one survey.
  auto survey = std::make_shared<const RecordFileSurvey>(std::move(surveyed.value));
  RecordPages pages(os, survey);
  const Result<std::vector<RecordRow>> first = pages.Rows(1, kScreenRows);
  if (!first.ok() || first.value.size() != kScreenRows) throw BenchError("no first rows");
  figures.first_rows_seconds = SecondsSince(start);
  // Screenfuls anywhere, each from pages not yet read, and the last.
  for (int i = 0; i <= kScreens; ++i) {
    // Record numbers start at 1. With 10,000,000 records the random starts run from 1 to
    // 9,999,950, and the last pass starts at 9,999,951 and ends exactly on the last record. The
    // remainder needs a file of more than kScreenRows records, which both sizes of the benchmark
    // have.
    const uint64_t at = i == kScreens ? survey->records - kScreenRows + 1
                                      : 1 + random() % (survey->records - kScreenRows);
    const auto call = Clock::now();
    const Result<std::vector<RecordRow>> rows = pages.Rows(at, kScreenRows);
    // The time is taken before the result is checked, so that only the call itself counts, and the
    // slowest call is kept rather than an average.
    figures.longest_call_seconds = std::max(figures.longest_call_seconds, SecondsSince(call));
    if (!rows.ok() || rows.value.size() != kScreenRows) throw BenchError("a screenful not read");
  }
  // The window's own table (record_table_export.h), as 另存为 CSV… and 复制 write it.
  for (const TableForm form : {TableForm::kCsv, TableForm::kText}) {
    // Units handed to the sink, which adds up their number and keeps no text, so the finished CSV
    // or copy is never held here and does not raise the measured peak.
    uint64_t units = 0;
    const auto written = Clock::now();
    const Error error = WriteRecordTable(
        os, survey, form, [](uint64_t) { return std::u16string(); },
        [&units](std::u16string_view piece) { units += piece.size(); });
    if (error.failed()) throw BenchError(Utf16ToUtf8(error.message));
    (form == TableForm::kCsv ? figures.csv_seconds : figures.clipboard_seconds) =
        SecondsSince(written);
    if (form == TableForm::kCsv) figures.csv_mb = static_cast<double>(units) * 2 / (1024.0 * 1024.0);
  }
  return figures;
}

// The arguments arrive in the child as argv[1] to argv[3]. A result counts only when the child
// exits with 0, prints an "ok" line and all six numbers parse; anything else throws with the
// child's output, or with its exit code when it printed nothing.
Figures RunInChild(const std::string& way, const std::string& path) {
  const ChildRun child = RunChild({"/proc/self/exe", kStockRowsChildFlag, way, path});
  std::string result;
  Figures figures;
  if (child.exit_code == 0 && FindResultLine(child.output, "ok", result)) {
    std::istringstream fields(result);
    if (fields >> figures.peak_mb >> figures.first_rows_seconds >> figures.longest_call_seconds >>
        figures.csv_seconds >> figures.clipboard_seconds >> figures.csv_mb) {
      return figures;
    }
  }
  throw BenchError("stock rows (" + way + "): " +
                   (child.output.empty() ? "exit code " + std::to_string(child.exit_code)
                                         : child.output));
}

// Rounds to the given decimals: 0.01236 with 4 gives "0.0124". snprintf cuts anything beyond 31
// characters instead of overrunning the buffer.
std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// Exits with 2 on a wrong argument count, 1 when the measured work throws BenchError and 0 with a
// result. The "fail" line goes to standard output, where the parent picks it up for its own error
// message.
int StockRowsChildMain(int argc, char** argv) {
  if (argc != 4) {
    std::printf("fail usage: %s whole|pages PATH\n", kStockRowsChildFlag);
    return 2;
  }
  const std::string way = argv[2];
  std::unique_ptr<Os> os = MakeSystemOs();
  // The fixed seed makes every run ask for the same sequence of screenfuls in a file of the same
  // size.
  std::mt19937 random(7);
  // Read before the table is touched, so that what the process already holds is taken off the
  // peak.
  const double start_mb = StatusMb("VmRSS:");
  try {
    const Figures figures = way == "whole" ? WholeTable(*os, Utf8ToUtf16(argv[3]))
                                           : OnDemand(*os, Utf8ToUtf16(argv[3]), random);
    // The peak is read after the way has returned and freed its data, which is fine because VmHWM
    // does not fall again. RunInChild reads the fields in just this order.
    std::printf("ok %.3f %.6f %.6f %.6f %.6f %.3f\n", StatusMb("VmHWM:") - start_mb,
                figures.first_rows_seconds, figures.longest_call_seconds, figures.csv_seconds,
                figures.clipboard_seconds, figures.csv_mb);
  } catch (const BenchError& error) {
    std::printf("fail %s\n", error.what());
    return 1;
  }
  return 0;
}

int RunStockRowsBench(bool small, bool keep) {
  // The process id in the name keeps runs going on at the same time out of each other's folder.
  const std::string work =
      (std::filesystem::temp_directory_path() / ("velmora-stock-rows-" + std::to_string(::getpid())))
          .string();
  const ShowFile file = MakeShowFile(work, small ? kFullRecords / 10 : kFullRecords);
  std::printf("The stock window's rows over one Orvane record file of %llu records (%.1f MB), "
              "each way in a process of its own\n\n",
              static_cast<unsigned long long>(file.records),
              static_cast<double>(file.size) / (1024.0 * 1024.0));
  const Figures whole = RunInChild("whole", file.path);
  const Figures pages = RunInChild("pages", file.path);
  if (!keep) std::filesystem::remove_all(work);

  std::printf("| way | peak MB over start | first rows s | longest window call s | CSV s | "
              "copy s | CSV MB |\n|---|---:|---:|---:|---:|---:|---:|\n");
  // The pair holds references, not copies, so `f` is `whole` itself on the first pass and the
  // address comparison below can tell which row gets the dash.
  for (const auto& [name, f] : {std::pair<const char*, const Figures&>{"whole table (ReadRecordRows)", whole},
                                {"survey + pages (RecordPages)", pages}}) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", name, Fixed(f.peak_mb, 1).c_str(),
                Fixed(f.first_rows_seconds, 3).c_str(), Fixed(f.longest_call_seconds, 4).c_str(),
                &f == &whole ? "—" : Fixed(f.csv_seconds, 3).c_str(), Fixed(f.clipboard_seconds, 3).c_str(),
                Fixed(f.csv_mb, 1).c_str());
  }
  std::printf("\n- whole table: the first rows come once every row and the CSV are made (its "
              "CSV figure is therefore none of its own) and the window has gone through every "
              "row on its own thread for its columns and chart, its longest call\n- survey + "
              "pages: the first rows are the survey on the worker and one screenful of %zu rows; "
              "the longest window call is the worst of %d screenfuls anywhere in the file, each "
              "from pages not cached; the CSV and the copy are written out a piece at a time to "
              "a sink that counts them\n- work folder: %s%s\n",
              kScreenRows, kScreens + 1, work.c_str(), keep ? " (kept)" : " (removed)");

  std::printf("\nTargets:\n");
  Targets targets;
  targets.Check(pages.peak_mb <= kPeakLimitMb, "stock rows: the survey and the rows peak at " +
                                                   Fixed(pages.peak_mb, 1) + " MB over start (at most " +
                                                   Fixed(kPeakLimitMb, 0) + ")");
  targets.Check(pages.first_rows_seconds <= kFirstRowsLimitSeconds,
                "stock rows: the first rows come after " + Fixed(pages.first_rows_seconds, 3) +
                    " s (at most " + Fixed(kFirstRowsLimitSeconds, 1) + ")");
  targets.Check(pages.longest_call_seconds <= kWindowCallLimitSeconds,
                "stock rows: the window's longest call takes " +
                    Fixed(pages.longest_call_seconds * 1000, 2) + " ms (at most " +
                    Fixed(kWindowCallLimitSeconds * 1000, 0) + ")");
  return targets.PrintSummary();
}

}  // namespace velmora::bench
