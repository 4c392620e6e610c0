// HistoryWindow, the install history (安装记录) opened from the main
// window's system menu: the installs newest first in a list (number, time,
// button, days added, records, record files, state), the details of the
// chosen one below, and its buttons: 撤销此次安装… takes back the chosen
// install as the system menu's undo does, 复制 puts the list on the
// clipboard as text, 关闭 closes. Reading the journal and the undo run on
// the main window's worker (BackgroundJobs), so no window stops answering.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/jobs/background_jobs.h"
#include "app/tool_windows/tool_window.h"
#include "config/location_file.h"
#include "history/install_history.h"
#include "os/os.h"

namespace velmora {

class HistoryWindow : public ToolWindow {
 public:
  // `after_undo` runs on the window thread after each undo from here.
  HistoryWindow(HINSTANCE instance, BackgroundJobs& jobs, Os& os,
                std::function<void()> after_undo);

  // Opens the window (or brings it forward) and reads the journal beside
  // `location_path` anew.
  void Show(HWND owner, const std::u16string& location_path, const FolderSettings& folders);
  // Reads the journal anew when the window is open (after an install).
  void Reread();
  // While the worker runs an install or a job, nothing is taken back.
  void SetBusy(bool busy);

 protected:
  std::u16string Caption() const override;
  SIZE InitialClientSize() const override;
  SIZE MinimumClientSize() const override;
  bool OnCreate() override;
  void OnLayout(int width, int height) override;
  void OnCommand(int id, int code) override;
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT DrawRow(NMLVCUSTOMDRAW& draw) const;

 private:
  // The list's items with the texts of their columns.
  struct ReadItems {
    std::vector<HistoryItem> items;
    std::vector<std::vector<std::u16string>> fields;
  };

  void Refresh();
  void ShowItems(ReadItems read);
  // The list asks for the text of one row's column as it draws it.
  void GiveRowText(NMLVDISPINFOW& info) const;
  void FitColumns();
  void ShowDetails();
  const HistoryItem* Chosen() const;
  void UpdateUndoButton();
  void UndoChosen();
  void CopyList();

  BackgroundJobs& jobs_;
  Os& os_;
  std::function<void()> after_undo_;
  std::u16string location_path_;
  FolderSettings folders_;
  std::vector<HistoryItem> items_;  // newest first, as the list shows them
  std::vector<std::vector<std::u16string>> fields_;  // each item's column texts
  // The details of the item last chosen, read from its entry.
  int details_number_ = 0;
  std::u16string details_text_;
  // An entry's details are being read on the worker: a choice made
  // meanwhile is read when it ends (one reading at a time, however fast the
  // choice moves).
  bool details_reading_ = false;
  HWND list_ = nullptr;
  HWND details_ = nullptr;
  HWND undo_button_ = nullptr;
  HWND copy_button_ = nullptr;
  HWND close_button_ = nullptr;
  UINT fitted_dpi_ = 0;  // the columns were fitted to their texts at this DPI
  bool busy_ = false;
};

}  // namespace velmora
