// How a running command tells its caller how far it has come, and that it
// waits for another install: the console installer shows both on stderr,
// the window the wait in its lower memo.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

class ImportProgress {
 public:
  virtual ~ImportProgress() = default;
  // After each source file, and every so many lines within a long one.
  virtual void OnProgress(size_t files_done, size_t files_total,
                          uint64_t lines_done) = 0;
  // Another install holds the install lock (install/install_lock.h): this
  // one waits for it to end, showing kWaitingForInstallText meanwhile.
  virtual void OnWaitingForInstall() {}
  // The wait has ended: the lock is taken, or the install gave up.
  virtual void OnWaitOver() {}
};

}  // namespace velmora
