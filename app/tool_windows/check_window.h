// The 检查源文件 window, opened from the main window's system menu: what
// `velmora-install check` prints (the folder findings, each problem and
// warning with its Chinese explanation, the summary line) in a resizable,
// scrollable, read-only view the trader can select in and copy. The check
// runs off the window's thread; like the console's, it creates and writes
// nothing. Buttons: 重新检查, 复制 (the whole report), 关闭.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "app/jobs/background_jobs.h"
#include "app/tool_windows/report_pane.h"
#include "config/location_file.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora {

class CheckWindow : public ReportWindow {
 public:
  // `jobs` runs each check off the window's thread; `os` is what the check
  // reads through.
  CheckWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs);

  // Opens the window owned by `owner` (or brings it forward) and checks the
  // source files of `folders` as the console's check does, with the locale's
  // `conversions`. While a check runs it only brings the window forward.
  void Show(HWND owner, const FolderSettings& folders, const ConversionSettings& conversions);

 private:
  std::u16string Caption() const override;
  bool OnCreate() override;
  void OnCommand(int id, int code) override;

  void StartCheck();
  void CopyReport();

  Os& os_;
  BackgroundJobs& jobs_;
  FolderSettings folders_;
  ConversionSettings conversions_;
  bool checking_ = false;
  HWND recheck_button_ = nullptr;
  HWND copy_button_ = nullptr;
  HWND close_button_ = nullptr;
};

}  // namespace velmora
