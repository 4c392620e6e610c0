/*
 * Runs one install on a thread of its own and turns what it reports into events, which wait in a
 * queue for the window thread. After a progress event the install goes straight on, while an
 * outcome holds the worker in ShowOutcome until OutcomeShown or Abandon frees it. Both threads
 * share the queue and two flags under one mutex. Once kEnded has been taken, Finish has to run
 * before the next Start.
 */
#include "app/install_worker.h"

#include <exception>
#include <utility>

#include "app/message_boxes.h"

namespace velmora {

// The engine's progress interface on the worker thread: each call becomes an
// event for the window.
class InstallWorker::ForwardingProgress : public ImportProgress {
 public:
  explicit ForwardingProgress(InstallWorker& worker) : worker_(worker) {}
  void OnProgress(size_t files_done, size_t files_total, uint64_t lines_done) override {
    InstallEvent event;
    event.kind = InstallEvent::Kind::kProgress;
    event.files_done = files_done;
    event.files_total = files_total;
    event.lines_done = lines_done;
    worker_.Queue(std::move(event));
  }
  void OnWaitingForInstall() override {
    worker_.Queue(Event(InstallEvent::Kind::kWaitingForInstall));
  }
  void OnWaitOver() override { worker_.Queue(Event(InstallEvent::Kind::kWaitOver)); }

 private:
  static InstallEvent Event(InstallEvent::Kind kind) {
    InstallEvent event;
    event.kind = kind;
    return event;
  }

  InstallWorker& worker_;
};

InstallWorker::~InstallWorker() {
  // Comes before the join: a worker still waiting in ShowOutcome would otherwise never wake, and
  // the join would hang.
  Abandon();
  if (thread_.joinable()) thread_.join();
}

void InstallWorker::Start(HWND window, Install install) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    waiting_for_window_ = false;
    abandoned_ = false;
  }
  // Set before the thread exists, so that the worker can read it without the lock. An earlier
  // thread must have been joined by now, since assigning to a joinable std::thread ends the
  // program.
  window_ = window;
  thread_ = std::thread([this, install = std::move(install)] { Run(install); });
}

void InstallWorker::Run(const Install& install) {
  ForwardingProgress progress(*this);
  const OutcomeSink show = [this](const CommandResult& result) { ShowOutcome(result); };
  try {
    install(progress, show);
  } catch (const std::exception& error) {
    // What the window's own handlers would have shown, had it escaped there.
    ShowOutcome(CommandResult{CommandOutcome::kFailed, MessageOfException(error), {}, 0});
  }
  Queue(InstallEvent{});  // kEnded
}

void InstallWorker::Queue(InstallEvent event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  // Fails only once the window is gone, and then nobody takes events.
  PostMessageW(window_, kInstallEventMessage, 0, 0);
}

void InstallWorker::ShowOutcome(const CommandResult& result) {
  InstallEvent event;
  event.kind = InstallEvent::Kind::kOutcome;
  event.outcome = result;
  std::unique_lock<std::mutex> lock(mutex_);
  if (abandoned_) return;
  // Set under the lock that also queues the event, so that an OutcomeShown coming straight after
  // cannot be overwritten.
  waiting_for_window_ = true;
  events_.push_back(std::move(event));
  lock.unlock();
  PostMessageW(window_, kInstallEventMessage, 0, 0);
  lock.lock();
  // The window may answer before this wait begins; the condition is tested first, so an early
  // notification is not lost.
  outcome_shown_.wait(lock, [this] { return !waiting_for_window_ || abandoned_; });
}

std::optional<InstallEvent> InstallWorker::TakeEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (events_.empty()) return std::nullopt;
  InstallEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void InstallWorker::OutcomeShown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_for_window_ = false;
  }
  outcome_shown_.notify_all();
}

void InstallWorker::Finish() {
  if (thread_.joinable()) thread_.join();
}

void InstallWorker::Abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
  }
  outcome_shown_.notify_all();
}

}  // namespace velmora
