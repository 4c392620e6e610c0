#include "app/tool_windows/report_pane.h"

#include <commctrl.h>

#include <utility>

namespace velmora {
namespace {

// Client sizes at 96 dpi: room for the check's longest explanations on two
// or three lines each, and for a path, a date and two values on one line.
constexpr SIZE kInitialClient{640, 420};
constexpr SIZE kMinimumClient{340, 200};

}  // namespace

ReportWindow::ReportWindow(HINSTANCE instance) : ToolWindow(instance) {}

SIZE ReportWindow::InitialClientSize() const { return kInitialClient; }
SIZE ReportWindow::MinimumClientSize() const { return kMinimumClient; }

HWND ReportWindow::AddReport(int id) {
  // Read-only but selectable; long lines wrap, so nothing is cut off at the
  // right and the scroll bar reaches every line.
  report_ = AddControl(id, WC_EDITW, u"",
                       WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                           ES_NOHIDESEL,
                       WS_EX_CLIENTEDGE);
  // No length limit (the default would stop a long report at 32767).
  if (report_) SendMessageW(report_, EM_SETLIMITTEXT, 0, 0);
  return report_;
}

void ReportWindow::OnLayout(int width, int height) {
  const int buttons_top = PlaceButtonRow(buttons_, width, height);
  Place(report_, kToolMargin, kToolMargin, width - 2 * kToolMargin,
        buttons_top - kToolGap - kToolMargin);
}

LRESULT ReportWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // A read-only edit asks for a static's colours; the report reads as a
  // page, on the window colour.
  if (message == WM_CTLCOLORSTATIC && report_ && reinterpret_cast<HWND>(lparam) == report_) {
    return PageColours(reinterpret_cast<HDC>(wparam));
  }
  return ToolWindow::OnMessage(message, wparam, lparam);
}

void ReportWindow::ShowReport(const std::u16string& text) {
  if (!IsOpen()) return;
  SetText(report_, WithCrLf(text));
}

}  // namespace velmora
