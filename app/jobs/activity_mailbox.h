// What an install is doing, handed from the worker thread to the window:
// the engine's activity reports (install/import_progress.h) are kept here,
// only the newest, and the window is told by one posted message at a time,
// so that a flood of reports never floods its queue. The window takes the
// newest when it gets round to it.
#pragma once

#include <windows.h>

#include <mutex>
#include <optional>

#include "install/import_progress.h"

namespace velmora {

class ActivityMailbox {
 public:
  // The message posted to the window when a report waits (registered, so it
  // clashes with no other WM_APP message).
  static UINT Message();

  // Worker thread: keeps `activity` as the newest and tells `window`, unless
  // it has been told already and has not taken the report yet.
  void Put(HWND window, const InstallActivity& activity);
  // Window thread: the newest report not yet taken, if any.
  std::optional<InstallActivity> Take();

 private:
  std::mutex mutex_;
  std::optional<InstallActivity> newest_;  // guarded by mutex_
};

// The progress interface given to an install's engine commands: everything
// goes on to `next` (the worker's own events) as it came, and each activity
// report also into the mailbox.
class ActivityForwarding : public ImportProgress {
 public:
  ActivityForwarding(ImportProgress& next, ActivityMailbox& mailbox, HWND window)
      : next_(next), mailbox_(mailbox), window_(window) {}
  void OnProgress(size_t files_done, size_t files_total, uint64_t lines_done) override {
    next_.OnProgress(files_done, files_total, lines_done);
  }
  void OnActivity(const InstallActivity& activity) override {
    next_.OnActivity(activity);
    mailbox_.Put(window_, activity);
  }
  void OnWaitingForInstall() override { next_.OnWaitingForInstall(); }
  void OnWaitOver() override { next_.OnWaitOver(); }

 private:
  ImportProgress& next_;
  ActivityMailbox& mailbox_;
  HWND window_;
};

}  // namespace velmora
