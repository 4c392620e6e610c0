// The ids of the main window, TForm1: its window class, its six controls
// and the progress bar, and the items it adds to its system menu. The GUI
// test driver finds the running program's window and controls by these
// too.
#pragma once

namespace velmora {

// The window class, by which a later start finds the first start's window.
inline constexpr wchar_t kFormClassName[] = L"TForm1";

enum ControlId : int {
  kImage1Id = 1001,
  kButton1Id,
  kMemo1Id,
  kButton2Id,
  kMemo2Id,
  kButton3Id,
  kProgressBarId,  // shown only while an install runs
};

// The system-menu items (below 0xF000, multiples of 16, as the system menu
// wants its own commands): take back the last install, list the installs,
// look at a stock's records, check the source files.
inline constexpr unsigned kUndoMenuId = 0x0110;
inline constexpr unsigned kHistoryMenuId = 0x0120;
inline constexpr unsigned kStockMenuId = 0x0130;
inline constexpr unsigned kCheckMenuId = 0x0140;
// Open the source folder (line 8 of the location file) and the location
// file itself in the user's shell.
inline constexpr unsigned kOpenDataFolderMenuId = 0x0150;
inline constexpr unsigned kOpenLocationFileMenuId = 0x0160;
// Look at what `correct` would change and correct it (改正数值…).
inline constexpr unsigned kCorrectMenuId = 0x0180;
// Look at the waiting tables and turn one into a source file (整理表格…).
inline constexpr unsigned kTableMenuId = 0x0190;
// Remove a series (or signals_user_N folder) installs made (删除此系列…).
inline constexpr unsigned kSeriesMenuId = 0x01A0;

}  // namespace velmora
