#include "app/tool_windows/list_and_look_window.h"

#include <commctrl.h>

#include <exception>
#include <memory>
#include <utility>

#include "app/win32/error_box_text.h"
#include "app/win32/message_boxes.h"

namespace velmora {

ListAndLookWindow::ListAndLookWindow(HINSTANCE instance, BackgroundJobs& jobs,
                                     ListAndLookTexts texts, int list_height)
    : ToolWindow(instance), jobs_(jobs), texts_(texts), list_height_(list_height) {}

bool ListAndLookWindow::AddListAndLook(int list_id, int look_id) {
  list_ = AddControl(list_id, WC_LISTBOXW, u"",
                     WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                     WS_EX_CLIENTEDGE);
  // Read-only but selectable; long lines (the paths) wrap, so nothing is
  // cut off at the right.
  look_ = AddControl(look_id, WC_EDITW, u"",
                     WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                         ES_NOHIDESEL,
                     WS_EX_CLIENTEDGE);
  if (!list_ || !look_) return false;
  // No length limit: a table's look can pass the default 32767.
  SendMessageW(look_, EM_SETLIMITTEXT, 0, 0);
  return true;
}

bool ListAndLookWindow::SetButtons(HWND action, HWND close) {
  action_button_ = action;
  close_button_ = close;
  if (!action_button_ || !close_button_) return false;
  EnableWindow(action_button_, FALSE);
  return true;
}

void ListAndLookWindow::OnLayout(int width, int height) {
  const int buttons_top = PlaceButtonRow({action_button_, close_button_}, width, height);
  Place(list_, kToolMargin, kToolMargin, width - 2 * kToolMargin, list_height_);
  const int look_top = kToolMargin + list_height_ + kToolGap;
  Place(look_, kToolMargin, look_top, width - 2 * kToolMargin,
        buttons_top - kToolGap - look_top);
}

void ListAndLookWindow::OnCommand(int id, int code) {
  if (id == GetDlgCtrlID(list_) && code == LBN_SELCHANGE) {
    ShowChosen();
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == GetDlgCtrlID(action_button_)) {
    OnAction();
  } else if (id == GetDlgCtrlID(close_button_)) {
    Close();
  }
}

LRESULT ListAndLookWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The read-only look reads as a page, on the window colour.
  if (message == WM_CTLCOLORSTATIC && look_ && reinterpret_cast<HWND>(lparam) == look_) {
    return PageColours(reinterpret_cast<HDC>(wparam));
  }
  return ToolWindow::OnMessage(message, wparam, lparam);
}

void ListAndLookWindow::FillList(const std::vector<std::u16string>& lines, size_t chosen) {
  item_count_ = lines.size();
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  for (const std::u16string& line : lines) {
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(line)));
  }
  if (!lines.empty()) SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  ShowChosen();
}

std::optional<size_t> ListAndLookWindow::Chosen() const {
  const LRESULT chosen = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  if (chosen == LB_ERR || static_cast<size_t>(chosen) >= item_count_) return std::nullopt;
  return static_cast<size_t>(chosen);
}

void ListAndLookWindow::ShowChosen() {
  const std::optional<size_t> chosen = Chosen();
  if (!chosen) {
    SetText(look_, WithCrLf(item_count_ == 0 ? texts_.no_items : u""));
    EnableWindow(action_button_, FALSE);
    return;
  }
  SetText(look_, WithCrLf(ItemLook(*chosen)));
  EnableWindow(action_button_, ItemActs(*chosen) && !working_ ? TRUE : FALSE);
}

void ListAndLookWindow::LookInBackground(std::function<void(ImportProgress&)> look,
                                         std::function<void()> show) {
  if (working_ || !IsOpen()) return;
  if (!RunOnWorker(std::move(look), std::move(show), AfterFailure::kEmptyLook)) {
    SetText(look_, WithCrLf(texts_.busy));
    return;
  }
  StartWorking(texts_.looking);
}

void ListAndLookWindow::ActInBackground(std::function<void(ImportProgress&)> act,
                                        std::function<void()> done) {
  if (working_ || !IsOpen()) return;
  if (!RunOnWorker(std::move(act), std::move(done), AfterFailure::kShowChosen)) {
    ShowWarningBox(window(), texts_.busy, Caption());
    return;
  }
  StartWorking({});
}

bool ListAndLookWindow::RunOnWorker(std::function<void(ImportProgress&)> work,
                                    std::function<void()> done, AfterFailure after_failure) {
  auto failure = std::make_shared<std::u16string>();
  auto guarded = [failure, work = std::move(work)](ImportProgress& progress) {
    try {
      work(progress);
    } catch (const std::exception& error) {
      *failure = MessageOfException(error);
    }
  };
  auto finished = [this, failure, done = std::move(done), after_failure] {
    working_ = false;
    if (!IsOpen()) return;
    if (!failure->empty()) {
      if (after_failure == AfterFailure::kEmptyLook) {
        SetText(look_, u"");
      } else {
        ShowChosen();
      }
      // Copied: the box's message loop may start the next work.
      const std::u16string message = *failure;
      ShowStandardErrorBox(window(), message);
      return;
    }
    done();
  };
  return jobs_.RunInBackground(std::move(guarded), std::move(finished));
}

void ListAndLookWindow::StartWorking(std::u16string_view text) {
  working_ = true;
  if (GetFocus() == action_button_) SetFocus(list_);
  EnableWindow(action_button_, FALSE);
  if (!text.empty()) SetText(look_, WithCrLf(text));
}

}  // namespace velmora
