// The 整理表格 window: the tables waiting in the data folder (each .csv
// file, and each .txt file that reads as a table and not as a source file)
// and any dropped on the main window, and for the chosen one its look, the
// same lines `velmora-install table FILE --dry-run` prints: the columns it
// chose and why, the first rows as they will be written, the cells left out
// by reason with their line numbers, and the source file it will write.
// 整理 writes that source file (asking before it replaces one) and moves
// the table into 表格; the install then takes the source file as any other.
// Every look and 整理 run on the worker. Buttons: 整理, 关闭.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/jobs/background_jobs.h"
#include "app/tool_windows/list_and_look_window.h"
#include "config/location_file.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora {

class TableWindow : public ListAndLookWindow {
 public:
  // `tidied` runs on the window thread after 整理 wrote a source file: the
  // main window lists its waiting files again.
  TableWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs, std::function<void()> tidied);

  // Opens the window owned by `owner` (or brings it forward) and looks at
  // the waiting tables of `folders`, and at `dropped` (paths of tables from
  // anywhere), the first of those chosen. While a look or 整理 runs it
  // only brings the window forward.
  void Show(HWND owner, const FolderSettings& folders, const ConversionSettings& conversions,
            std::vector<std::u16string> dropped = {});

  struct Table {
    std::u16string path;
    std::u16string shown;  // as the list shows it
    std::u16string look;   // the look's lines, one text
    bool tidy = false;     // 整理 can write it
  };

 private:
  std::u16string Caption() const override;
  SIZE InitialClientSize() const override;
  SIZE MinimumClientSize() const override;
  bool OnCreate() override;
  std::u16string ItemLook(size_t index) const override;
  bool ItemActs(size_t index) const override;
  void OnAction() override { Tidy(false); }

  void StartLook(const std::u16string& choose);
  void ShowTables(std::vector<Table> tables, const std::u16string& choose);
  void Tidy(bool replace);

  Os& os_;
  std::function<void()> tidied_;
  FolderSettings folders_;
  ConversionSettings conversions_;
  std::vector<std::u16string> dropped_;
  std::vector<Table> tables_;
};

}  // namespace velmora
