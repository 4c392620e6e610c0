#include "app/tool_windows/correct_window.h"

#include <commctrl.h>

#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "app/tool_windows/correct_window_ids.h"
#include "app/tool_windows/correct_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/error_box_text.h"
#include "app/win32/message_boxes.h"
#include "base/unicode.h"
#include "check/explanations.h"
#include "check/folder_findings.h"
#include "check/install_look.h"
#include "check/install_look_texts.h"
#include "install/install_run.h"

namespace velmora {
namespace {

// What a job on the worker leaves for the window thread: the outcomes and
// the files left out, or the message of what stopped it.
struct CorrectOutcome {
  std::vector<CommandResult> results;
  std::vector<FolderFinding> left_out;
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

// Leaves out of `request` the files the look before an install finds would
// not install as their names suggest, as the install leaves them out when
// the user answers 否 (the default): `correct` reads what such an install
// reads. Gives the findings of those files. Reads folder listings only.
std::vector<FolderFinding> LeaveOutUnexpectedFiles(InstallRequest& request, Os& os) {
  std::vector<FolderFinding> unexpected =
      UnexpectedInstalls(request.command, LookAtFolders(request.folders, os));
  request.left_out = FilesToLeaveOut(unexpected);
  return unexpected;
}

// Below what the dry run found: which files it left out, each finding on
// its line.
std::u16string LeftOutText(const std::vector<FolderFinding>& left_out) {
  std::set<std::u16string> files;
  for (const FolderFinding& finding : left_out) files.insert(finding.file);
  std::u16string text = kCorrectLeftOutBefore + NumberToUtf16(files.size()) + kCorrectLeftOutAfter;
  for (const FolderFinding& finding : left_out) text += u"\n" + finding.text;
  return text;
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
    : ReportWindow(instance), os_(os), jobs_(jobs) {}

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

bool CorrectWindow::OnCreate() {
  const HWND report = AddReport(kCorrectReportId);
  correct_button_ = AddButton(kCorrectButtonId, kCorrectButtonText);
  refresh_button_ = AddButton(kCorrectRefreshButtonId, kCorrectRefreshButtonText);
  close_button_ = AddButton(kCorrectCloseButtonId, kCloseButtonText, true);
  if (!report || !correct_button_ || !refresh_button_ || !close_button_) return false;
  SetButtonRow({correct_button_, refresh_button_, close_button_});
  EnableWindow(correct_button_, FALSE);
  return true;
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

void CorrectWindow::StartPreview() {
  if (working_ || !IsOpen()) return;
  auto outcome = std::make_shared<CorrectOutcome>();
  // Copies for the worker: nothing it reads changes on this thread meanwhile.
  auto work = [outcome, request = CorrectAllRequest(folders_, conversions_, location_path_),
               &os = os_](ImportProgress& progress) mutable {
    request.progress = &progress;
    try {
      outcome->left_out = LeaveOutUnexpectedFiles(request, os);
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
    std::u16string report =
        std::u16string(any_change ? kCorrectPreviewHeading : kCorrectNothingText) + u"\n\n" + found;
    if (!outcome->left_out.empty()) report += u"\n\n" + LeftOutText(outcome->left_out);
    ShowReport(report);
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
      LeaveOutUnexpectedFiles(request, os);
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
    if (focus == correct_button_ || focus == refresh_button_) SetFocus(report());
    can_correct_ = false;
    EnableWindow(correct_button_, FALSE);
    EnableWindow(refresh_button_, FALSE);
    ShowReport(text);
    return;
  }
  EnableWindow(refresh_button_, TRUE);
}

}  // namespace velmora
