// Work the window's own windows hand to the main window's worker thread,
// so that no window ever stops answering: undo, the history, a stock's
// lookup, the check. The main window shows its progress bar and disables
// its buttons and the system-menu items meanwhile, as for an install.
#pragma once

#include <functional>

#include "install/import_progress.h"

namespace velmora {

class BackgroundJobs {
 public:
  virtual ~BackgroundJobs() = default;
  // Runs `work` on the worker thread, then `done` on the window thread.
  // False, running nothing, while an install or another job runs.
  virtual bool RunInBackground(std::function<void(ImportProgress& progress)> work,
                               std::function<void()> done) = 0;
  // True while an install or a job runs.
  virtual bool Busy() const = 0;
};

}  // namespace velmora
