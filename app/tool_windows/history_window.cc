#include "app/tool_windows/history_window.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "app/tool_windows/history_window_ids.h"
#include "app/tool_windows/history_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/tool_windows/window_undo.h"
#include "app/win32/message_boxes.h"
#include "install/install_run.h"
#include "journal/history_texts.h"

namespace velmora {
namespace {

// Sizes at 96 dpi.
constexpr SIZE kInitialClient{720, 460};
constexpr SIZE kMinimumClient{460, 300};
// The list takes this share of the height above the buttons; the details
// the rest.
constexpr int kListSharePercent = 55;
// Around a column's text: the list's own margins and the header's divider.
constexpr int kColumnPadding = 18;

void SetEditText(HWND edit, const std::u16string& text) { SetText(edit, WithCrLf(text)); }

}  // namespace

HistoryWindow::HistoryWindow(HINSTANCE instance, BackgroundJobs& jobs, Os& os,
                             std::function<void()> after_undo)
    : ToolWindow(instance), jobs_(jobs), os_(os), after_undo_(std::move(after_undo)) {}

void HistoryWindow::Show(HWND owner, const std::u16string& location_path,
                         const FolderSettings& folders) {
  location_path_ = location_path;
  folders_ = folders;
  if (!Open(owner)) return;
  Refresh();
}

void HistoryWindow::Reread() {
  if (IsOpen()) Refresh();
}

void HistoryWindow::SetBusy(bool busy) {
  busy_ = busy;
  if (IsOpen()) UpdateUndoButton();
}

std::u16string HistoryWindow::Caption() const { return kHistoryCaption; }
SIZE HistoryWindow::InitialClientSize() const { return kInitialClient; }
SIZE HistoryWindow::MinimumClientSize() const { return kMinimumClient; }

bool HistoryWindow::OnCreate() {
  list_ = AddControl(kHistoryListId, WC_LISTVIEWW, u"",
                     WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                     WS_EX_CLIENTEDGE);
  details_ = AddControl(kHistoryDetailsId, WC_EDITW, kHistoryReadingText,
                        // Long paths wrap, so that all of each line is in view.
                        WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                        WS_EX_CLIENTEDGE);
  undo_button_ = AddButton(kHistoryUndoButtonId, kUndoThisInstallButtonText);
  copy_button_ = AddButton(kHistoryCopyButtonId, kCopyButtonText);
  close_button_ = AddButton(kHistoryCloseButtonId, kCloseButtonText, true);
  if (!list_ || !details_ || !undo_button_ || !copy_button_ || !close_button_) return false;
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  SendMessageW(details_, EM_SETLIMITTEXT, 0, 0);
  const std::vector<std::u16string> headings = HistoryHeadings();
  for (size_t i = 0; i < headings.size(); ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
    column.fmt = (i == 0 || i == 4 || i == 5) ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.pszText = const_cast<wchar_t*>(WideText(headings[i]));
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  items_.clear();
  fitted_dpi_ = 0;
  UpdateUndoButton();
  return true;
}

void HistoryWindow::OnLayout(int width, int height) {
  const int buttons_top = PlaceButtonRow({undo_button_, copy_button_, close_button_}, width, height);
  const int inner_width = width - 2 * kToolMargin;
  const int free_height = buttons_top - kToolGap - kToolMargin;
  const int list_height = free_height * kListSharePercent / 100;
  Place(list_, kToolMargin, kToolMargin, inner_width, list_height);
  Place(details_, kToolMargin, kToolMargin + list_height + kToolGap, inner_width,
        free_height - list_height - kToolGap);
  // A new DPI brings a new font: the columns are measured again.
  if (fitted_dpi_ != 0 && fitted_dpi_ != dpi()) FitColumns();
}

void HistoryWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kHistoryUndoButtonId:
      UndoChosen();
      break;
    case kHistoryCopyButtonId:
      CopyList();
      break;
    case kHistoryCloseButtonId:
      Close();
      break;
    default:
      break;
  }
}

// An install taken back in grey: its days stay to read, but it is no
// longer in the record files.
LRESULT HistoryWindow::DrawRow(NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const size_t row = static_cast<size_t>(draw.nmcd.dwItemSpec);
  if (row >= items_.size()) return CDRF_DODEFAULT;
  const std::vector<InstallState>& states = items_[row].states;
  if (std::find(states.begin(), states.end(), InstallState::kTakenBack) == states.end()) {
    return CDRF_DODEFAULT;
  }
  draw.clrText = GetSysColor(COLOR_GRAYTEXT);
  return CDRF_NEWFONT;
}

