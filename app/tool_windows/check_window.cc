#include "app/tool_windows/check_window.h"

#include <commctrl.h>

#include <exception>
#include <utility>

#include "app/tool_windows/check_window_ids.h"
#include "app/tool_windows/check_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/error_box_text.h"
#include "app/win32/message_boxes.h"
#include "check/check_report.h"

namespace velmora {
namespace {

// Client sizes at 96 dpi: room for the longest explanations on two or
// three lines each.
constexpr SIZE kInitialClient{640, 420};
constexpr SIZE kMinimumClient{340, 200};

// What a check on the worker leaves for the window thread: the report, or
// the message of what stopped it.
struct CheckOutcome {
  std::u16string report;
  std::u16string failure;
};

}  // namespace

CheckWindow::CheckWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs)
    : ToolWindow(instance), os_(os), jobs_(jobs) {}

void CheckWindow::Show(HWND owner, const FolderSettings& folders,
                       const ConversionSettings& conversions) {
  if (!Open(owner) || checking_) return;
  folders_ = folders;
  conversions_ = conversions;
  // A window brought forward checks again: the files may have changed.
  StartCheck();
}

std::u16string CheckWindow::Caption() const { return kCheckCaption; }
SIZE CheckWindow::InitialClientSize() const { return kInitialClient; }
SIZE CheckWindow::MinimumClientSize() const { return kMinimumClient; }

bool CheckWindow::OnCreate() {
  // Read-only but selectable; long lines wrap, so nothing is cut off at
  // the right and the scroll bar reaches every line.
  report_ = AddControl(kCheckReportId, WC_EDITW, u"",
                       WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                           ES_NOHIDESEL,
                       WS_EX_CLIENTEDGE);
  recheck_button_ = AddButton(kRecheckButtonId, kRecheckButtonText);
  copy_button_ = AddButton(kCheckCopyButtonId, kCopyButtonText);
  close_button_ = AddButton(kCheckCloseButtonId, kCloseButtonText, true);
  if (!report_ || !recheck_button_ || !copy_button_ || !close_button_) return false;
  // No length limit (the default would stop a long report at 32767).
  SendMessageW(report_, EM_SETLIMITTEXT, 0, 0);
  return true;
}

void CheckWindow::OnLayout(int width, int height) {
  const int buttons_top =
      PlaceButtonRow({recheck_button_, copy_button_, close_button_}, width, height);
  Place(report_, kToolMargin, kToolMargin, width - 2 * kToolMargin,
        buttons_top - kToolGap - kToolMargin);
}

void CheckWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kRecheckButtonId:
      StartCheck();
      break;
    case kCheckCopyButtonId:
      CopyReport();
      break;
    case kCheckCloseButtonId:
      Close();
      break;
    default:
      break;
  }
}

LRESULT CheckWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // A read-only edit asks for a static's colours; the report reads as a
  // page, on the window colour.
  if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lparam) == report_) {
    const auto dc = reinterpret_cast<HDC>(wparam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return ToolWindow::OnMessage(message, wparam, lparam);
}

void CheckWindow::StartCheck() {
  if (checking_ || !IsOpen()) return;
  auto outcome = std::make_shared<CheckOutcome>();
  // Copies for the worker: nothing it reads changes on this thread meanwhile.
  auto work = [outcome, folders = folders_, conversions = conversions_,
               &os = os_](ImportProgress& progress) {
    try {
      outcome->report = CheckReportText(folders, conversions, os, &progress);
    } catch (const std::exception& error) {
      outcome->failure = MessageOfException(error);
    }
  };
  // The window may have been closed while the check ran.
  auto done = [this, outcome] {
    checking_ = false;
    if (IsOpen()) EnableWindow(recheck_button_, TRUE);
    if (!outcome->failure.empty()) {
      ShowReport(kCheckFailedText);
      ShowStandardErrorBox(window(), outcome->failure);
      return;
    }
    ShowReport(outcome->report);
  };
  if (!jobs_.RunInBackground(std::move(work), std::move(done))) {
    ShowReport(kCheckBusyText);
    return;
  }
  checking_ = true;
  // The focus leaves the button before it is disabled, so that the keys
  // still reach the window.
  if (GetFocus() == recheck_button_) SetFocus(report_);
  EnableWindow(recheck_button_, FALSE);
  ShowReport(kCheckRunningText);
}

void CheckWindow::ShowReport(const std::u16string& text) {
  if (!IsOpen()) return;
  SetText(report_, WithCrLf(text));
}

void CheckWindow::CopyReport() {
  if (!CopyTextToClipboard(window(), WindowText(report_))) {
    ShowInformationBox(window(), kClipboardBusyText, kCheckCaption);
  }
}

}  // namespace velmora
