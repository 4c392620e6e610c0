#include "app/tool_windows/correct_window.h"

#include <commctrl.h>

#include <exception>
#include <memory>
#include <utility>

#include "app/tool_windows/correct_window_ids.h"
#include "app/tool_windows/correct_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/error_box_text.h"
#include "app/win32/message_boxes.h"
#include "check/explanations.h"
#include "check/install_look_texts.h"
#include "install/install_run.h"

namespace velmora {
namespace {

// Client sizes at 96 dpi: a path, a date and two values on one line.
constexpr SIZE kInitialClient{640, 420};
constexpr SIZE kMinimumClient{340, 200};

// What a job on the worker leaves for the window thread: the outcomes, or
// the message of what stopped it.
struct CorrectOutcome {
  std::vector<CommandResult> results;
  std::u16string failure;
};

InstallRequest CorrectAllRequest(const FolderSettings& folders,
                                 const ConversionSettings& conversions,
                                 const std::u16string& location_path) {
  InstallRequest request;
  request.command = InstallCommand::kAll;
  request.conflict = DayConflict::kOverwriteDifferent;
  request.folders = folders;
  request.conversions = conversions;
  request.location_path = location_path;
  return request;
}

}  // namespace

void ShowCorrectionResults(HWND owner, const std::vector<CommandResult>& results,
                           char16_t decimal_separator) {
  std::u16string text;
  const CommandResult* failed = nullptr;
  for (const CommandResult& result : results) {
    std::u16string part;
    switch (result.outcome) {
      case CommandOutcome::kInstalled:
        part = CorrectionResultText(result.summary);
        break;
      case CommandOutcome::kNoSourceFiles:
        part = result.notice;
        break;
      case CommandOutcome::kFailed:
        if (!failed) failed = &result;
        // What went in before the failure is told too.
        if (!result.summary.label.empty()) part = CorrectionResultText(result.summary);
        break;
    }
    if (part.empty()) continue;
    if (!text.empty()) text += u"\n";
    text += part;
  }
  if (!text.empty()) ShowInformationBox(owner, text + u"\n\n" + kCorrectionUndoHint, kCorrectCaption);
  if (failed) {
    ShowStandardErrorBox(owner, failed->error.message,
                         ExplainFailure(*failed, decimal_separator, Audience::kWindow));
  }
}

CorrectWindow::CorrectWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs)
    : ToolWindow(instance), os_(os), jobs_(jobs) {}

void CorrectWindow::Show(HWND owner, const FolderSettings& folders,
                         const ConversionSettings& conversions,
                         const std::u16string& location_path) {
  if (!Open(owner) || working_) return;
  folders_ = folders;
  conversions_ = conversions;
  location_path_ = location_path;
  // A window brought forward looks again: the files may have changed.
  StartPreview();
}

std::u16string CorrectWindow::Caption() const { return kCorrectCaption; }
SIZE CorrectWindow::InitialClientSize() const { return kInitialClient; }
SIZE CorrectWindow::MinimumClientSize() const { return kMinimumClient; }

bool CorrectWindow::OnCreate() {
  report_ = AddControl(kCorrectReportId, WC_EDITW, u"",
                       WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                           ES_NOHIDESEL,
                       WS_EX_CLIENTEDGE);
  correct_button_ = AddButton(kCorrectButtonId, kCorrectButtonText);
  refresh_button_ = AddButton(kCorrectRefreshButtonId, kCorrectRefreshButtonText);
  close_button_ = AddButton(kCorrectCloseButtonId, kCloseButtonText, true);
  if (!report_ || !correct_button_ || !refresh_button_ || !close_button_) return false;
  SendMessageW(report_, EM_SETLIMITTEXT, 0, 0);
  EnableWindow(correct_button_, FALSE);
  return true;
}

void CorrectWindow::OnLayout(int width, int height) {
  const int buttons_top =
      PlaceButtonRow({correct_button_, refresh_button_, close_button_}, width, height);
  Place(report_, kToolMargin, kToolMargin, width - 2 * kToolMargin,
        buttons_top - kToolGap - kToolMargin);
}

void CorrectWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCorrectButtonId:
      StartCorrection();
      break;
    case kCorrectRefreshButtonId:
      StartPreview();
      break;
    case kCorrectCloseButtonId:
      Close();
      break;
    default:
      break;
  }
}

LRESULT CorrectWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // A read-only edit asks for a static's colours; the view reads as a page.
  if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lparam) == report_) {
    const auto dc = reinterpret_cast<HDC>(wparam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return ToolWindow::OnMessage(message, wparam, lparam);
}

void CorrectWindow::StartPreview() {
  if (working_ || !IsOpen()) return;
  auto outcome = std::make_shared<CorrectOutcome>();
  // Copies for the worker: nothing it reads changes on this thread meanwhile.
  auto work = [outcome, request = CorrectAllRequest(folders_, conversions_, location_path_),
               &os = os_](ImportProgress& progress) mutable {
    request.progress = &progress;
    try {
      PreviewInstall(request, os,
                     [&](const CommandResult& result) { outcome->results.push_back(result); });
    } catch (const std::exception& error) {
      outcome->failure = MessageOfException(error);
    }
  };
  // The window may have been closed while the dry run ran.
  auto done = [this, outcome] {
    SetWorking(false, nullptr);
    if (!outcome->failure.empty()) {
      ShowReport(kCorrectFailedText);
      ShowStandardErrorBox(IsOpen() ? window() : nullptr, outcome->failure);
      return;
    }
    bool any_change = false;
    const std::u16string found = CorrectPreviewText(outcome->results, any_change);
    can_correct_ = any_change;
    if (IsOpen()) EnableWindow(correct_button_, can_correct_ ? TRUE : FALSE);
    ShowReport(std::u16string(any_change ? kCorrectPreviewHeading : kCorrectNothingText) +
               u"\n\n" + found);
  };
  if (!jobs_.RunInBackground(std::move(work), std::move(done))) {
    ShowReport(kCorrectBusyText);
    return;
  }
  SetWorking(true, kCorrectRunningText);
}

void CorrectWindow::StartCorrection() {
  if (working_ || !IsOpen() || !can_correct_) return;
  auto outcome = std::make_shared<CorrectOutcome>();
  auto work = [outcome, request = CorrectAllRequest(folders_, conversions_, location_path_),
               &os = os_](ImportProgress& progress) mutable {
    request.progress = &progress;
    try {
      RunJournaledInstall(request, os,
                          [&](const CommandResult& result) { outcome->results.push_back(result); });
    } catch (const std::exception& error) {
      outcome->failure = MessageOfException(error);
    }
  };
  auto done = [this, outcome, separator = conversions_.decimal_separator] {
    SetWorking(false, nullptr);
    const HWND owner = IsOpen() ? window() : nullptr;
    if (!outcome->failure.empty()) {
      ShowReport(kCorrectFailedText);
      ShowStandardErrorBox(owner, outcome->failure);
      return;
    }
    ShowCorrectionResults(owner, outcome->results, separator);
    // What is left to correct now: nothing, unless a file failed.
    StartPreview();
  };
  if (!jobs_.RunInBackground(std::move(work), std::move(done))) {
    ShowReport(kCorrectBusyText);
    return;
  }
  SetWorking(true, kCorrectingText);
}

void CorrectWindow::SetWorking(bool working, const char16_t* text) {
  working_ = working;
  if (!IsOpen()) return;
  if (working) {
    // The focus leaves a button before it is disabled, so that the keys
    // still reach the window.
    const HWND focus = GetFocus();
    if (focus == correct_button_ || focus == refresh_button_) SetFocus(report_);
    can_correct_ = false;
    EnableWindow(correct_button_, FALSE);
    EnableWindow(refresh_button_, FALSE);
    ShowReport(text);
    return;
  }
  EnableWindow(refresh_button_, TRUE);
}

void CorrectWindow::ShowReport(const std::u16string& text) {
  if (!IsOpen()) return;
  SetText(report_, WithCrLf(text));
}

}  // namespace velmora
