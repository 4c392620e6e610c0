// The install's progress on the window's taskbar button, through the shell's
// taskbar list (ITaskbarList3). The shell says when the button exists by its
// "TaskbarButtonCreated" message; before that, and where the shell has no
// taskbar list (older systems, Wine), everything here does nothing.
#pragma once

#include <windows.h>

#include <shobjidl.h>

#include <memory>

namespace velmora {

class TaskbarProgress {
 public:
  TaskbarProgress() = default;
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // The window message the shell sends once the taskbar button exists.
  static UINT ButtonCreatedMessage();

  // On that message: takes the shell's taskbar list for `window` (COM must
  // be set up on this thread), and shows what is already being shown.
  void Connect(HWND window);

  // Shows `position` of `range` on the button.
  void Show(int position, int range);
  // Takes the progress off the button.
  void Hide();

 private:
  struct Releaser {
    void operator()(ITaskbarList3* list) const { list->Release(); }
  };
  void Apply();

  HWND window_ = nullptr;
  std::unique_ptr<ITaskbarList3, Releaser> list_;
  bool shown_ = false;
  int position_ = 0;
  int range_ = 1;
};

}  // namespace velmora
