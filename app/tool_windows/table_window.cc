#include "app/tool_windows/table_window.h"

#include <commctrl.h>

#include <exception>
#include <utility>

#include "app/tool_windows/table_window_ids.h"
#include "app/tool_windows/table_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/error_box_text.h"
#include "app/win32/message_boxes.h"
#include "base/unicode.h"
#include "tables/table_command.h"
#include "source/line_layouts.h"
#include "source/source_names.h"

namespace velmora {
namespace {

constexpr SIZE kInitialClient{720, 480};
constexpr SIZE kMinimumClient{400, 260};
constexpr int kListHeight = 72;

bool EndsWithCsvName(std::u16string name) {
  FoldAsciiCase(name);
  return name.size() > 4 && name.compare(name.size() - 4, 4, u".csv") == 0;
}

std::u16string JoinedLines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    if (!text.empty()) text += u"\n";
    text += line;
  }
  return text;
}

// The look of one table as a dry run: the console's lines, then why it
// cannot be tidied when it cannot.
TableWindow::Table LookAt(const std::u16string& path, const FolderSettings& folders,
                          const ConversionSettings& conversions, Os& os) {
  TableRequest request;
  request.folders = folders;
  request.conversions = conversions;
  request.table_path = path;
  request.dry_run = true;
  request.replace_source = true;  // told in the look, asked at 整理
  const TableResult result = TidyTable(request, os);
  std::vector<std::u16string> lines = TableResultLines(result);
  if (!result.message.empty()) lines.push_back(u"整理不了：" + result.message);
  TableWindow::Table table;
  table.path = path;
  table.look = JoinedLines(lines);
  table.tidy = result.status == TableStatus::kLooked;
  return table;
}

struct LookOutcome {
  std::vector<TableWindow::Table> tables;
  std::u16string failure;
};

struct TidyOutcome {
  TableResult result;
  std::u16string failure;
};

}  // namespace

TableWindow::TableWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs,
                         std::function<void()> tidied)
    : ToolWindow(instance), os_(os), jobs_(jobs), tidied_(std::move(tidied)) {}

void TableWindow::Show(HWND owner, const FolderSettings& folders,
                       const ConversionSettings& conversions, std::vector<std::u16string> dropped) {
  if (!Open(owner) || working_) return;
  folders_ = folders;
  conversions_ = conversions;
  dropped_ = std::move(dropped);
  StartLook(dropped_.empty() ? std::u16string() : dropped_.front());
}

std::u16string TableWindow::Caption() const { return kTableCaption; }
SIZE TableWindow::InitialClientSize() const { return kInitialClient; }
SIZE TableWindow::MinimumClientSize() const { return kMinimumClient; }

bool TableWindow::OnCreate() {
  list_ = AddControl(kTableListId, WC_LISTBOXW, u"",
                     WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                     WS_EX_CLIENTEDGE);
  // Read-only but selectable; long lines (the paths) wrap, so nothing is
  // cut off at the right.
  look_ = AddControl(kTableLookId, WC_EDITW, u"",
                     WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                         ES_NOHIDESEL,
                     WS_EX_CLIENTEDGE);
  tidy_button_ = AddButton(kTidyButtonId, kTidyButtonText, true);
  close_button_ = AddButton(kTableCloseButtonId, kCloseButtonText);
  if (!list_ || !look_ || !tidy_button_ || !close_button_) return false;
  SendMessageW(look_, EM_SETLIMITTEXT, 0, 0);
  EnableWindow(tidy_button_, FALSE);
  return true;
}

void TableWindow::OnLayout(int width, int height) {
  const int buttons_top = PlaceButtonRow({tidy_button_, close_button_}, width, height);
  Place(list_, kToolMargin, kToolMargin, width - 2 * kToolMargin, kListHeight);
  const int look_top = kToolMargin + kListHeight + kToolGap;
  Place(look_, kToolMargin, look_top, width - 2 * kToolMargin,
        buttons_top - kToolGap - look_top);
}

void TableWindow::OnCommand(int id, int code) {
  if (id == kTableListId && code == LBN_SELCHANGE) {
    ShowChosen();
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == kTidyButtonId) {
    Tidy(false);
  } else if (id == kTableCloseButtonId) {
    Close();
  }
}

LRESULT TableWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The read-only look reads as a page, on the window colour.
  if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lparam) == look_) {
    const auto dc = reinterpret_cast<HDC>(wparam);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return ToolWindow::OnMessage(message, wparam, lparam);
}

