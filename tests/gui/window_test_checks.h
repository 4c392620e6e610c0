// Checks the window tests share, on top of the driver.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "tests/gui/gui_driver.h"

namespace velmora::gui {

// Closes the program's main window and expects the program to end by
// itself, with exit code 0.
inline void ExpectCleanExit(VelmoraProcess& process) {
  const std::optional<DWORD> exit_code = process.CloseAndWait();
  ASSERT_TRUE(exit_code) << "the program did not end when its window was closed";
  EXPECT_EQ(*exit_code, 0u);
}

// The look before an install asks first (caption 安装前检查, 是 and 否)
// when it finds lines that would stop the install or files that would go
// in against their names. A test of what the install itself does answers
// 是, as a user who installs all the same: this waits for the next box after
// a click and, when it is that question, answers 是 and gives the box after
// it. A question about waiting tables before it is answered 否 (install
// without tidying them).
inline std::optional<MessageBoxInfo> BoxPastTheLook(VelmoraProcess& process,
                                                    DWORD timeout_ms = 10000) {
  std::optional<MessageBoxInfo> box = process.WaitForMessageBox(timeout_ms);
  // A waiting table is asked about first: 否 goes on to the install.
  if (box && box->caption == L"安装前检查" &&
      box->text.rfind(L"数据文件夹里有等待整理的表格", 0) == 0) {
    EXPECT_TRUE(process.PressButton(*box, IDNO));
    box = process.WaitForMessageBox(timeout_ms);
  }
  if (box && box->caption == L"安装前检查" && GetDlgItem(box->box, IDYES) != nullptr) {
    EXPECT_TRUE(process.PressButton(*box, IDYES));
    box = process.WaitForMessageBox(timeout_ms);
  }
  return box;
}

inline bool Contains(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

// Every file below a folder with its bytes, and every folder (its key
// ending in "\") with nothing, by its path below the folder.
using Tree = std::map<std::wstring, std::string>;

// The tree of `folder` added to `tree`, each key after `prefix`, so that
// several folders can make one tree.
inline void AddTree(const std::wstring& folder, const std::wstring& prefix, Tree& tree) {
  for (const std::wstring& name : FolderEntries(folder)) {
    const std::wstring path = folder + L"\\" + name;
    if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      tree[prefix + name + L"\\"] = "";
      AddTree(path, prefix + name + L"\\", tree);
    } else {
      tree[prefix + name] = ReadBytes(path).value_or("<unreadable>");
    }
  }
}

inline Tree TreeOf(const std::wstring& folder, const std::wstring& prefix = L"") {
  Tree tree;
  AddTree(folder, prefix, tree);
  return tree;
}

}  // namespace velmora::gui
