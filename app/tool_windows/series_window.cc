#include "app/tool_windows/series_window.h"

#include <commctrl.h>

#include <exception>
#include <memory>
#include <utility>

#include "app/tool_windows/series_window_ids.h"
#include "app/tool_windows/series_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/error_box_text.h"
#include "app/win32/message_boxes.h"
#include "install/install_run.h"

namespace velmora {
namespace {

constexpr SIZE kInitialClient{720, 480};
constexpr SIZE kMinimumClient{400, 260};
constexpr int kListHeight = 96;

struct LookOutcome {
  std::vector<SeriesLook> looks;
  std::u16string failure;
};

struct RemoveOutcome {
  RemoveSeriesResult result;
  std::u16string failure;
};

}  // namespace

SeriesWindow::SeriesWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs)
    : ToolWindow(instance), os_(os), jobs_(jobs) {}

void SeriesWindow::Show(HWND owner, const FolderSettings& folders,
                        const std::u16string& location_path) {
  if (!Open(owner) || working_) return;
  folders_ = folders;
  location_path_ = location_path;
  StartLook({});
}

std::u16string SeriesWindow::Caption() const { return kSeriesCaption; }
SIZE SeriesWindow::InitialClientSize() const { return kInitialClient; }
SIZE SeriesWindow::MinimumClientSize() const { return kMinimumClient; }

bool SeriesWindow::OnCreate() {
  list_ = AddControl(kSeriesListId, WC_LISTBOXW, u"",
                     WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                     WS_EX_CLIENTEDGE);
  // Read-only but selectable; long paths wrap.
  look_ = AddControl(kSeriesLookId, WC_EDITW, u"",
                     WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                         ES_NOHIDESEL,
                     WS_EX_CLIENTEDGE);
  remove_button_ = AddButton(kRemoveSeriesButtonId, kRemoveSeriesButtonText, false);
  close_button_ = AddButton(kSeriesCloseButtonId, kCloseButtonText, true);
  if (!list_ || !look_ || !remove_button_ || !close_button_) return false;
  SendMessageW(look_, EM_SETLIMITTEXT, 0, 0);
  EnableWindow(remove_button_, FALSE);
  return true;
}

void SeriesWindow::OnLayout(int width, int height) {
  const int buttons_top = PlaceButtonRow({remove_button_, close_button_}, width, height);
  Place(list_, kToolMargin, kToolMargin, width - 2 * kToolMargin, kListHeight);
  const int look_top = kToolMargin + kListHeight + kToolGap;
  Place(look_, kToolMargin, look_top, width - 2 * kToolMargin, buttons_top - kToolGap - look_top);
}

void SeriesWindow::OnCommand(int id, int code) {
  if (id == kSeriesListId && code == LBN_SELCHANGE) {
    ShowChosen();
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == kRemoveSeriesButtonId) {
    RemoveChosen();
  } else if (id == kSeriesCloseButtonId) {
    Close();
  }
}

LRESULT SeriesWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The read-only look reads as a page, on the window colour.
  if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lparam) == look_) {
    const auto dc = reinterpret_cast<HDC>(wparam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return ToolWindow::OnMessage(message, wparam, lparam);
}

void SeriesWindow::StartLook(const std::u16string& choose) {
  if (working_ || !IsOpen()) return;
  auto outcome = std::make_shared<LookOutcome>();
  auto work = [outcome, folders = folders_, location_path = location_path_,
               &os = os_](ImportProgress&) {
    try {
      outcome->looks = ListMadeSeries(os, location_path, folders);
    } catch (const std::exception& error) {
      outcome->failure = MessageOfException(error);
    }
  };
  auto done = [this, outcome, choose] {
    working_ = false;
    if (!IsOpen()) return;
    if (!outcome->failure.empty()) {
      SetText(look_, u"");
      ShowStandardErrorBox(window(), outcome->failure);
      return;
    }
    ShowLooks(std::move(outcome->looks), choose);
  };
  if (!jobs_.RunInBackground(std::move(work), std::move(done))) {
    SetText(look_, WithCrLf(kSeriesBusyText));
    return;
  }
  SetWorking(true, kSeriesLookingText);
}

void SeriesWindow::ShowLooks(std::vector<SeriesLook> looks, const std::u16string& choose) {
  looks_ = std::move(looks);
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  LRESULT chosen = 0;
  for (size_t i = 0; i < looks_.size(); ++i) {
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(SeriesListLine(looks_[i]))));
    if (looks_[i].folder == choose) chosen = static_cast<LRESULT>(i);
  }
  if (!looks_.empty()) SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  ShowChosen();
}

void SeriesWindow::ShowChosen() {
  const LRESULT chosen = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  if (chosen == LB_ERR || static_cast<size_t>(chosen) >= looks_.size()) {
    SetText(look_, WithCrLf(looks_.empty() ? kNoSeriesText : u""));
    EnableWindow(remove_button_, FALSE);
    return;
  }
  const SeriesLook& look = looks_[static_cast<size_t>(chosen)];
  SetText(look_, WithCrLf(SeriesLookText(look)));
  EnableWindow(remove_button_, look.removable && !working_ ? TRUE : FALSE);
}

void SeriesWindow::RemoveChosen() {
  if (working_ || !IsOpen()) return;
  const LRESULT chosen = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  if (chosen == LB_ERR || static_cast<size_t>(chosen) >= looks_.size()) return;
  // Copied before the box: its message loop may list the folders anew.
  const std::u16string folder = looks_[static_cast<size_t>(chosen)].folder;
  const std::u16string question = RemoveSeriesQuestion(looks_[static_cast<size_t>(chosen)]);
  const bool yes = AskYesOrNo(window(), question, kSeriesCaption, QuestionIcon::kWarning);
  if (!yes || !IsOpen() || working_) return;
  auto outcome = std::make_shared<RemoveOutcome>();
  auto work = [outcome, folders = folders_, location_path = location_path_, folder,
               &os = os_](ImportProgress& progress) {
    try {
      RemoveSeriesRequest request;
      request.location_path = location_path;
      request.folders = folders;
      request.folder = folder;
      request.progress = &progress;
      outcome->result = RunLockedRemoveSeries(request, os);
    } catch (const std::exception& error) {
      outcome->failure = MessageOfException(error);
    }
  };
  auto done = [this, outcome, folder] {
    working_ = false;
    if (!IsOpen()) return;
    if (!outcome->failure.empty()) {
      ShowChosen();
      ShowStandardErrorBox(window(), outcome->failure);
      return;
    }
    const RemoveSeriesResult result = outcome->result;
    // Listed again either way: what was looked at may have changed.
    StartLook(folder);
    if (result.status == RemoveSeriesStatus::kRemoved) {
      ShowInformationBox(window(), result.message, kSeriesCaption);
    } else {
      ShowWarningBox(window(), result.message, kSeriesCaption);
    }
  };
  if (!jobs_.RunInBackground(std::move(work), std::move(done))) {
    ShowWarningBox(window(), kSeriesBusyText, kSeriesCaption);
    return;
  }
  SetWorking(true, {});
}

void SeriesWindow::SetWorking(bool working, const std::u16string& text) {
  working_ = working;
  if (GetFocus() == remove_button_) SetFocus(list_);
  EnableWindow(remove_button_, working ? FALSE : TRUE);
  if (!text.empty()) SetText(look_, WithCrLf(text));
}

}  // namespace velmora
