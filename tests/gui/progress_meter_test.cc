// The progress bar's position from the engine's reports: files done of
// files, an estimate within a file that never reaches the next file's mark,
// equal shares for the commands of a one-click install, never backwards.
#include "app/jobs/progress_meter.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

constexpr int kRange = ProgressMeter::kRange;

struct Report {
  size_t files_done;
  size_t files_total;
  uint64_t lines_done;
};

TEST(ProgressMeterTest, FollowsFilesAndLinesOfOneCommand) {
  struct Case {
    const char* name;
    std::vector<Report> reports;
    int expected;
  };
  const Case cases[] = {
      {"nothing reported yet", {}, 0},
      {"no source file", {{0, 0, 0}}, 0},
      {"one of four files done", {{1, 4, 1000}}, kRange / 4},
      {"every file done", {{4, 4, 9000}}, kRange},
      // Half-way through a second file as long as the first.
      {"second file at its middle", {{1, 4, 1000}, {1, 4, 1500}}, kRange * 3 / 8},
      // Longer than the files before it: held short of the next mark.
      {"second file beyond the average", {{1, 4, 1000}, {1, 4, 50000}}, kRange / 4 + 225},
      // Nothing to go by: half of the file at kFirstFileHalfLines.
      {"first file", {{0, 2, ProgressMeter::kFirstFileHalfLines}}, kRange / 4},
      // A first file without any line is no measure for the second.
      {"after an empty first file", {{1, 2, 0}, {1, 2, ProgressMeter::kFirstFileHalfLines}}, kRange * 3 / 4},
      {"never backwards", {{2, 4, 5000}, {1, 4, 5000}}, kRange / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressMeter meter;
    for (const Report& r : c.reports) meter.Report(r.files_done, r.files_total, r.lines_done);
    EXPECT_EQ(meter.position(), c.expected);
  }
}

TEST(ProgressMeterTest, FirstFileKeepsMovingAndNeverReachesTheNextMark) {
  ProgressMeter meter;
  int previous = 0;
  for (uint64_t lines = 1 << 16; lines <= (uint64_t{1} << 26); lines *= 2) {
    SCOPED_TRACE(lines);
    const int position = meter.Report(0, 1, lines);
    EXPECT_GT(position, previous);
    EXPECT_LT(position, kRange);
    previous = position;
  }
}

TEST(ProgressMeterTest, CommandsOfAnInstallFillEqualSharesInTurn) {
  ProgressMeter meter(2);
  EXPECT_EQ(meter.Report(1, 2, 100), kRange / 4);
  EXPECT_EQ(meter.Report(2, 2, 200), kRange / 2);
  EXPECT_EQ(meter.CommandEnded(), kRange / 2);
  // The second command counts its files and lines from 0 again.
  EXPECT_EQ(meter.Report(0, 4, 0), kRange / 2);
  EXPECT_EQ(meter.Report(1, 4, 100), kRange / 2 + kRange / 8);
  EXPECT_EQ(meter.Report(4, 4, 400), kRange);
  EXPECT_EQ(meter.CommandEnded(), kRange);

  // A command that ends early (no files, a failure) gives up the rest of
  // its share.
  ProgressMeter early(2);
  early.Report(0, 3, 10);
  EXPECT_EQ(early.CommandEnded(), kRange / 2);
  EXPECT_EQ(early.CommandEnded(), kRange);
  EXPECT_EQ(early.Report(0, 1, 0), kRange);
}

}  // namespace
}  // namespace velmora
