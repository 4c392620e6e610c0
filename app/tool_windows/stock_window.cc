#include "app/tool_windows/stock_window.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/tool_windows/stock_window_ids.h"
#include "app/tool_windows/stock_window_texts.h"
#include "app/tool_windows/tool_window_texts.h"
#include "app/win32/message_boxes.h"
#include "base/calendar.h"
#include "base/text_helpers.h"
#include "base/unicode.h"
#include "readback/lookup_texts.h"
#include "records/day_record_text.h"
#include "readback/record_table_export.h"

namespace velmora {
namespace {

// At 96 dpi.
constexpr int kClientWidth = 900;
constexpr int kClientHeight = 620;
constexpr int kLeastWidth = 640;
constexpr int kLeastHeight = 480;
constexpr int kRowHeight = 23;
constexpr int kCodeWidth = 130;
constexpr int kStatusHeight = 32;  // two lines
constexpr int kFilesHeight = 104;
constexpr int kSummaryHeight = 46;  // three lines, scrolling beyond
constexpr int kRecordsWidth = 470;  // the least the records list takes, while it can
// The frame the window's outer size adds to its client area, at most.
constexpr int kFrameAllowance = 48;
// Room beside a column's widest text, in pixels at 96 dpi.
constexpr int kColumnPadding = 18;
constexpr COLORREF kInstalledBackground = RGB(255, 242, 180);
constexpr COLORREF kMarkedText = RGB(200, 0, 0);

// Before any file is shown, each records column is made for these.
constexpr const char16_t* kRecordColumnSamples[] = {u"99,999", u"2017-08-07", u"-12345.678",
                                                    u"与第 99,999 条日期重复，早于前一条", u"新装"};

// The legend names what the marked days are: put in, corrected, or both.
std::u16string MarkedLegend(const NewestInstall& newest, const InstalledRecords& installed) {
  const bool corrected = !installed.overwritten.empty();
  const bool appended = installed.first_appended != 0;
  return kChartMarkedLegendBefore + NumberToUtf16(newest.number) + u" 次，" + newest.time +
         (!corrected ? kChartMarkedLegendAfter
          : appended ? kChartMarkedCorrectedLegendAfter
                     : kChartCorrectedLegendAfter);
}

// The folder the CSV is saved to unless the user picks another: the
// user's documents folder; none where the system has none.
std::u16string DocumentsFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return {};
  }
  return std::u16string(reinterpret_cast<const char16_t*>(path));
}

// A file's cells in the files list, in the order of kStockFileColumnHeadings;
// a file that could not be read says why in place of its last day.
std::vector<std::u16string> FileCells(const StockRecordFile& file) {
  const bool read = !file.error.failed();
  return {StockProgramName(file.program), StockFolderName(file),
          read ? GroupedNumber(file.records) : std::u16string(),
          !read            ? StockFileCountsText(file)
          : file.last_day ? DateText(*file.last_day)
                          : std::u16string(),
          file.path};
}

}  // namespace

StockWindow::StockWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs,
                         const FolderSettings& folders, const std::u16string& location_path)
    : ToolWindow(instance),
      os_(os),
      jobs_(jobs),
      folders_(folders),
      location_path_(location_path),
      chart_(instance) {}

std::u16string StockWindow::Caption() const { return kStockWindowCaption; }
// As big as it is meant to be where the screen has room, else the work
// area (at 200 % on a small screen), but never below the least size.
SIZE StockWindow::InitialClientSize() const {
  RECT work_area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  const int room_width = MulDiv(work_area.right - work_area.left, 96, static_cast<int>(dpi()));
  const int room_height = MulDiv(work_area.bottom - work_area.top, 96, static_cast<int>(dpi()));
  return SIZE{std::max(kLeastWidth, std::min(kClientWidth, room_width - kFrameAllowance)),
              std::max(kLeastHeight, std::min(kClientHeight, room_height - kFrameAllowance))};
}
SIZE StockWindow::MinimumClientSize() const { return SIZE{kLeastWidth, kLeastHeight}; }

