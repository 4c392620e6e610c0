#include "app/tool_windows/stock_window.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <new>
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
// Rows read at once on a miss, and the most a cache hint keeps.
constexpr size_t kMissRows = 100;
constexpr size_t kMostCachedRows = 4096;
// Posted when a read of the rows failed: the file is surveyed again.
constexpr UINT kSurveyAgainMessage = WM_APP + 40;
// Posted by ShowRecords: the summary is set apart from the table, so that
// neither keeps the window from answering long.
constexpr UINT kShowSummaryMessage = WM_APP + 41;
// Each repeated day the summary lists is named by this many records, then
// how many it has: enough to find them, short enough to set at once.
constexpr size_t kSummaryListedNumbers = 20;
// The bar of a pass on the worker, how often it is brought up to date, and
// its height at 96 dpi.
constexpr UINT_PTR kPassTimerId = 1;
constexpr UINT kPassTimerMs = 100;
constexpr int kPassBarHeight = 14;
constexpr int kPassBarSteps = 1000;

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

// The 最近安装 cell of record `number`: 新装, 改正 or nothing.
std::u16string MarkFor(const InstalledRecords& installed, uint64_t number) {
  if (installed.Corrected(number)) return kCorrectedMark;
  return installed.Has(number) ? kNewestInstallMark : u"";
}

// The progress of a pass over `total` records, on the job's progress and
// on the window's own bar (`shown`, which the window polls).
PassControl PassOn(ImportProgress& progress, uint64_t total,
                   const std::shared_ptr<std::atomic<bool>>& cancel,
                   const std::shared_ptr<StockWindow::PassShown>& shown) {
  PassControl control;
  control.progress = [&progress, total, shown](uint64_t done) {
    shown->done.store(done, std::memory_order_relaxed);
    progress.OnProgress(static_cast<size_t>(done), static_cast<size_t>(total), done);
  };
  control.cancel = cancel.get();
  return control;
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
  pass_bar_ = AddControl(kStockPassBarId, PROGRESS_CLASSW, u"", 0);
  if (!label_ || !code_ || !find_ || !status_ || !files_ || !records_ || !chart_window_ ||
      !summary_ || !copy_ || !save_ || !close_ || !pass_bar_) {
    return false;
  }
  ShowWindow(pass_bar_, SW_HIDE);
  SendMessageW(pass_bar_, PBM_SETRANGE32, 0, kPassBarSteps);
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
  // The bar of a pass, left of the buttons.
  const int buttons_width = ButtonWidth(copy_) + ButtonWidth(save_) + ButtonWidth(close_) +
                            2 * kToolGap;
  Place(pass_bar_, kToolMargin, buttons_top + (kToolButtonHeight - kPassBarHeight) / 2,
        inner - buttons_width - kToolGap, kPassBarHeight);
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
  if (message == WM_TIMER && wparam == kPassTimerId) {
    ShowPassProgress();
    return 0;
  }
  if (message == kShowSummaryMessage) {
    ShowSummary();
    return 0;
  }
  if (message == kSurveyAgainMessage) {
    survey_again_ = false;
    const int index = shown_file_;
    if (index >= 0) SurveyFile(index);
    return 0;
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    if (header->hwndFrom == records_ && header->code == LVN_ODCACHEHINT) {
      const auto* hint = reinterpret_cast<NMLVCACHEHINT*>(lparam);
      if (hint->iFrom >= 0 && hint->iTo >= hint->iFrom) {
        CacheRows(static_cast<size_t>(hint->iFrom),
                  std::min(kMostCachedRows, static_cast<size_t>(hint->iTo - hint->iFrom) + 1));
      }
      return 0;
    }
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
  // A job still running hands in nothing, and a long pass ends.
  ++generation_;
  cancel_->store(true);
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  pass_ = nullptr;
  lookup_ = {};
  DropTable();
  shown_file_ = -1;
}

void StockWindow::SetStatus(const std::u16string& text) { SetText(status_, text); }

std::shared_ptr<StockWindow::PassShown> StockWindow::NewPass(uint64_t total) const {
  auto shown = std::make_shared<PassShown>();
  shown->total = total;
  return shown;
}

void StockWindow::StartPass(std::shared_ptr<PassShown> shown) {
  pass_ = std::move(shown);
  SendMessageW(pass_bar_, PBM_SETPOS, 0, 0);
  ShowWindow(pass_bar_, SW_SHOWNA);
  SetTimer(window(), kPassTimerId, kPassTimerMs, nullptr);
}

void StockWindow::ShowPassProgress() {
  if (!pass_) return;
  const uint64_t done = pass_->done.load(std::memory_order_relaxed);
  const uint64_t total = std::max<uint64_t>(pass_->total, 1);
  SendMessageW(pass_bar_, PBM_SETPOS,
               static_cast<WPARAM>(std::min(done, total) * kPassBarSteps / total), 0);
}

void StockWindow::EndPass(const std::shared_ptr<PassShown>& shown) {
  if (!IsOpen() || pass_ != shown) return;
  pass_ = nullptr;
  KillTimer(window(), kPassTimerId);
  ShowWindow(pass_bar_, SW_HIDE);
}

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
  DropTable();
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
  SurveyFile(index);
}