LRESULT HistoryWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (header->hwndFrom == list_ && header->code == NM_CUSTOMDRAW) {
      return DrawRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lparam));
    }
    if (header->hwndFrom == list_ && header->code == LVN_ITEMCHANGED) {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lparam);
      if ((change->uChanged & LVIF_STATE) &&
          ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)) {
        ShowDetails();
        UpdateUndoButton();
      }
    }
    return 0;
  }
  return ToolWindow::OnMessage(message, wparam, lparam);
}

// Reads the journal on the worker; the list shows it when it is read.
void HistoryWindow::Refresh() {
  auto items = std::make_shared<std::vector<HistoryItem>>();
  const HWND window = this->window();
  jobs_.RunInBackground(
      [items, &os = os_, path = location_path_](ImportProgress&) {
        *items = ReadInstallHistory(os, path);
      },
      [this, items, window] {
        // The window may have been closed, or closed and opened again,
        // meanwhile; a new one reads for itself.
        if (this->window() == window && IsOpen()) ShowItems(std::move(*items));
      });
}

void HistoryWindow::ShowItems(std::vector<HistoryItem> items) {
  const HistoryItem* before = Chosen();
  const int chosen_number = before ? before->entry.number : 0;
  items_ = std::move(items);
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  int chosen_row = items_.empty() ? -1 : 0;
  for (size_t row = 0; row < items_.size(); ++row) {
    const std::vector<std::u16string> fields = HistoryItemFields(items_[row]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(row);
    item.pszText = const_cast<wchar_t*>(WideText(fields[0]));
    SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    for (size_t column = 1; column < fields.size(); ++column) {
      LVITEMW sub{};
      sub.iSubItem = static_cast<int>(column);
      sub.pszText = const_cast<wchar_t*>(WideText(fields[column]));
      SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
    }
    if (items_[row].entry.number == chosen_number) chosen_row = static_cast<int>(row);
  }
  FitColumns();
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
  if (chosen_row >= 0) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, chosen_row, reinterpret_cast<LPARAM>(&state));
    SendMessageW(list_, LVM_ENSUREVISIBLE, chosen_row, FALSE);
  }
  ShowDetails();
  UpdateUndoButton();
}

// Each column as wide as its widest text or heading in the list's font,
// measured by the list itself, so that nothing is cut off at any DPI.
void HistoryWindow::FitColumns() {
  const std::vector<std::u16string> headings = HistoryHeadings();
  std::vector<int> widths(headings.size(), 0);
  const auto measure = [&](size_t column, const std::u16string& text) {
    const int width = static_cast<int>(
        SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(WideText(text))));
    widths[column] = std::max(widths[column], width);
  };
  for (size_t column = 0; column < headings.size(); ++column) measure(column, headings[column]);
  for (const HistoryItem& item : items_) {
    const std::vector<std::u16string> fields = HistoryItemFields(item);
    for (size_t column = 0; column < fields.size() && column < widths.size(); ++column) {
      measure(column, fields[column]);
    }
  }
  for (size_t column = 0; column < widths.size(); ++column) {
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, column,
                 widths[column] + ScaleForDpi(kColumnPadding, dpi()));
  }
  fitted_dpi_ = dpi();
}

const HistoryItem* HistoryWindow::Chosen() const {
  if (!list_) return nullptr;
  const auto row =
      static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row < 0 || static_cast<size_t>(row) >= items_.size()) return nullptr;
  return &items_[static_cast<size_t>(row)];
}

void HistoryWindow::ShowDetails() {
  if (items_.empty()) {
    SetEditText(details_, kHistoryEmptyText);
    return;
  }
  const HistoryItem* chosen = Chosen();
  SetEditText(details_, chosen ? InstallDetailsText(*chosen) : std::u16string(kHistoryChooseText));
}

// Only an install can be taken back, and not while the worker is busy.
void HistoryWindow::UpdateUndoButton() {
  const HistoryItem* chosen = Chosen();
  const bool can_undo =
      !busy_ && chosen != nullptr && !chosen->entry.is_undo() && !chosen->entry.is_removal();
  if (!can_undo && GetFocus() == undo_button_) SetFocus(list_);
  EnableWindow(undo_button_, can_undo ? TRUE : FALSE);
}

void HistoryWindow::UndoChosen() {
  const HistoryItem* chosen = Chosen();
  if (chosen == nullptr || chosen->entry.is_undo() || chosen->entry.is_removal()) return;
  UndoRequest request;
  request.location_path = location_path_;
  request.folders = folders_;
  request.number = chosen->entry.number;
  const HWND window = this->window();
  TakeBackInstall(window, jobs_, os_, request, [this, window] {
    if (after_undo_) after_undo_();
    if (this->window() == window && IsOpen()) Refresh();
  });
}

void HistoryWindow::CopyList() {
  if (!CopyTextToClipboard(window(), WithCrLf(HistoryListText(items_)))) {
    ShowInformationBox(window(), kClipboardBusyText, kHistoryCaption);
  }
}

}  // namespace velmora
