// The 删除系列 window: the record folders installs made and that are still
// there (大智慧's series, Orvane's signals_user_N), each with whether it can
// be removed, and for the chosen one what would go or why it cannot (the
// lines `velmora-install remove-series NAME --dry-run` prints). 删除 asks
// first (否 the default), then removes it through the install lock and the
// journal, and lists the folders again. Every look and every removal run on
// the worker. Buttons: 删除, 关闭.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/jobs/background_jobs.h"
#include "app/tool_windows/list_and_look_window.h"
#include "config/location_file.h"
#include "install/remove_series.h"
#include "os/os.h"

namespace velmora {

class SeriesWindow : public ListAndLookWindow {
 public:
  SeriesWindow(HINSTANCE instance, Os& os, BackgroundJobs& jobs);

  // Opens the window owned by `owner` (or brings it forward) and looks at
  // the record folders of `folders` the journal beside `location_path`
  // says installs made. While a look or a removal runs it only brings the
  // window forward.
  void Show(HWND owner, const FolderSettings& folders, const std::u16string& location_path);

 private:
  std::u16string Caption() const override;
  SIZE InitialClientSize() const override;
  SIZE MinimumClientSize() const override;
  bool OnCreate() override;
  std::u16string ItemLook(size_t index) const override;
  bool ItemActs(size_t index) const override;
  void OnAction() override;

  void StartLook(const std::u16string& choose);
  void ShowLooks(std::vector<SeriesLook> looks, const std::u16string& choose);

  Os& os_;
  FolderSettings folders_;
  std::u16string location_path_;
  std::vector<SeriesLook> looks_;
};

}  // namespace velmora