void TableWindow::StartLook(const std::u16string& choose) {
  if (working_ || !IsOpen()) return;
  auto outcome = std::make_shared<LookOutcome>();
  auto work = [outcome, folders = folders_, conversions = conversions_, dropped = dropped_,
               &os = os_](ImportProgress&) {
    try {
      if (!folders.SourceDir.empty()) {
        for (const DirEntry& entry : os.ListFolder(folders.SourceDir)) {
          if (entry.is_directory || !HasTableExtension(entry.name)) continue;
          Table table = LookAt(SourcePath(folders.SourceDir, entry.name), folders, conversions, os);
          // A .txt file that is a source file as it is, or no table at all.
          if (!table.tidy && !EndsWithCsvName(entry.name)) continue;
          table.shown = ShownName(entry.name);
          outcome->tables.push_back(std::move(table));
        }
      }
      for (const std::u16string& path : dropped) {
        bool listed = false;
        for (const Table& table : outcome->tables) listed = listed || table.path == path;
        if (listed) continue;
        Table table = LookAt(path, folders, conversions, os);
        table.shown = ShownName(path);
        outcome->tables.push_back(std::move(table));
      }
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
    ShowTables(std::move(outcome->tables), choose);
  };
  if (!jobs_.RunInBackground(std::move(work), std::move(done))) {
    SetText(look_, WithCrLf(kTableBusyText));
    return;
  }
  SetWorking(true, kTableLookingText);
}

void TableWindow::ShowTables(std::vector<Table> tables, const std::u16string& choose) {
  tables_ = std::move(tables);
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  LRESULT chosen = 0;
  for (size_t i = 0; i < tables_.size(); ++i) {
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideText(tables_[i].shown)));
    if (tables_[i].path == choose) chosen = static_cast<LRESULT>(i);
  }
  if (!tables_.empty()) SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  ShowChosen();
}

void TableWindow::ShowChosen() {
  const LRESULT chosen = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  if (chosen == LB_ERR || static_cast<size_t>(chosen) >= tables_.size()) {
    SetText(look_, WithCrLf(tables_.empty() ? kNoTablesText : u""));
    EnableWindow(tidy_button_, FALSE);
    return;
  }
  const Table& table = tables_[static_cast<size_t>(chosen)];
  SetText(look_, WithCrLf(table.look));
  EnableWindow(tidy_button_, table.tidy && !working_ ? TRUE : FALSE);
}

void TableWindow::Tidy(bool replace) {
  if (working_ || !IsOpen()) return;
  const LRESULT chosen = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  if (chosen == LB_ERR || static_cast<size_t>(chosen) >= tables_.size()) return;
  const std::u16string path = tables_[static_cast<size_t>(chosen)].path;
  auto outcome = std::make_shared<TidyOutcome>();
  auto work = [outcome, folders = folders_, conversions = conversions_, path, replace,
               &os = os_](ImportProgress&) {
    try {
      TableRequest request;
      request.folders = folders;
      request.conversions = conversions;
      request.table_path = path;
      request.replace_source = replace;
      outcome->result = TidyTable(request, os);
    } catch (const std::exception& error) {
      outcome->failure = MessageOfException(error);
    }
  };
  auto done = [this, outcome, path] {
    working_ = false;
    if (!IsOpen()) return;
    if (!outcome->failure.empty()) {
      ShowChosen();
      ShowStandardErrorBox(window(), outcome->failure);
      return;
    }
    const TableResult& result = outcome->result;
    if (result.status == TableStatus::kRefused && result.replaces_source && result.looked &&
        result.look.refusal == TableRefusal::kNone) {
      const std::u16string question = kTableReplaceQuestionStart +
                                      ShownName(result.look.source_name) +
                                      kTableReplaceQuestionEnd;
      const bool yes = AskYesOrNo(window(), question, kTableCaption, QuestionIcon::kQuestion);
      if (!IsOpen()) return;
      if (yes) {
        Tidy(true);
      } else {
        ShowChosen();
      }
      return;
    }
    std::vector<std::u16string> lines = TableResultLines(result);
    if (!result.message.empty()) lines.push_back(u"整理不了：" + result.message);
    const std::u16string text = JoinedLines(lines);
    if (result.status == TableStatus::kWritten) {
      if (tidied_) tidied_();
      // Listed again: the table has left the data folder for 表格.
      dropped_.clear();
      StartLook({});
      ShowInformationBox(window(), text, kTableCaption);
      return;
    }
    ShowChosen();
    ShowWarningBox(window(), text, kTableCaption);
  };
  if (!jobs_.RunInBackground(std::move(work), std::move(done))) {
    ShowWarningBox(window(), kTableBusyText, kTableCaption);
    return;
  }
  SetWorking(true, {});
}

void TableWindow::SetWorking(bool working, const std::u16string& text) {
  working_ = working;
  if (GetFocus() == tidy_button_) SetFocus(list_);
  EnableWindow(tidy_button_, working ? FALSE : TRUE);
  if (!text.empty()) SetText(look_, WithCrLf(text));
}

}  // namespace velmora
