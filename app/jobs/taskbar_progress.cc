/*
 * Keeps the wanted progress as plain state and sends it to the shell whenever that state or the
 * connection changes. Show and Hide record what is wanted even before there is a taskbar list, and
 * Connect ends with Apply, so progress recorded earlier appears then.
 */
#include "app/jobs/taskbar_progress.h"

#include <objbase.h>

namespace velmora {

UINT TaskbarProgress::ButtonCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

void TaskbarProgress::Connect(HWND window) {
  window_ = window;
  if (!list_) {
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ITaskbarList3, reinterpret_cast<void**>(&list))) ||
        !list) {
      return;
    }
    list_.reset(list);
    // A list that fails its own initialisation is dropped, so list_ is either null or ready.
    if (FAILED(list_->HrInit())) {
      list_.reset();
      return;
    }
  }
  Apply();
}

void TaskbarProgress::Show(int position, int range) {
  shown_ = true;
  position_ = position;
  range_ = range;
  Apply();
}

void TaskbarProgress::Hide() {
  shown_ = false;
  Apply();
}

void TaskbarProgress::Apply() {
  if (!list_ || !window_) return;
  if (!shown_) {
    list_->SetProgressState(window_, TBPF_NOPROGRESS);
    return;
  }
  list_->SetProgressState(window_, TBPF_NORMAL);
  list_->SetProgressValue(window_, static_cast<ULONGLONG>(position_),
                          static_cast<ULONGLONG>(range_));
}

}  // namespace velmora
