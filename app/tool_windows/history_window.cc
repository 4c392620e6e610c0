#include "app/tool_windows/history_window.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/tool_windows/history_window_ids.h"
#include "app/tool_windows/history_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/tool_windows/window_undo.h"
#include "app/win32/message_boxes.h"
#include "install/install_run.h"
#include "history/history_texts.h"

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
// Texts measured per column to fit it: its longest ones.
constexpr size_t kMeasuredPerColumn = 24;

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
                     // The rows' texts are given as they are drawn: years of
                     // evenings fill the list at once.
                     WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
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
  fields_.clear();
  details_reading_ = false;
  details_number_ = 0;
  details_text_.clear();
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
    if (header->hwndFrom == list_ && header->code == LVN_GETDISPINFOW) {
      GiveRowText(*reinterpret_cast<NMLVDISPINFOW*>(lparam));
      return 0;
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

// Reads the journal's index on the worker, and the texts of the columns;
// the list shows them when they are read.
void HistoryWindow::Refresh() {
  auto read = std::make_shared<ReadItems>();
  const HWND window = this->window();
  jobs_.RunInBackground(
      [read, &os = os_, path = location_path_](ImportProgress&) {
        read->items = ReadInstallHistory(os, path);
        read->fields.reserve(read->items.size());
        for (const HistoryItem& item : read->items) read->fields.push_back(HistoryItemFields(item));
      },
      [this, read, window] {
        // The window may have been closed, or closed and opened again,
        // meanwhile; a new one reads for itself.
        if (this->window() == window && IsOpen()) ShowItems(std::move(*read));
      });
}

void HistoryWindow::ShowItems(ReadItems read) {
  const HistoryItem* before = Chosen();
  const int chosen_number = before ? before->entry.number : 0;
  items_ = std::move(read.items);
  fields_ = std::move(read.fields);
  // An entry read again may say more now (an install ended since).
  details_number_ = 0;
  details_text_.clear();
  int chosen_row = items_.empty() ? -1 : 0;
  for (size_t row = 0; row < items_.size(); ++row) {
    if (items_[row].entry.number == chosen_number) chosen_row = static_cast<int>(row);
  }
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list_, LVM_SETITEMCOUNT, items_.size(), 0);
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

void HistoryWindow::GiveRowText(NMLVDISPINFOW& info) const {
  if (!(info.item.mask & LVIF_TEXT) || info.item.cchTextMax <= 0) return;
  const auto row = static_cast<size_t>(info.item.iItem);
  const auto column = static_cast<size_t>(info.item.iSubItem);
  const std::u16string none;
  const std::u16string& text =
      row < fields_.size() && column < fields_[row].size() ? fields_[row][column] : none;
  const size_t size = std::min(text.size(), static_cast<size_t>(info.item.cchTextMax - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size), info.item.pszText);
  info.item.pszText[size] = L'\0';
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
  // The widest text of a column is among its longest: those are measured,
  // a few of each column, not every row's.
  for (size_t column = 0; column < widths.size(); ++column) {
    size_t longest = 0;
    for (const auto& fields : fields_) {
      if (column < fields.size()) longest = std::max(longest, fields[column].size());
    }
    size_t measured = 0;
    for (const auto& fields : fields_) {
      if (measured == kMeasuredPerColumn) break;
      if (column < fields.size() && fields[column].size() + 1 >= longest) {
        measure(column, fields[column]);
        ++measured;
      }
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
  if (chosen == nullptr) {
    SetEditText(details_, kHistoryChooseText);
    return;
  }
  const int number = chosen->entry.number;
  if (number == details_number_) {
    SetEditText(details_, details_text_);
    return;
  }
  // The entry is read on the worker (a backfill's is long); when the
  // worker runs something else, here.
  SetEditText(details_, kHistoryReadingText);
  if (details_reading_) return;
  const HistoryItem item = *chosen;
  auto text = std::make_shared<std::u16string>();
  const HWND window = this->window();
  details_reading_ = jobs_.RunInBackground(
      [text, item, &os = os_](ImportProgress&) { *text = InstallDetailsText(os, item); },
      [this, text, number, window] {
        if (this->window() != window || !IsOpen()) return;
        details_reading_ = false;
        details_number_ = number;
        details_text_ = *text;
        ShowDetails();
      });
  if (details_reading_) return;
  details_number_ = number;
  details_text_ = InstallDetailsText(os_, item);
  SetEditText(details_, details_text_);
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