bool StockWindow::OnCreate() {
  constexpr DWORD kListStyle = WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL |
                               LVS_SHOWSELALWAYS;
  label_ = AddControl(kStockCodeLabelId, WC_STATICW, kStockCodeLabel, SS_LEFT | SS_CENTERIMAGE);
  code_ = AddControl(kStockCodeEditId, WC_EDITW, u"", WS_TABSTOP | ES_AUTOHSCROLL,
                     WS_EX_CLIENTEDGE);
  find_ = AddButton(kStockFindButtonId, kFindButtonText, true);
  status_ = AddControl(kStockStatusId, WC_STATICW, u"", SS_LEFT | SS_NOPREFIX);
  files_ = AddControl(kStockFilesId, WC_LISTVIEWW, u"", kListStyle);
  records_ = AddControl(kStockRecordsId, WC_LISTVIEWW, u"", kListStyle | LVS_OWNERDATA);
  chart_window_ = AdoptControl(chart_.Create(window(), kStockChartId, WS_EX_CLIENTEDGE));
  summary_ = AddControl(kStockSummaryId, WC_EDITW, u"",
                        WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL);
  copy_ = AddButton(kStockCopyButtonId, kCopyButtonText);
  save_ = AddButton(kStockSaveButtonId, kSaveCsvButtonText);
  close_ = AddButton(kStockCloseButtonId, kCloseButtonText);
  if (!label_ || !code_ || !find_ || !status_ || !files_ || !records_ || !chart_window_ ||
      !summary_ || !copy_ || !save_ || !close_) {
    return false;
  }
  for (HWND list : {files_, records_}) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                                                LVS_EX_DOUBLEBUFFER);
  }
  AddColumns(files_, kStockFileColumnHeadings,
             static_cast<int>(std::size(kStockFileColumnHeadings)));
  AddColumns(records_, kRecordColumnHeadings, static_cast<int>(std::size(kRecordColumnHeadings)));
  EnableWindow(copy_, FALSE);
  EnableWindow(save_, FALSE);
  return true;
}

void StockWindow::AddColumns(HWND list, const char16_t* const* headings, int count) {
  for (int i = 0; i < count; ++i) {
    std::u16string heading = headings[i];
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.pszText = const_cast<wchar_t*>(WideText(heading));
    column.iSubItem = i;
    ListView_InsertColumn(list, i, &column);
  }
}

int StockWindow::TextWidth(HWND control, const std::u16string& text) const {
  HDC dc = GetDC(control);
  if (!dc) return 0;
  SIZE extent{};
  {
    ScopedSelect select_font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, WideText(text), static_cast<int>(text.size()), &extent);
  }
  ReleaseDC(control, dc);
  return extent.cx;
}

void StockWindow::OnLayout(int width, int height) {
  const int inner = width - 2 * kToolMargin;
  // The label as wide as its text, in pixels turned back into 96-dpi units.
  const int label_width =
      MulDiv(TextWidth(label_, kStockCodeLabel), 96, static_cast<int>(dpi())) + 2;
  int x = kToolMargin;
  int y = kToolMargin;
  Place(label_, x, y, label_width, kRowHeight);
  x += label_width + kToolGap;
  Place(code_, x, y, kCodeWidth, kRowHeight);
  x += kCodeWidth + kToolGap;
  Place(find_, x, y, ButtonWidth(find_), kRowHeight);
  y += kRowHeight + kToolGap;
  Place(status_, kToolMargin, y, inner, kStatusHeight);
  y += kStatusHeight + kToolGap;
  Place(files_, kToolMargin, y, inner, kFilesHeight);
  y += kFilesHeight + kToolGap;

  const int buttons_top = PlaceButtonRow({copy_, save_, close_}, width, height);
  const int summary_top = buttons_top - kToolGap - kSummaryHeight;
  Place(summary_, kToolMargin, summary_top, inner, kSummaryHeight);
  LayOutRecordsAndChart(y, inner, summary_top - kToolGap - y);
  SizeFileColumns();
}

// The records columns as wide as their widest text at this DPI, and the
// list as wide as they are while it keeps half the width; the chart takes
// the rest.
void StockWindow::LayOutRecordsAndChart(int top, int inner, int height) {
  int columns = 0;
  for (int i = 0; i < static_cast<int>(std::size(kRecordColumnHeadings)); ++i) {
    const std::u16string& widest =
        record_widest_[i].empty() ? std::u16string(kRecordColumnSamples[i]) : record_widest_[i];
    const int wanted = std::max(TextWidth(records_, kRecordColumnHeadings[i]),
                                TextWidth(records_, widest)) +
                       ScaleForDpi(kColumnPadding, dpi());
    ListView_SetColumnWidth(records_, i, wanted);
    columns += wanted;
  }
  columns += GetSystemMetrics(SM_CXVSCROLL) + ScaleForDpi(4, dpi());
  const int records_width =
      std::min(std::max(kRecordsWidth, MulDiv(columns, 96, static_cast<int>(dpi()))),
               (inner - kToolGap) / 2);
  Place(records_, kToolMargin, top, records_width, height);
  Place(chart_window_, kToolMargin + records_width + kToolGap, top,
        inner - records_width - kToolGap, height);
}

