#include "app/jobs/progress_meter.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// The part of the current file read, from 0 up to (not reaching) 1.
double CurrentFilePart(size_t files_done, uint64_t lines_before_file, uint64_t lines_in_file) {
  const double lines = static_cast<double>(lines_in_file);
  if (files_done > 0 && lines_before_file > 0) {
    // As long as the files done were on average, capped short of the end.
    const double average =
        static_cast<double>(lines_before_file) / static_cast<double>(files_done);
    return std::min(lines / average, 0.9);
  }
  // Nothing to go by yet: a curve that keeps moving and never arrives.
  return lines / (lines + ProgressMeter::kFirstFileHalfLines);
}

}  // namespace

ProgressMeter::ProgressMeter(int commands) : commands_(std::max(commands, 1)) {}

int ProgressMeter::ShareStart(int command) const {
  return static_cast<int>(static_cast<int64_t>(kRange) * command / commands_);
}

int ProgressMeter::Report(size_t files_done, size_t files_total, uint64_t lines_done) {
  if (files_done != files_done_) {
    files_done_ = files_done;
    lines_before_file_ = lines_done;
  }
  double done = 0;
  if (files_total > 0) {
    done = static_cast<double>(files_done);
    if (files_done < files_total && lines_done >= lines_before_file_) {
      done += CurrentFilePart(files_done, lines_before_file_, lines_done - lines_before_file_);
    }
    done = std::min(done / static_cast<double>(files_total), 1.0);
  }
  const int start = ShareStart(command_);
  const int share = ShareStart(command_ + 1) - start;
  const int position = start + static_cast<int>(std::lround(share * done));
  position_ = std::max(position_, std::min(position, kRange));
  return position_;
}

int ProgressMeter::CommandEnded() {
  position_ = std::max(position_, ShareStart(command_ + 1));
  command_ = std::min(command_ + 1, commands_ - 1);
  files_done_ = 0;
  lines_before_file_ = 0;
  return position_;
}

}  // namespace velmora
