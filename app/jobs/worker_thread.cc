/*
 * Runs one piece of work on its own thread and turns what it reports into events that the window
 * thread takes in order. Progress and outcomes share one deque under mutex_, and the message
 * posted for each carries no data. Progress is queued without waiting, while an outcome holds the
 * worker until OutcomeShown or Abandon is called. kEnded is queued last, and joining the thread in
 * Finish then makes the object ready for another Start.
 */
#include "app/jobs/worker_thread.h"

#include <exception>
#include <utility>

#include "app/win32/error_box_text.h"

namespace velmora {

// The engine's progress interface on the worker thread: each call becomes an
// event for the window.
class WorkerThread::ForwardingProgress : public ImportProgress {
 public:
  explicit ForwardingProgress(WorkerThread& worker) : worker_(worker) {}
  void OnProgress(size_t files_done, size_t files_total, uint64_t lines_done) override {
    WorkerEvent event;
    event.kind = WorkerEvent::Kind::kProgress;
    event.files_done = files_done;
    event.files_total = files_total;
    event.lines_done = lines_done;
    worker_.Queue(std::move(event));
  }
  void OnWaitingForInstall() override {
    worker_.Queue(Event(WorkerEvent::Kind::kWaitingForInstall));
  }
  void OnWaitOver() override { worker_.Queue(Event(WorkerEvent::Kind::kWaitOver)); }

 private:
  static WorkerEvent Event(WorkerEvent::Kind kind) {
    WorkerEvent event;
    event.kind = kind;
    return event;
  }

  WorkerThread& worker_;
};

WorkerThread::~WorkerThread() {
  // Must come before the join: a worker waiting in ShowOutcome would otherwise never wake, and the
  // join would not return.
  Abandon();
  if (thread_.joinable()) thread_.join();
}

void WorkerThread::Start(HWND window, Work work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    waiting_for_window_ = false;
    abandoned_ = false;
  }
  // Set before the thread is created, so the worker can read it without the lock.
  window_ = window;
  thread_ = std::thread([this, work = std::move(work)] { Run(work); });
}

void WorkerThread::Run(const Work& work) {
  ForwardingProgress progress(*this);
  const OutcomeSink show = [this](const CommandResult& result) { ShowOutcome(result); };
  try {
    work(progress, show);
  } catch (const std::exception& error) {
    // What the window's own handlers would have shown, had it escaped there.
    ShowOutcome(CommandResult{CommandOutcome::kFailed, Error{0, MessageOfException(error)}});
  }
  Queue(WorkerEvent{});  // kEnded
}

void WorkerThread::Queue(WorkerEvent event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  // Fails only once the window is gone, and then nobody takes events.
  PostMessageW(window_, kWorkerEventMessage, 0, 0);
}

void WorkerThread::ShowOutcome(const CommandResult& result) {
  WorkerEvent event;
  event.kind = WorkerEvent::Kind::kOutcome;
  event.outcome = result;
  std::unique_lock<std::mutex> lock(mutex_);
  if (abandoned_) return;
  // Set under the same lock as the push, before the window can take the event. Set any later, it
  // could undo the false written by a quick OutcomeShown.
  waiting_for_window_ = true;
  events_.push_back(std::move(event));
  lock.unlock();
  PostMessageW(window_, kWorkerEventMessage, 0, 0);
  lock.lock();
  // The condition is tested before sleeping, so an answer that arrives between the post and this
  // wait is not lost.
  outcome_shown_.wait(lock, [this] { return !waiting_for_window_ || abandoned_; });
}

std::optional<WorkerEvent> WorkerThread::TakeEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (events_.empty()) return std::nullopt;
  WorkerEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void WorkerThread::OutcomeShown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_for_window_ = false;
  }
  outcome_shown_.notify_all();
}

void WorkerThread::Finish() {
  if (thread_.joinable()) thread_.join();
}

void WorkerThread::Abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
  }
  outcome_shown_.notify_all();
}

}  // namespace velmora