// After the files or the records changed: their columns widen to them.
void StockWindow::LayOutAgain() {
  RECT client{};
  GetClientRect(window(), &client);
  OnLayout(MulDiv(client.right, 96, static_cast<int>(dpi())),
           MulDiv(client.bottom, 96, static_cast<int>(dpi())));
}

// The files' columns as wide as what they show.
void StockWindow::SizeFileColumns() {
  for (int i = 0; i < static_cast<int>(std::size(kStockFileColumnHeadings)); ++i) {
    int wanted = TextWidth(files_, kStockFileColumnHeadings[i]);
    for (const StockRecordFile& file : lookup_.files) {
      wanted = std::max(wanted, TextWidth(files_, FileCells(file)[static_cast<size_t>(i)]));
    }
    ListView_SetColumnWidth(files_, i, wanted + ScaleForDpi(kColumnPadding, dpi()));
  }
}

void StockWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kStockFindButtonId:
      FindStock();
      break;
    case kStockCopyButtonId:
      CopyTable();
      break;
    case kStockSaveButtonId:
      SaveCsv();
      break;
    case kStockCloseButtonId:
      Close();
      break;
    default:
      break;
  }
}

LRESULT StockWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    if (header->hwndFrom == records_ && header->code == LVN_GETDISPINFOW) {
      FillRecordCell(*reinterpret_cast<NMLVDISPINFOW*>(lparam));
      return 0;
    }
    if (header->hwndFrom == records_ && header->code == NM_CUSTOMDRAW) {
      return DrawRecordRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lparam));
    }
    if (header->hwndFrom == files_ && header->code == NM_CUSTOMDRAW) {
      return DrawFileRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lparam));
    }
    if (header->hwndFrom == files_ && header->code == LVN_ITEMCHANGED) {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(lparam);
      if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
        ChooseFile(change->iItem);
      }
      return 0;
    }
  }
  return ToolWindow::OnMessage(message, wparam, lparam);
}

void StockWindow::OnClosing() {
  // A job still running hands in nothing.
  ++generation_;
  lookup_ = {};
  table_ = {};
  shown_file_ = -1;
}

void StockWindow::SetStatus(const std::u16string& text) { SetText(status_, text); }

void StockWindow::FindStock() {
  code_text_ = WindowText(code_);
  const std::optional<StockCode> code = ParseStockCode(code_text_);
  if (!code) {
    SetStatus(kNotAStockCodeText);
    SetFocus(code_);
    return;
  }
  if (jobs_.Busy()) {
    SetStatus(kStockBusyText);
    return;
  }
  struct Found {
    StockLookup lookup;
    NewestInstall newest;
  };
  auto found = std::make_shared<Found>();
  const uint64_t generation = ++generation_;
  const bool started = jobs_.RunInBackground(
      [found, &os = os_, folders = folders_, location = location_path_,
       code = *code](ImportProgress&) {
        found->lookup = FindStockRecordFiles(os, folders, code);
        found->newest = ReadNewestInstall(os, location);
      },
      [this, found, generation, shown = code->code] {
        if (!IsOpen() || generation != generation_) return;
        EnableWindow(find_, TRUE);
        code_text_ = shown;
        lookup_ = std::move(found->lookup);
        newest_ = std::move(found->newest);
        ShowFiles();
        // The keys go on from the files found (arrows choose a file, Tab
        // and Esc work), or from the code box when none was.
        const HWND focus = GetFocus();
        if (GetActiveWindow() == window() && (!focus || !IsWindowEnabled(focus) || focus == find_ ||
                                              focus == code_ || focus == window())) {
          SetFocus(lookup_.files.empty() ? code_ : files_);
        }
      });
  if (!started) {
    SetStatus(kStockBusyText);
    return;
  }
  // A disabled button keeps no focus the keys could use.
  if (GetFocus() == find_) SetFocus(code_);
  EnableWindow(find_, FALSE);
  SetStatus(kLookingUpText);
  lookup_ = {};
  shown_file_ = -1;
  table_ = {};
  ListView_DeleteAllItems(files_);
  ShowRecords();
}

