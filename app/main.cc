// The entry of Velmora.exe: sets up COM (for the picture decoder) and the
// common controls, creates the one TForm1 and runs the message loop until
// the window is closed.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <memory>

#include "app/form1.h"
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

int RunMessageLoop(velmora::TForm1& form) {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    if (form.PreTranslateMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  ComApartment com;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  std::unique_ptr<velmora::Os> os = velmora::MakeSystemOs();
  velmora::TForm1 form(instance, *os);
  if (!form.Create(show_command)) return 1;
  return RunMessageLoop(form);
}
