// ReportWindow, what the 检查源文件 and 改正数值 windows share: a tool window
// that is one page of text, read-only but selectable and scrolling, long
// lines wrapped, on the window colour, filling the window above a row of
// buttons along its bottom. A window derives from it, makes the page and
// its buttons in OnCreate, and shows its text with ShowReport.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/tool_windows/tool_window.h"

namespace velmora {

class ReportWindow : public ToolWindow {
 protected:
  explicit ReportWindow(HINSTANCE instance);

  // The page, with the id `id`, next in tab order; null when it cannot be
  // made. Call it in OnCreate before the buttons.
  HWND AddReport(int id);
  // The buttons along the bottom, right-aligned, in the order given.
  void SetButtonRow(std::vector<HWND> buttons) { buttons_ = std::move(buttons); }
  // Shows `text` on the page, its line ends made CR LF; nothing once the
  // window is closed.
  void ShowReport(const std::u16string& text);
  HWND report() const { return report_; }

  SIZE InitialClientSize() const final;
  SIZE MinimumClientSize() const final;
  void OnLayout(int width, int height) final;
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  HWND report_ = nullptr;
  std::vector<HWND> buttons_;
};

}  // namespace velmora