void StockWindow::ShowFiles() {
  std::u16string status = lookup_.files.empty()
                              ? NoStockFileText(code_text_, lookup_)
                              : StockFilesHeading(code_text_, lookup_.files.size());
  for (const Error& problem : lookup_.setting_problems) status += u"\n" + problem.message;
  files_status_ = status;
  SetStatus(status);
  ListView_DeleteAllItems(files_);
  for (size_t i = 0; i < lookup_.files.size(); ++i) {
    const std::vector<std::u16string> texts = FileCells(lookup_.files[i]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<wchar_t*>(WideText(texts[0]));
    ListView_InsertItem(files_, &item);
    for (size_t column = 1; column < texts.size(); ++column) {
      ListView_SetItemText(files_, static_cast<int>(i), static_cast<int>(column),
                           const_cast<wchar_t*>(WideText(texts[column])));
    }
  }
  LayOutAgain();
  if (!lookup_.files.empty()) {
    ListView_SetItemState(files_, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

void StockWindow::ChooseFile(int index) {
  if (index < 0 || static_cast<size_t>(index) >= lookup_.files.size() || index == shown_file_) {
    return;
  }
  if (jobs_.Busy()) {
    SetText(summary_, kStockBusyText);
    return;
  }
  const std::u16string path = lookup_.files[static_cast<size_t>(index)].path;
  auto read = std::make_shared<Result<RecordRows>>();
  const uint64_t generation = ++generation_;
  const bool started = jobs_.RunInBackground(
      [read, &os = os_, path](ImportProgress&) { *read = ReadRecordRows(os, path); },
      [this, read, generation, path] {
        if (!IsOpen() || generation != generation_) return;
        if (!read->ok()) {
          table_ = {};
          ShowRecords();
          SetText(summary_, read->error.message);
          return;
        }
        table_ = std::move(read->value);
        installed_ = InstalledRecordsOf(newest_, path, os_.PathsIgnoreLetterCase());
        ShowRecords();
      });
  if (!started) {
    SetText(summary_, kStockBusyText);
    return;
  }
  shown_file_ = index;
  table_ = {};
  installed_ = {};
  ShowRecords();
  SetText(summary_, kReadingFileText);
}

void StockWindow::ShowRecords() {
  ListView_SetItemCountEx(records_, static_cast<int>(table_.rows.size()), 0);
  InvalidateRect(records_, nullptr, TRUE);
  // The longest text of each column, for the layout to measure.
  for (std::u16string& widest : record_widest_) widest.clear();
  if (!table_.rows.empty()) record_widest_[0] = GroupedNumber(table_.rows.back().number);
  for (const RecordRow& row : table_.rows) {
    const std::u16string note = row.same_day_as != 0 || row.earlier
                                    ? RecordNoteText(row.same_day_as, row.earlier)
                                    : std::u16string();
    for (const auto& [column, text] : {std::pair<int, const std::u16string*>{1, &row.key_text},
                                       {2, &row.value_text}, {3, &note}}) {
      if (text->size() > record_widest_[column].size()) record_widest_[column] = *text;
    }
  }
  if (installed_.first_appended != 0 || !installed_.overwritten.empty()) {
    record_widest_[4] = kNewestInstallMark;
  }
  LayOutAgain();
  std::vector<ChartPoint> points;
  points.reserve(table_.rows.size());
  for (const RecordRow& row : table_.rows) {
    if (!row.date) continue;
    points.push_back(ChartPoint{DaysFromCivil(row.date->year, row.date->month, row.date->day),
                                row.value, Installed(row.number)});
  }
  chart_.SetPoints(std::move(points), newest_.number != 0 ? MarkedLegend(newest_, installed_) : u"");
  // The newest rows, at the end of the file, are what the trader looks for.
  if (!table_.rows.empty()) {
    ListView_EnsureVisible(records_, static_cast<int>(table_.rows.size()) - 1, FALSE);
  }
  const bool any = !table_.rows.empty() || !table_.kind_line.empty();
  std::u16string summary = table_.kind_line + u"\n" + table_.summary;
  while (!summary.empty() && summary.back() == u'\n') summary.pop_back();
  SetText(summary_, any ? WithCrLf(summary) : u"");
  EnableWindow(copy_, any ? TRUE : FALSE);
  EnableWindow(save_, any ? TRUE : FALSE);
}

bool StockWindow::Installed(uint64_t number) const { return installed_.Has(number); }

std::u16string StockWindow::MarkOf(uint64_t number) const {
  if (installed_.Corrected(number)) return kCorrectedMark;
  return Installed(number) ? kNewestInstallMark : u"";
}

void StockWindow::FillRecordCell(NMLVDISPINFOW& info) const {
  if (!(info.item.mask & LVIF_TEXT) || info.item.iItem < 0 ||
      static_cast<size_t>(info.item.iItem) >= table_.rows.size()) {
    return;
  }
  const RecordRow& row = table_.rows[static_cast<size_t>(info.item.iItem)];
  std::u16string text;
  switch (info.item.iSubItem) {
    case 0: text = GroupedNumber(row.number); break;
    case 1: text = row.key_text; break;
    case 2: text = row.value_text; break;
    case 3: text = RecordNoteText(row.same_day_as, row.earlier); break;
    case 4: text = MarkOf(row.number); break;
    default: break;
  }
  if (info.item.cchTextMax <= 0) return;
  const size_t room = static_cast<size_t>(info.item.cchTextMax) - 1;
  const size_t length = std::min(room, text.size());
  std::copy_n(text.data(), length, reinterpret_cast<char16_t*>(info.item.pszText));
  info.item.pszText[length] = L'\0';
}

// The chosen file in the selection's colours also when the list has no
// focus, so that it stays plain which file the table shows (a themed list
// greys it out, barely seen).
LRESULT StockWindow::DrawFileRow(NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const int item = static_cast<int>(draw.nmcd.dwItemSpec);
  if (!(ListView_GetItemState(files_, item, LVIS_SELECTED) & LVIS_SELECTED)) return CDRF_DODEFAULT;
  // Drawn as an unselected row in the selection's colours.
  draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
  draw.clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
  draw.clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  return CDRF_NEWFONT;
}

// The newest install's records on a light yellow ground, the repeated and
// out-of-order days in red, as the listing marks them.
LRESULT StockWindow::DrawRecordRow(NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const size_t index = static_cast<size_t>(draw.nmcd.dwItemSpec);
  if (index >= table_.rows.size()) return CDRF_DODEFAULT;
  const RecordRow& row = table_.rows[index];
  if (Installed(row.number)) draw.clrTextBk = kInstalledBackground;
  if (row.same_day_as != 0 || row.earlier) draw.clrText = kMarkedText;
  return CDRF_NEWFONT;
}

void StockWindow::CopyTable() {
  const std::u16string text =
      WithCrLf(RecordTableText(table_, [this](uint64_t number) { return MarkOf(number); }));
  if (!CopyTextToClipboard(window(), text)) {
    ShowWarningBox(window(), kClipboardBusyText, kStockWindowCaption);
  }
}

// The table as it shows, in a CSV a spreadsheet opens right on a Chinese
// system (record_table_export.h), named after the stock and the indicator,
// in the user's documents folder unless the user picks another.
void StockWindow::SaveCsv() {
  if (shown_file_ < 0 || static_cast<size_t>(shown_file_) >= lookup_.files.size()) return;
  const StockRecordFile& file = lookup_.files[static_cast<size_t>(shown_file_)];
  const std::optional<std::u16string> path =
      AskCsvSavePath(window(), StockCsvFileName(file), DocumentsFolder());
  if (!path) return;
  // Written beside it first and put in its place whole, so that a full
  // disk leaves no half-written file, nor a file it replaces emptied.
  const std::string bytes =
      RecordTableCsvBytes(table_, [this](uint64_t number) { return MarkOf(number); });
  const std::u16string part = *path + u".part";
  Error error;
  {
    Result<std::unique_ptr<WritableFile>> created = os_.CreateTextFile(part);
    if (!created.ok()) {
      error = created.error;
    } else {
      error = created.value->Write(bytes.data(), bytes.size());
      const Error closed = created.value->Close();
      if (!error.failed()) error = closed;
    }
  }
  if (!error.failed()) error = os_.ReplaceFile(part, *path);
  if (error.failed()) os_.RemoveFile(part);
  if (error.failed()) {
    const std::u16string text = kSaveCsvFailedText + *path + u"\n" + error.message;
    ShowWarningBox(window(), text, kStockWindowCaption);
    return;
  }
  // Below what the lookup found, which stays in view.
  SetStatus(files_status_ + u"\n" + kSaveCsvSavedText + *path);
}

}  // namespace velmora
