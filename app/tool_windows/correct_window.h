// The 改正数值 window, opened from the main window's system menu: what
// `velmora-install correct all --dry-run` would change over the source
// folder (the values held with another value than the source files give,
// old → new, and any records it would add), worked out on the worker
// without changing anything, in a resizable read-only view; its 改正
// button runs that `correct`, journaled under the install lock like any
// install, and a box lists what changed. Both leave out the files that
// would not install as their names suggest, as the window's install does
// when the look before it is answered 否, and the view names them.
// Buttons: 改正, 重新查看, 关闭.
// Beside it, the box that tells how a correction ended, which the main
// window shows too after an install's offer.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/jobs/background_jobs.h"
#include "app/tool_windows/report_pane.h"
#include "config/location_file.h"
#include "install/import_commands.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora {

// How a `correct` ended: a box listing what each import changed, then, if
// one failed, the standard error box with its explanation.
void ShowCorrectionResults(HWND owner, const std::vector<CommandResult>& results,
                           char16_t decimal_separator);

class CorrectWindow : public ReportWindow {
 public:
  // `jobs` runs the dry run and the correction off the window's thread.
  CorrectWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs);

  // Opens the window owned by `owner` (or brings it forward) and looks at
  // what `correct` would change in `folders`, journaling beside
  // `location_path`.
  void Show(HWND owner, const FolderSettings& folders, const ConversionSettings& conversions,
            const std::u16string& location_path);

 private:
  std::u16string Caption() const override;
  bool OnCreate() override;
  void OnCommand(int id, int code) override;

  void StartPreview();
  void StartCorrection();
  void SetWorking(bool working, const char16_t* text);

  Os& os_;
  BackgroundJobs& jobs_;
  FolderSettings folders_;
  ConversionSettings conversions_;
  std::u16string location_path_;
  bool working_ = false;
  bool can_correct_ = false;  // the last dry run found a value to change
  HWND correct_button_ = nullptr;
  HWND refresh_button_ = nullptr;
  HWND close_button_ = nullptr;
};

}  // namespace velmora
