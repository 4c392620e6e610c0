// How far an install has come, as the position of the window's progress bar
// (and of its taskbar button). The engine reports files done of files and
// the lines read so far; it does not know how many lines a file holds before
// reading it, so within a file the bar moves by an estimate that never
// reaches the next file's mark. Plain C++, so it is unit-tested on its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

class ProgressMeter {
 public:
  // The bar runs from 0 to kRange.
  static constexpr int kRange = 1000;
  // Lines of the first file at which the estimate stands at half of it.
  static constexpr uint64_t kFirstFileHalfLines = 1 << 20;

  // An install of `commands` commands run in turn (2 for the one-click
  // install); each has an equal share of the bar.
  explicit ProgressMeter(int commands = 1);

  // A progress report of the running command (the engine's counts: files
  // done of files_total, lines read by this command). Gives the new
  // position, which never moves back.
  int Report(size_t files_done, size_t files_total, uint64_t lines_done);

  // The running command has ended: the bar goes to the end of its share,
  // and the next command's reports fill the share after it.
  int CommandEnded();

  int position() const { return position_; }

 private:
  int ShareStart(int command) const;

  int commands_;
  int command_ = 0;
  int position_ = 0;
  size_t files_done_ = 0;
  uint64_t lines_before_file_ = 0;  // lines of the files done
};

}  // namespace velmora
