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

// What a check on the worker leaves for the window thread: the report, or
// the message of what stopped it.
struct CheckOutcome {
  std::u16string report;
  std::u16string failure;
};

}  // namespace

CheckWindow::CheckWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs)
    : ReportWindow(instance), os_(os), jobs_(jobs) {}

void CheckWindow::Show(HWND owner, const FolderSettings& folders,
                       const ConversionSettings& conversions) {
  if (!Open(owner) || checking_) return;
  folders_ = folders;
  conversions_ = conversions;
  // A window brought forward checks again: the files may have changed.
  StartCheck();
}

std::u16string CheckWindow::Caption() const { return kCheckCaption; }

bool CheckWindow::OnCreate() {
  const HWND report = AddReport(kCheckReportId);
  recheck_button_ = AddButton(kRecheckButtonId, kRecheckButtonText);
  copy_button_ = AddButton(kCheckCopyButtonId, kCopyButtonText);
  close_button_ = AddButton(kCheckCloseButtonId, kCloseButtonText, true);
  if (!report || !recheck_button_ || !copy_button_ || !close_button_) return false;
  SetButtonRow({recheck_button_, copy_button_, close_button_});
  return true;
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
  if (GetFocus() == recheck_button_) SetFocus(report());
  EnableWindow(recheck_button_, FALSE);
  ShowReport(kCheckRunningText);
}

void CheckWindow::CopyReport() {
  if (!CopyTextToClipboard(window(), WindowText(report()))) {
    ShowInformationBox(window(), kClipboardBusyText, kCheckCaption);
  }
}

}  // namespace velmora
