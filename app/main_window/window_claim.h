// One window per location file. The first start of Velmora.exe beside a
// location file claims that file for its process; a later start beside the
// same file finds the first process's window, brings it to the front and
// ends, instead of opening a second window exactly on top of it. The claim
// is a named kernel object, so it goes with the process however it ends.
#pragma once

#include <windows.h>

#include <string>

namespace velmora {

class WindowClaim {
 public:
  // Claims the location file at `location_path` for this process. Spellings
  // of one path (letter case, "." and "..", short names of its folders)
  // make one claim.
  explicit WindowClaim(const std::u16string& location_path);
  ~WindowClaim();
  WindowClaim(const WindowClaim&) = delete;
  WindowClaim& operator=(const WindowClaim&) = delete;

  // False when another running process holds the claim. (When the system
  // gives no claim at all, true: no window is ever refused for it.)
  bool first() const { return first_; }

  // For a later start: brings the first process's window (or the box it
  // shows) to the front, waiting up to `timeout_ms` for that window to
  // exist. False when there is no such window.
  bool BringFirstWindowForward(DWORD timeout_ms) const;

  // The message a later start sends the first window; the window answers
  // it by coming to the front.
  static UINT BringForwardMessage();

 private:
  struct Shared {
    volatile LONG process_id;
  };

  HANDLE mapping_ = nullptr;
  Shared* shared_ = nullptr;
  bool first_ = true;
};

}  // namespace velmora
