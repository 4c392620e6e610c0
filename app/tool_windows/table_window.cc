/*
 * Lists the tables of the source folder and those dropped on the program, and tidies the chosen
 * one. Show stores the settings and dropped paths, StartLook dry-runs the candidates in a
 * background job, and ShowTables turns the results into list rows. Tidy does the real run the same
 * way; its completion asks before a replacement, lists again after a write, or shows a warning.
 * Both jobs work on copies of the settings and leave their results in a shared object that the
 * completion reads, so they touch no member but the Os.
 */
#include "app/tool_windows/table_window.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/tool_windows/table_window_ids.h"
#include "app/tool_windows/table_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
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

// The name is taken by value because the folding changes it in place. More than four units are
// required, so a file called just ".csv" does not count.
bool EndsWithCsvName(std::u16string name) {
  FoldAsciiCase(name);
  return name.size() > 4 && name.compare(name.size() - 4, 4, u".csv") == 0;
}

// The separator goes in before a line once there is text: "a", "", "b" give "a\n\nb", while empty
// lines at the start leave nothing behind.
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
  // ItemActs reports this flag, so a table whose dry run ended in any other status is listed with
  // its reason but cannot be acted on.
  table.tidy = result.status == TableStatus::kLooked;
  return table;
}

}  // namespace

// The Os is kept by reference and handed on to the jobs, so it must outlive this window and any
// job still running.
TableWindow::TableWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs,
                         std::function<void()> tidied)
    : ListAndLookWindow(instance, jobs, {kTableLookingText, kTableBusyText, kNoTablesText},
                        kListHeight),
      os_(os),
      tidied_(std::move(tidied)) {}

void TableWindow::Show(HWND owner, const FolderSettings& folders,
                       const ConversionSettings& conversions, std::vector<std::u16string> dropped) {
  // Open comes first so that an open window is brought forward even during a job. The members are
  // then left alone, and the new settings and dropped paths are not taken over.
  if (!Open(owner) || working()) return;
  folders_ = folders;
  conversions_ = conversions;
  dropped_ = std::move(dropped);
  StartLook(dropped_.empty() ? std::u16string() : dropped_.front());
}

std::u16string TableWindow::Caption() const { return kTableCaption; }
SIZE TableWindow::InitialClientSize() const { return kInitialClient; }
SIZE TableWindow::MinimumClientSize() const { return kMinimumClient; }

bool TableWindow::OnCreate() {
  if (!AddListAndLook(kTableListId, kTableLookId)) return false;
  HWND tidy_button = AddButton(kTidyButtonId, kTidyButtonText, true);
  HWND close_button = AddButton(kTableCloseButtonId, kCloseButtonText);
  return SetButtons(tidy_button, close_button);
}

std::u16string TableWindow::ItemLook(size_t index) const { return tables_[index].look; }
bool TableWindow::ItemActs(size_t index) const { return tables_[index].tidy; }

void TableWindow::StartLook(const std::u16string& choose) {
  auto tables = std::make_shared<std::vector<Table>>();
  auto look = [tables, folders = folders_, conversions = conversions_, dropped = dropped_,
               &os = os_](ImportProgress&) {
    if (!folders.SourceDir.empty()) {
      for (const DirEntry& entry : os.ListFolder(folders.SourceDir)) {
        if (entry.is_directory || !HasTableExtension(entry.name)) continue;
        Table table = LookAt(SourcePath(folders.SourceDir, entry.name), folders, conversions, os);
        // A .txt file that is a source file as it is, or no table at all.
        if (!table.tidy && !EndsWithCsvName(entry.name)) continue;
        table.shown = ShownName(entry.name);
        tables->push_back(std::move(table));
      }
    }
    // Dropped tables are listed even when they cannot be tidied, so that the user sees why. A path
    // already listed, from the folder or an earlier drop, is skipped; the paths are compared as
    // exact text.
    for (const std::u16string& path : dropped) {
      bool listed = false;
      for (const Table& table : *tables) listed = listed || table.path == path;
      if (listed) continue;
      Table table = LookAt(path, folders, conversions, os);
      table.shown = ShownName(path);
      tables->push_back(std::move(table));
    }
  };
  LookInBackground(std::move(look),
                   [this, tables, choose] { ShowTables(std::move(*tables), choose); });
}

void TableWindow::ShowTables(std::vector<Table> tables, const std::u16string& choose) {
  // ItemLook and ItemActs index this vector by list row, so it is replaced before the list is
  // filled and the rows keep its order.
  tables_ = std::move(tables);
  std::vector<std::u16string> lines;
  size_t chosen = 0;
  for (size_t i = 0; i < tables_.size(); ++i) {
    lines.push_back(tables_[i].shown);
    // When no path matches, the first row stays chosen.
    if (tables_[i].path == choose) chosen = i;
  }
  FillList(lines, chosen);
}

void TableWindow::Tidy(bool replace) {
  if (working() || !IsOpen()) return;
  const std::optional<size_t> chosen = Chosen();
  if (!chosen) return;
  // Copied, because tables_ may be replaced by a later look.
  const std::u16string path = tables_[*chosen].path;
  auto outcome = std::make_shared<TableResult>();
  auto tidy = [outcome, folders = folders_, conversions = conversions_, path, replace,
               &os = os_](ImportProgress&) {
    TableRequest request;
    request.folders = folders;
    request.conversions = conversions;
    request.table_path = path;
    request.replace_source = replace;
    *outcome = TidyTable(request, os);
  };
  auto done = [this, outcome] {
    const TableResult& result = *outcome;
    // A refusal leads to the question only if the existing source file is the sole obstacle: the
    // look was made and found nothing else against the table.
    if (result.status == TableStatus::kRefused && result.replaces_source && result.looked &&
        result.look.refusal == TableRefusal::kNone) {
      const std::u16string question = kTableReplaceQuestionStart +
                                      ShownName(result.look.source_name) +
                                      kTableReplaceQuestionEnd;
      const bool yes = AskYesOrNo(window(), question, kTableCaption, QuestionIcon::kQuestion);
      // The question box runs its own message loop, so the window may have been closed before the
      // answer came.
      if (!IsOpen()) return;
      if (yes) {
        // Starts a second job with replacement allowed; it reads the table anew and has its own
        // outcome.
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
      // The text was built above, so the new listing can start before the box, which blocks this
      // function until it is dismissed.
      StartLook({});
      ShowInformationBox(window(), text, kTableCaption);
      return;
    }
    ShowChosen();
    ShowWarningBox(window(), text, kTableCaption);
  };
  ActInBackground(std::move(tidy), std::move(done));
}

}  // namespace velmora
