// The entry of Velmora.exe: claims the location file (a second start beside
// the same file brings the first window forward and ends), sets up COM (for
// the picture decoder and the taskbar) and the common controls, creates the
// one TForm1 and runs the message loop until the window is closed.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <memory>

#include "app/main_window/form1.h"
#include "app/main_window/window_claim.h"
#include "app/win32/window_base.h"
#include "config/location_file.h"
#include "os/os.h"

namespace {

// COM for this thread, for as long as the program runs.
class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialised_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

int RunMessageLoop() {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    if (velmora::PreTranslateDialogKeys(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// How long a second start waits for the first start's window to exist.
constexpr DWORD kFirstWindowWaitMs = 10000;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  std::unique_ptr<velmora::Os> os = velmora::MakeSystemOs();
  const velmora::WindowClaim claim(velmora::LocationFilePath(*os));
  if (!claim.first()) {
    claim.BringFirstWindowForward(kFirstWindowWaitMs);
    return 0;
  }

  ComApartment com;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  velmora::TForm1 form(instance, *os);
  if (!form.Create(show_command)) return 1;
  return RunMessageLoop();
}
