#include "app/jobs/activity_mailbox.h"

#include <utility>

namespace velmora {

UINT ActivityMailbox::Message() {
  static const UINT message = RegisterWindowMessageW(L"Velmora.InstallActivity");
  return message;
}

void ActivityMailbox::Put(HWND window, const InstallActivity& activity) {
  bool told = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    told = newest_.has_value();
    newest_ = activity;
  }
  // Fails only once the window is gone, and then nobody takes reports.
  if (!told) PostMessageW(window, Message(), 0, 0);
}

std::optional<InstallActivity> ActivityMailbox::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(newest_, std::nullopt);
}

}  // namespace velmora
