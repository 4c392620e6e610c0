/*
 * Runs a job's work on a new std::thread, which posts a message to a message-only window as its
 * last step. WindowProc gets that message on the thread that created the window, and OnJobEnded
 * joins the worker and calls done there. Busy stays true from the start of the thread until that
 * join, so the thread that starts jobs must pump messages.
 */
#include "app/thread_jobs.h"

#include <exception>
#include <utility>

namespace velmora {
namespace {

constexpr wchar_t kClassName[] = L"VelmoraThreadJobs";
constexpr UINT kJobEndedMessage = WM_APP + 1;

// The jobs' work reports progress nobody shows here.
class UnshownProgress : public ImportProgress {
 public:
  void OnProgress(size_t, size_t, uint64_t) override {}
};

}  // namespace

ThreadJobs::ThreadJobs(HINSTANCE instance) : instance_(instance) {}

ThreadJobs::~ThreadJobs() {
  // The join comes first, so the worker still posts to a living window; destroying it then
  // discards the message.
  if (thread_.joinable()) thread_.join();
  if (window_) DestroyWindow(window_);
}

bool ThreadJobs::RunInBackground(std::function<void(ImportProgress& progress)> work,
                                 std::function<void()> done) {
  if (Busy()) return false;
  if (!window_) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &ThreadJobs::WindowProc;
    window_class.hInstance = instance_;
    window_class.lpszClassName = kClassName;
    RegisterClassExW(&window_class);  // fails harmlessly when registered already
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              instance_, nullptr);
    if (!window_) return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  done_ = std::move(done);
  const HWND window = window_;
  thread_ = std::thread([work = std::move(work), window] {
    UnshownProgress progress;
    work(progress);
    PostMessageW(window, kJobEndedMessage, 0, 0);
  });
  return true;
}

LRESULT CALLBACK ThreadJobs::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kJobEndedMessage) {
    auto* jobs = reinterpret_cast<ThreadJobs*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (jobs) jobs->OnJobEnded();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void ThreadJobs::OnJobEnded() {
  if (thread_.joinable()) thread_.join();
  // With the thread joined and done_ emptied before the call, done may itself start the next job.
  std::function<void()> done = std::move(done_);
  done_ = nullptr;
  if (done) done();
}

}  // namespace velmora
