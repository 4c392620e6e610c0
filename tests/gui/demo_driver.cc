// The demo's hands: starts Velmora.exe in the demo folder, clicks "一键安装"
// as a user would, saves a screenshot of the window with the first
// completion box over it, presses OK on every box and closes the window.
// scripts/run-demo.sh runs it when there is no display to show the window
// on. Prints each box's text; the exit status is 0 when both completion
// boxes came and the program ended cleanly.
//
//   velmora_demo_driver.exe VELMORA_EXE DEMO_FOLDER SCREENSHOT_BMP
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "app/main_window/main_window_ids.h"
#include "install/install_texts.h"
#include "tests/gui/gui_driver.h"

namespace {

constexpr wchar_t kInstalledText[] = L"数据安装完毕。注意，同一日期下导入第一个数据！";

// The smallest rectangle around both windows.
RECT Around(HWND first, HWND second) {
  RECT a{};
  RECT b{};
  GetWindowRect(first, &a);
  GetWindowRect(second, &b);
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: velmora_demo_driver VELMORA_EXE DEMO_FOLDER SCREENSHOT_BMP\n");
    return 2;
  }
  using velmora::gui::MessageBoxInfo;
  velmora::gui::VelmoraProcess velmora;
  if (!velmora.Start(argv[1], argv[2])) {
    std::fprintf(stderr, "Velmora.exe did not start\n");
    return 1;
  }
  HWND main = velmora.WaitForMainWindow(true);
  if (!main) {
    std::fprintf(stderr, "the window did not show\n");
    return 1;
  }
  Sleep(500);  // let the window finish painting
  if (!velmora.Click(velmora::kButton3Id)) return 1;

  int completions = 0;
  bool saved = false;
  // The Orvane import's box, then the DZH import's; an error box ends it.
  for (int i = 0; i < 2; ++i) {
    std::optional<MessageBoxInfo> box = velmora.WaitForMessageBox(30000);
    if (!box) break;
    std::printf("box: %s\n", velmora::gui::Utf8Bytes(box->text).c_str());
    if (!saved) {
      // The system puts the box in the middle of the screen; over the
      // window it makes a picture of one piece.
      RECT window{};
      RECT shown{};
      GetWindowRect(main, &window);
      GetWindowRect(box->box, &shown);
      const int left = window.left + 20;
      const int top = window.top + (window.bottom - window.top) / 3;
      SetWindowPos(box->box, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Sleep(500);  // let the box finish painting
      saved = velmora::gui::SaveScreenScreenshot(Around(main, box->box), argv[3]);
    }
    // The completion box: its first line, then what went in.
    const bool completed = box->text.rfind(kInstalledText, 0) == 0;
    velmora.PressOk(*box);
    if (!completed) break;
    ++completions;
  }
  const std::optional<DWORD> exit_code = velmora.CloseAndWait();
  if (!saved) std::fprintf(stderr, "no screenshot was saved\n");
  return completions == 2 && saved && exit_code == DWORD{0} ? 0 : 1;
}
