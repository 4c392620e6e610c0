// The fixture every window test derives from: the driver's paths from the
// environment, a case folder named after the running test, and the program
// the test starts.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/main_window/main_window_ids.h"
#include "tests/gui/gui_driver.h"

namespace velmora::gui {

class WindowTest : public ::testing::Test {
 protected:
  // Stops the test when VELMORA_EXE or VELMORA_GUI_WORK is not set, then
  // lays out the test's own case (SetUpCase).
  void SetUp() final {
    paths_ = PathsFromEnvironment();
    ASSERT_FALSE(paths_.velmora_exe.empty()) << "VELMORA_EXE is not set";
    ASSERT_FALSE(paths_.work_root.empty()) << "VELMORA_GUI_WORK is not set";
    SetUpCase();
  }
  virtual void SetUpCase() {}

  // The work root's folder named `prefix` followed by the running test's
  // name (ASCII, as every test name is).
  std::wstring CaseRoot(const std::wstring& prefix = {}) const {
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::wstring folder = paths_.work_root + L"\\" + prefix;
    for (const char* c = name; *c; ++c) {
      folder += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    return folder;
  }

  // The next box the program shows, failing the test when none comes.
  std::optional<MessageBoxInfo> NextBox(const char* what, DWORD timeout_ms = 15000) {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox(timeout_ms);
    EXPECT_TRUE(box) << "no box: " << what;
    return box;
  }
  // Fails the test on any box that comes within `wait_ms`, and closes it.
  void ExpectNoFurtherBox(DWORD wait_ms = 1000) {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox(wait_ms);
    EXPECT_FALSE(box) << "unexpected box: " << Utf8Bytes(box ? box->text : L"");
    if (box) process_->PressOk(*box);
  }
  // Waits until the buttons take clicks again (the install or job has ended).
  bool WaitUntilIdle(DWORD timeout_ms = 15000) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    while (GetTickCount64() < deadline) {
      if (IsWindowEnabled(process_->ControlWindow(kButton1Id)) &&
          IsWindowEnabled(process_->ControlWindow(kButton3Id)) &&
          !IsWindowVisible(process_->ControlWindow(kProgressBarId))) {
        return true;
      }
      Sleep(20);
    }
    return false;
  }

  DriverPaths paths_;
  // The program under test, once started; ended, if still running, with
  // the fixture.
  std::unique_ptr<VelmoraProcess> process_;
};

}  // namespace velmora::gui
