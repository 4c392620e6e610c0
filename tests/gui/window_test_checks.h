// Checks the window tests share, on top of the driver.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "tests/gui/gui_driver.h"

namespace velmora::gui {

// Closes the program's main window and expects the program to end by
// itself, with exit code 0.
inline void ExpectCleanExit(VelmoraProcess& process) {
  const std::optional<DWORD> exit_code = process.CloseAndWait();
  ASSERT_TRUE(exit_code) << "the program did not end when its window was closed";
  EXPECT_EQ(*exit_code, 0u);
}

}  // namespace velmora::gui
