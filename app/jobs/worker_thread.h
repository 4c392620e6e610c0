// The window's one worker thread, so that the window keeps painting and
// answering while the work runs: an install (one or more engine commands,
// called unchanged) or a job of the main window's own windows
// (background_jobs.h), one at a time. Everything the work has to tell the
// window (each call of the engine's progress interface, each command's
// outcome, its own end) becomes an event in a queue here, announced to the
// window by a posted message. The window thread takes the events and only
// ever sees plain values; the engine never sees a window.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "install/import_commands.h"

namespace velmora {

// Posted to the window whenever an event has been queued.
inline constexpr UINT kWorkerEventMessage = WM_APP + 1;

struct WorkerEvent {
  enum class Kind {
    kProgress,  // ImportProgress::OnProgress: files_done, files_total, lines_done
    kWaitingForInstall,  // ImportProgress::OnWaitingForInstall
    kWaitOver,           // ImportProgress::OnWaitOver
    kOutcome,   // a command has ended with `outcome`; the worker waits for OutcomeShown
    kEnded,     // the work is over; nothing follows
  };
  Kind kind = Kind::kEnded;
  size_t files_done = 0;
  size_t files_total = 0;
  uint64_t lines_done = 0;
  CommandResult outcome;
};

class WorkerThread {
 public:
  // Hands a command's result to the window, returning once the window has
  // shown it (so that a one-click install's first box comes before the
  // second command starts).
  using OutcomeSink = std::function<void(const CommandResult&)>;
  // What runs on the worker thread (one or more engine commands, or a job),
  // given the progress interface to pass on and the sink for each outcome.
  using Work = std::function<void(ImportProgress& progress, const OutcomeSink& show)>;

  WorkerThread() = default;
  // Abandons and waits for a worker that still runs.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs `work` on a new thread, announcing its events to `window`. An
  // exception that escapes it becomes a failed outcome with the exception's
  // message. Throws std::system_error when no thread can be made. Only when
  // not running.
  void Start(HWND window, Work work);

  // From Start until the window has taken the kEnded event and Finish has
  // waited for the thread.
  bool running() const { return thread_.joinable(); }

  // The window thread: the oldest event not yet taken, if any.
  std::optional<WorkerEvent> TakeEvent();
  // The window thread: the outcome taken last has been shown; the work
  // goes on.
  void OutcomeShown();
  // The window thread, after taking kEnded: waits for the thread to end.
  void Finish();
  // The window thread: no outcome will be shown any more (the session ends
  // or the window goes); the work runs on to its end without waiting.
  void Abandon();

 private:
  class ForwardingProgress;

  void Run(const Work& work);
  void Queue(WorkerEvent event);
  void ShowOutcome(const CommandResult& result);

  HWND window_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable outcome_shown_;
  std::deque<WorkerEvent> events_;   // guarded by mutex_
  bool waiting_for_window_ = false;   // guarded by mutex_
  bool abandoned_ = false;            // guarded by mutex_
};

}  // namespace velmora
