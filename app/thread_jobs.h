// ThreadJobs, BackgroundJobs on a thread of its own: each job's work runs
// there, and its `done` back on the thread that made the ThreadJobs, through
// a message-only window of its own. One job at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

#include "app/background_jobs.h"

namespace velmora {

class ThreadJobs : public BackgroundJobs {
 public:
  explicit ThreadJobs(HINSTANCE instance);
  // Waits for a job that still runs; its `done` is not called.
  ~ThreadJobs() override;
  ThreadJobs(const ThreadJobs&) = delete;
  ThreadJobs& operator=(const ThreadJobs&) = delete;

  // `work` must not throw: what it fails at, it hands to `done`.
  bool RunInBackground(std::function<void(ImportProgress& progress)> work,
                       std::function<void()> done) override;
  bool Busy() const override { return thread_.joinable(); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnJobEnded();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  std::thread thread_;
  std::function<void()> done_;
};

}  // namespace velmora