void StockWindow::DropTable() {
  survey_ = nullptr;
  summary_waiting_ = false;
  pages_ = nullptr;
  cache_.clear();
  cache_first_ = 0;
}

void StockWindow::SurveyFile(int index) {
  if (jobs_.Busy()) {
    SetText(summary_, kStockBusyText);
    return;
  }
  const StockRecordFile& file = lookup_.files[static_cast<size_t>(index)];
  const std::u16string path = file.path;
  const uint64_t total = file.records;
  InstalledRecords installed = InstalledRecordsOf(newest_, path, os_.PathsIgnoreLetterCase());
  struct Surveyed {
    Error error;
    std::shared_ptr<const RecordFileSurvey> survey;
  };
  auto surveyed = std::make_shared<Surveyed>();
  const uint64_t generation = ++generation_;
  std::shared_ptr<PassShown> shown = NewPass(total);
  const bool started = jobs_.RunInBackground(
      [surveyed, &os = os_, path, total, marked = installed, cancel = cancel_,
       shown](ImportProgress& progress) {
        SurveyOptions options;
        options.marked = [marked](uint64_t number) { return marked.Has(number); };
        options.listed_numbers = kSummaryListedNumbers;
        Result<RecordFileSurvey> result =
            SurveyRecordFile(os, path, options, PassOn(progress, total, cancel, shown));
        if (!result.ok()) {
          surveyed->error = result.error;
          return;
        }
        surveyed->survey = std::make_shared<const RecordFileSurvey>(std::move(result.value));
      },
      [this, surveyed, generation, shown] {
        EndPass(shown);
        if (!IsOpen() || generation != generation_) return;
        if (!surveyed->survey) {
          DropTable();
          ShowRecords();
          SetText(summary_, surveyed->error.message);
          return;
        }
        survey_ = surveyed->survey;
        pages_ = std::make_unique<RecordPages>(os_, survey_);
        ShowRecords();
      });
  if (!started) {
    SetText(summary_, kStockBusyText);
    return;
  }
  StartPass(std::move(shown));
  shown_file_ = index;
  DropTable();
  installed_ = std::move(installed);
  ShowRecords();
  SetText(summary_, kReadingFileText);
}

bool StockWindow::CacheRows(size_t first, size_t count) {
  if (!pages_) return false;
  if (first >= cache_first_ && first + count <= cache_first_ + cache_.size()) return true;
  Result<std::vector<RecordRow>> rows = pages_->Rows(first + 1, count);
  if (!rows.ok()) {
    cache_.clear();
    // Shown, and the file surveyed again once this message is done with.
    SetStatus(files_status_ + u"\n" + rows.error.message);
    if (!survey_again_) {
      survey_again_ = true;
      PostMessageW(window(), kSurveyAgainMessage, 0, 0);
    }
    pages_ = nullptr;
    return false;
  }
  cache_first_ = first;
  cache_ = std::move(rows.value);
  return true;
}

