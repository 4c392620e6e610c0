// TForm1, Velmora's one main window: the six controls and the install's
// progress bar laid out for the monitor's DPI, the start-up sequence
// FormCreate, and the three buttons, which run the engine's import commands
// on a worker thread and show how each ended. The window holds no engine
// logic; it only turns progress into the bar and results into memo text
// and message boxes. Its system menu takes back the last install and opens
// the install history window. The same worker runs the jobs of the
// window's own windows (BackgroundJobs), with the same progress bar.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/jobs/activity_mailbox.h"
#include "app/jobs/background_jobs.h"
#include "app/jobs/progress_meter.h"
#include "app/jobs/taskbar_progress.h"
#include "app/jobs/worker_thread.h"
#include "app/main_window/background_picture.h"
#include "app/tool_windows/check_window.h"
#include "app/tool_windows/series_window.h"
#include "app/tool_windows/table_window.h"
#include "app/tool_windows/correct_window.h"
#include "app/tool_windows/history_window.h"
#include "app/tool_windows/stock_window.h"
#include "app/win32/win32_support.h"
#include "app/win32/window_base.h"
#include "check/folder_findings.h"
#include "check/install_look.h"
#include "config/location_file.h"
#include "install/import_commands.h"
#include "install/install_run.h"
#include "os/os.h"
#include "source/conversions.h"
#include "source/dropped_files.h"

namespace velmora {

class TForm1 : public WindowBase, public BackgroundJobs {
 public:
  TForm1(HINSTANCE instance, Os& os);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Creates the window hidden with its controls, runs FormCreate, then shows
  // the window with `show_command`. False when the window cannot be created.
  bool Create(int show_command);

  // BackgroundJobs: a job runs on the install's worker thread, with the
  // progress bar shown and the buttons and system-menu items disabled.
  bool RunInBackground(std::function<void(ImportProgress& progress)> work,
                       std::function<void()> done) override;
  bool Busy() const override { return worker_.running(); }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  // The dialog keys: Tab and Shift+Tab along the controls' tab order, which
  // the window keeps itself because it differs from their stacking order,
  // and Enter presses the focused button.
  std::vector<HWND> TabOrder() const override;
  bool OnDialogKey(WPARAM key, bool control_held) override;

  bool OnCreate();
  void OnCommand(int id, int code);
  void OnDrawItem(const DRAWITEMSTRUCT& item);
  void OnActivate(WPARAM wparam);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void OnSettingChange(const wchar_t* area);
  LRESULT OnQueryEndSession();
  void OnEndSession(bool ending);
  void OnBringForward();

  // The handlers of the window's own design.
  void FormCreate();
  void FormClose();
  void Button1Click();
  void Button2Click();
  void Button3Click();

  // Starts `work` on the worker: an install of `commands` engine commands
  // run in turn, or a job (1); the buttons are disabled and the bar shown
  // until it has ended.
  void StartWork(int commands, WorkerThread::Work work);
  void OnWorkerEvents();
  void OnCommandEnded(const CommandResult& result);
  void OnWorkEnded();
  void ShowInstallControls(bool installing);
  void ShowProgress(int position);
  void ShowClosingNote();
  void ShowWaitingForInstall(bool waiting);
  // The one place that turns a command's outcome into what the user sees.
  void ShowOutcome(const CommandResult& result);
  void StartJournaledInstall(InstallCommand command, int commands);
  // The look's question about the files `command` would install against
  // their names: false when nothing is to be installed (the window went);
  // `left_out` gets those files when the user answers no (the default).
  bool ConfirmUnexpectedFiles(InstallCommand command, const std::vector<FolderFinding>& findings,
                              std::vector<std::u16string>& left_out);
  // The check's reading of the files `request` installs, on the worker;
  // then, if it found lines that would stop the install, the question; then
  // the install, or the 检查源文件 window instead.
  void LookForFailingLinesThenInstall(InstallRequest request, int commands);
  void RunInstall(InstallRequest request, int commands);
  // The completion box of an install that kept other values than its
  // source files': it asks whether to correct them.
  void OfferCorrection(const CommandResult& result);
  // The `correct` the user asked for in the completion boxes, as a job;
  // false when none was asked for.
  bool StartCorrection();
  void ShowCorrectWindow();
  void OnSystemCommand(WPARAM item);
  void ShowJobsRunning(bool running);
  void ShowJobProgress(bool job);
  void RunJobDone();
  void UndoLastInstall();
  void ShowInstallHistory();
  void ShowStockWindow();
  ConversionSettings CurrentConversions() const;
  void ShowLocationLines(const LocationFile& location);
  void ShowWaitingFiles();
  // The 整理表格 window on the waiting tables and on `dropped`.
  void ShowTableWindow(std::vector<std::u16string> dropped = {});
  // The look before an install, when tables wait: asks whether to open
  // 整理表格 (是, the default) instead of installing; true when the install
  // goes on.
  bool ConfirmWaitingTables(const std::vector<std::u16string>& tables,
                            const InstallRequest& request);

