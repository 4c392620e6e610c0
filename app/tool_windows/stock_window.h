// The 查看股票 window (system menu 查看股票…): a code box and 查找, the list
// of every record file of both programs that holds the stock, with its
// records and last day, and for the file chosen its records as a table
// (day, value, the marks `show` gives, the records of the newest install
// marked) and as a line chart. 复制 puts the table on the clipboard,
// 另存为 CSV… saves the table as it shows, in Chinese, for a spreadsheet. The
// lookup and each file's reading run on the main window's worker
// (BackgroundJobs), so the window answers meanwhile; it changes nothing.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/background_jobs.h"
#include "app/tool_windows/tool_window.h"
#include "app/tool_windows/value_chart.h"
#include "config/location_file.h"
#include "history/newest_install.h"
#include "os/os.h"
#include "readback/lookup_texts.h"
#include "readback/record_lookup.h"
#include "readback/record_pages.h"
#include "readback/record_rows.h"

namespace velmora {

class StockWindow : public ToolWindow {
 public:
  // `folders` and `location_path` are the main window's, read at start-up;
  // they outlive this window, as `os` and `jobs` do.
  StockWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs, const FolderSettings& folders,
              const std::u16string& location_path);

  // How far the pass running on the worker (a file's survey, the copy, the
  // CSV) has come: the worker counts, the window's bar shows it on a timer.
  struct PassShown {
    std::atomic<uint64_t> done{0};
    uint64_t total = 0;
  };

 protected:
  std::u16string Caption() const override;
  SIZE InitialClientSize() const override;
  SIZE MinimumClientSize() const override;
  bool OnCreate() override;
  void OnLayout(int width, int height) override;
  void OnCommand(int id, int code) override;
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnClosing() override;

 private:
  void AddColumns(HWND list, const char16_t* const* headings, int count);
  void LayOutRecordsAndChart(int top, int inner, int height);
  void SizeFileColumns();
  void LayOutAgain();
  void FindStock();
  void ShowFiles();
  void ChooseFile(int index);
  // Surveys the chosen file on the worker; its rows are read on demand.
  void SurveyFile(int index);
  void ShowRecords();
  void ShowSummary();
  // The rows from `first` (from 0), kept as the table's small cache.
  bool CacheRows(size_t first, size_t count);
  // Row `index` from the cache, read into it when it is not there; null
  // when it cannot be read, the error shown and the file surveyed again.
  const RecordRow* RowAt(size_t index);
  void FillRecordCell(NMLVDISPINFOW& item);
  LRESULT DrawRecordRow(NMLVCUSTOMDRAW& draw);
  bool Installed(uint64_t number) const;
  // The 最近安装 cell: 新装, 改正 or nothing.
  std::u16string MarkOf(uint64_t number) const;
  LRESULT DrawFileRow(NMLVCUSTOMDRAW& draw) const;
  void CopyTable();
  void SaveCsv();
  // Forgets the chosen file's rows and survey.
  void DropTable();
  void SetStatus(const std::u16string& text);
  std::shared_ptr<PassShown> NewPass(uint64_t total) const;
  // Once the pass's job has started: the bar shows and follows it.
  void StartPass(std::shared_ptr<PassShown> shown);
  void ShowPassProgress();
  // At the job's end; nothing when a newer pass has the bar.
  void EndPass(const std::shared_ptr<PassShown>& shown);
  int TextWidth(HWND control, const std::u16string& text) const;

  Os& os_;
  BackgroundJobs& jobs_;
  const FolderSettings& folders_;
  const std::u16string& location_path_;

  HWND label_ = nullptr;
  HWND code_ = nullptr;
  HWND find_ = nullptr;
  HWND status_ = nullptr;
  HWND files_ = nullptr;
  HWND records_ = nullptr;
  HWND chart_window_ = nullptr;
  HWND summary_ = nullptr;
  HWND copy_ = nullptr;
  HWND save_ = nullptr;
  HWND close_ = nullptr;
  HWND pass_bar_ = nullptr;
  ValueChart chart_;
  std::shared_ptr<PassShown> pass_;  // the pass the bar shows; none while none runs

  // What the last lookup found, and the newest install then.
  std::u16string code_text_;
  std::u16string files_status_;  // what the lookup found, as the status line says it
  StockLookup lookup_;
  NewestInstall newest_;
  // The chosen file: its survey, its rows read on demand, the rows in view.
  int shown_file_ = -1;
  std::shared_ptr<const RecordFileSurvey> survey_;
  bool summary_waiting_ = false;  // the survey's summary is to be shown
  std::unique_ptr<RecordPages> pages_;
  size_t cache_first_ = 0;
  std::vector<RecordRow> cache_;
  bool survey_again_ = false;  // a read failed: the file is surveyed again
  InstalledRecords installed_;
  // Set when the window closes: a survey or a write still running ends.
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  // The longest text of each records column.
  std::u16string record_widest_[std::size(kRecordColumnHeadings)];
  // Each job counts up: a job's result that comes after the window was
  // closed or a newer job was started is dropped.
  uint64_t generation_ = 0;
};

}  // namespace velmora