const RecordRow* StockWindow::RowAt(size_t index) {
  if (!survey_ || index >= survey_->records) return nullptr;
  if (index < cache_first_ || index >= cache_first_ + cache_.size()) {
    if (!CacheRows(index >= kMissRows / 2 ? index - kMissRows / 2 : 0, kMissRows)) return nullptr;
  }
  if (index < cache_first_ || index >= cache_first_ + cache_.size()) return nullptr;
  return &cache_[index - cache_first_];
}

void StockWindow::ShowRecords() {
  const uint64_t records = survey_ ? survey_->records : 0;
  ListView_SetItemCountEx(records_, static_cast<int>(records), 0);
  InvalidateRect(records_, nullptr, TRUE);
  // The newest rows, at the end of the file, are what the trader looks for:
  // read first, and the columns measured on them.
  const size_t rows_in_view = static_cast<size_t>(std::max(1, ListView_GetCountPerPage(records_)));
  const size_t tail = static_cast<size_t>(std::min<uint64_t>(records, rows_in_view + 1));
  if (tail != 0) CacheRows(static_cast<size_t>(records) - tail, tail);
  for (std::u16string& widest : record_widest_) widest.clear();
  if (records != 0) record_widest_[0] = GroupedNumber(records);
  for (const RecordRow& row : cache_) {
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
  if (survey_) {
    chart_.SetSeries(survey_->chart, newest_.number != 0 ? MarkedLegend(newest_, installed_) : u"");
  } else {
    chart_.Clear();
  }
  if (records != 0) ListView_EnsureVisible(records_, static_cast<int>(records) - 1, FALSE);
  const bool any = survey_ && (records != 0 || !survey_->kind_line.empty());
  SetText(summary_, u"");
  summary_waiting_ = any;
  if (any) PostMessageW(window(), kShowSummaryMessage, 0, 0);
  EnableWindow(copy_, any ? TRUE : FALSE);
  EnableWindow(save_, any ? TRUE : FALSE);
}

// The listing's first line and summary of the file shown, once.
void StockWindow::ShowSummary() {
  if (!survey_ || !summary_waiting_) return;
  summary_waiting_ = false;
  std::u16string summary = survey_->kind_line + u"\n" + survey_->summary;
  while (!summary.empty() && summary.back() == u'\n') summary.pop_back();
  SetText(summary_, WithCrLf(summary));
}

bool StockWindow::Installed(uint64_t number) const { return installed_.Has(number); }

std::u16string StockWindow::MarkOf(uint64_t number) const { return MarkFor(installed_, number); }

void StockWindow::FillRecordCell(NMLVDISPINFOW& info) {
  if (!(info.item.mask & LVIF_TEXT) || info.item.iItem < 0) return;
  const RecordRow* found = RowAt(static_cast<size_t>(info.item.iItem));
  if (found == nullptr) return;
  const RecordRow& row = *found;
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
LRESULT StockWindow::DrawRecordRow(NMLVCUSTOMDRAW& draw) {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const RecordRow* row = RowAt(static_cast<size_t>(draw.nmcd.dwItemSpec));
  if (row == nullptr) return CDRF_DODEFAULT;
  if (Installed(row->number)) draw.clrTextBk = kInstalledBackground;
  if (row->same_day_as != 0 || row->earlier) draw.clrText = kMarkedText;
  return CDRF_NEWFONT;
}

// The table as text, written on the worker a stretch at a time into the
// memory the clipboard then takes whole (ClipboardText), so that a table of
// millions of rows is made without a second copy; the window's bar shows how
// far it has come, and closing the window stops it, the clipboard as it was.
void StockWindow::CopyTable() {
  if (!survey_) return;
  if (jobs_.Busy()) {
    SetStatus(files_status_ + u"\n" + kStockBusyText);
    return;
  }
  struct Copied {
    Error error;
    ClipboardText text;
  };
  auto copied = std::make_shared<Copied>();
  const uint64_t generation = generation_;
  std::shared_ptr<PassShown> shown = NewPass(survey_->records);
  const bool started = jobs_.RunInBackground(
      [copied, &os = os_, survey = survey_, installed = installed_, cancel = cancel_,
       shown](ImportProgress& progress) {
        try {
          copied->error = WriteRecordTable(
              os, survey, TableForm::kText,
              [&installed](uint64_t number) { return MarkFor(installed, number); },
              [&copied](std::u16string_view piece) { copied->text.Append(piece); },
              PassOn(progress, survey->records, cancel, shown));
          if (!copied->error.failed() && !copied->text.Finish()) {
            copied->error = Error{0, kCopyNoMemoryText};
          }
        } catch (const std::bad_alloc&) {
          copied->error = Error{0, kCopyNoMemoryText};
        }
      },
      [this, copied, generation, shown] {
        EndPass(shown);
        if (!IsOpen() || generation != generation_) return;
        if (copied->error.failed()) {
          SetStatus(files_status_ + u"\n" + copied->error.message);
          return;
        }
        if (!copied->text.PutOnClipboard(window())) {
          ShowWarningBox(window(), kClipboardBusyText, kStockWindowCaption);
        }
      });
  if (!started) {
    SetStatus(files_status_ + u"\n" + kStockBusyText);
    return;
  }
  StartPass(std::move(shown));
}

// The table as it shows, in a CSV a spreadsheet opens right on a Chinese
// system (record_table_export.h), named after the stock and the indicator,
// in the user's documents folder unless the user picks another; written on
// the worker a stretch at a time.
void StockWindow::SaveCsv() {
  if (!survey_ || shown_file_ < 0 || static_cast<size_t>(shown_file_) >= lookup_.files.size()) {
    return;
  }
  if (jobs_.Busy()) {
    SetStatus(files_status_ + u"\n" + kStockBusyText);
    return;
  }
  const StockRecordFile& file = lookup_.files[static_cast<size_t>(shown_file_)];
  const std::optional<std::u16string> path =
      AskCsvSavePath(window(), StockCsvFileName(file), DocumentsFolder());
  if (!path) return;
  auto saved = std::make_shared<Error>();
  const uint64_t generation = generation_;
  std::shared_ptr<PassShown> shown = NewPass(survey_->records);
  const bool started = jobs_.RunInBackground(
      [saved, &os = os_, survey = survey_, installed = installed_, path = *path, cancel = cancel_,
       shown](ImportProgress& progress) {
        // Written beside it first and put in its place whole, so that a
        // full disk leaves no half-written file, nor a file it replaces
        // emptied.
        const std::u16string part = path + u".part";
        Error error;
        {
          Result<std::unique_ptr<WritableFile>> created = os.CreateTextFile(part);
          if (!created.ok()) {
            error = created.error;
          } else {
            WritableFile& out = *created.value;
            error = out.Write(kCsvByteOrderMark, sizeof kCsvByteOrderMark - 1);
            Error written;
            if (!error.failed()) {
              error = WriteRecordTable(
                  os, survey, TableForm::kCsv,
                  [&installed](uint64_t number) { return MarkFor(installed, number); },
                  [&out, &written](std::u16string_view piece) {
                    if (written.failed()) return;
                    const std::string bytes = Utf16ToUtf8(piece);
                    written = out.Write(bytes.data(), bytes.size());
                  },
                  PassOn(progress, survey->records, cancel, shown));
            }
            if (!error.failed()) error = written;
            const Error closed = out.Close();
            if (!error.failed()) error = closed;
          }
        }
        if (!error.failed()) error = os.ReplaceFile(part, path);
        if (error.failed()) os.RemoveFile(part);
        *saved = error;
      },
      [this, saved, generation, path = *path, shown] {
        EndPass(shown);
        if (!IsOpen() || generation != generation_) return;
        if (saved->failed()) {
          const std::u16string text = kSaveCsvFailedText + path + u"\n" + saved->message;
          ShowWarningBox(window(), text, kStockWindowCaption);
          return;
        }
        // Below what the lookup found, which stays in view.
        SetStatus(files_status_ + u"\n" + kSaveCsvSavedText + path);
      });
  if (!started) {
    SetStatus(files_status_ + u"\n" + kStockBusyText);
    return;
  }
  StartPass(std::move(shown));
}

}  // namespace velmora