  // The location file read again when it changed since it was last read
  // (before each button's work, when the window is activated, before a
  // drop or a system-menu item): the folder settings and the upper memo
  // follow it, and the lower memo lists the new source folder's files. A
  // file that is gone or cannot be read now leaves the settings as they
  // were; the install's own checks say what is wrong with them.
  void RereadLocationIfChanged();
  // The system menu's 打开数据文件夹 and 打开位置文件, through the shell.
  void OpenDataFolder();
  void OpenLocationFile();
  // Files dropped on the window: the .txt files whose names the imports
  // take are copied into the data folder on the worker (asking before one
  // replaces a file there), then the lower memo lists them; a box names
  // what was not copied and why. A dropped table (a .csv, or a .txt the
  // engine takes as one) is not copied: after the copies, the 整理表格
  // window opens on `tables`.
  void OnDropFiles(HDROP drop);
  // The dropped files sorted: `paths` are copied, `tables` open 整理表格.
  void PlaceDroppedFiles(std::vector<std::u16string> paths, std::vector<std::u16string> tables);
  void CopyDroppedFiles(std::vector<DroppedFile> files, std::vector<std::u16string> not_copied,
                        std::vector<std::u16string> tables);

  // The look before an install (check/folder_findings.h). Asks about each
  // setting of the command's programs that lacks its program's own folder;
  // false when the user answers no (nothing is to be written then).
  bool ConfirmProgramFolders(InstallCommand command, const std::vector<FolderFinding>& findings);
  // Keeps the findings about the source folder's files, for the lower memo
  // and the completion box; shows the waiting files again if they changed.
  void KeepFileFindings(const std::vector<FolderFinding>& findings);
  void ShowWaitingFiles(const std::vector<FolderFinding>& findings);
  // The notes after the waiting files (or after a notice); empty when none.
  std::u16string FileFindingsMemoText() const;
  // The completion box's summary, with the count of files the notes name.
  std::u16string SummaryWithFileFindings(const std::u16string& summary) const;

  // What the install is doing, as the lower memo's last line: taken from
  // the mailbox when told, shown at most every kActivityEveryMs (a timer
  // shows the newest report once the time has come), taken away when a
  // command ends.
  void OnActivityReported();
  void OnActivityTimer();
  // By value: the report shown is often the one in activity_waiting_,
  // which this resets.
  void ShowActivity(InstallActivity activity);
  void EndActivity();

  HWND CreateControl(int id, const wchar_t* class_name, const wchar_t* text, DWORD style,
                     DWORD ex_style);
  void CreateControls();
  void AddSystemMenuItems();
  // Sets the fonts and control rectangles for dpi_; gives the window's outer
  // size at that DPI.
  SIZE ApplyDpi();
  // The DPI the layout uses: dpi_, or less where the window would be taller
  // than its monitor's work area (LayoutDpiThatFits).
  UINT FittingLayoutDpi() const;

  Os& os_;
  HWND image1_ = nullptr;
  HWND button1_ = nullptr;
  HWND memo1_ = nullptr;
  HWND button2_ = nullptr;
  HWND memo2_ = nullptr;
  HWND button3_ = nullptr;
  HWND progress_bar_ = nullptr;
  HWND last_focus_ = nullptr;     // restored when the window is activated again
  HWND install_focus_ = nullptr;  // the focus when the install started, given back at its end
  UINT dpi_ = 96;
  UINT layout_dpi_ = 96;  // dpi_, or less so that the window fits the work area
  UniqueFont window_font_;
  UniqueFont button_font_;
  UniqueFont button3_font_;
  BackgroundPicture picture_;
  FolderSettings folders_;  // from the location file; the same object when it is read again
  std::vector<std::u16string> location_lines_;  // as last read, to see a change
  // The source files the last install read, marked in the lower memo.
  std::set<std::u16string> installed_files_;
  bool refresh_after_work_ = false;  // an install read files: list them again at its end
  std::u16string location_path_;  // the journal lies beside it
  char16_t decimal_separator_ = u'.';
  // Before worker_: an ending worker may still put a report into it.
  ActivityMailbox activity_mailbox_;
  std::optional<InstallActivity> activity_waiting_;  // taken, not yet shown
  bool activity_timer_ = false;
  bool showing_activity_ = false;
  ULONGLONG activity_shown_at_ = 0;       // GetTickCount64 of the last line shown
  std::u16string memo2_before_activity_;  // put back when the command ends
  WorkerThread worker_;
  ProgressMeter meter_;
  TaskbarProgress taskbar_;
  std::u16string memo2_before_wait_;  // put back when the wait for another install is over
  std::vector<FolderFinding> file_findings_;  // as the lower memo lists them
  bool asking_ = false;  // the look's question is up: a click meanwhile starts nothing
  std::function<void()> job_done_;  // set while a job of BackgroundJobs runs
  HistoryWindow history_window_;
  std::unique_ptr<StockWindow> stock_window_;  // made when first opened
  bool closing_ = false;         // the user closed the window during an install
  bool session_ending_ = false;  // Windows is logging off or shutting down
  TableWindow table_window_;  // the system menu's 整理表格…, a dropped table, the look
  CheckWindow check_window_;  // the system menu's 检查源文件…, its check run as a job
  CorrectWindow correct_window_;  // the system menu's 改正数值…
  SeriesWindow series_window_;    // the system menu's 删除此系列…
  InstallRequest install_request_;  // the last install's, for its correction
  // Which outcomes of the running install the user wants corrected.
  bool correct_orvane_wanted_ = false;
  bool correct_dzh_wanted_ = false;
};

}  // namespace velmora
