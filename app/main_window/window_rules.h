// The few rules of the main window that need no window at all: where it
// opens, how the standard error box words a message, and which settings
// change concerns the user's locale. Plain C++, so they are unit-tested on
// their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// The top-left corner of the window's outer rectangle at start-up.
// The window's own formula: top = work-area height - outer height - 600,
// left = work-area width - outer width - 1115 (the work area's origin is not
// added). The corner is then moved down and right, never up or left, as far
// as needed to lie inside the work area, so that the title bar stays within
// reach on screens smaller than about 1430 x 1160.
ScreenPoint StartupPosition(const ScreenRect& work_area, int outer_width,
                            int outer_height);

// The text of the standard error box: the message, with "." appended unless
// its last character's code is at or below that of "." (so a message ending
// in ")" or "." keeps its ending). An empty message stays empty.
std::u16string ErrorBoxText(std::u16string_view message);
// The same, then, after a blank line, the explanation of what happened and
// what to do (when there is one).
std::u16string ErrorBoxText(std::u16string_view message, std::u16string_view explanation);

// The completion box of an install: the system's unchanged first line,
// then, as a second paragraph, the summary of what went in (`summary_text`;
// none when empty).
std::u16string InstalledBoxText(std::u16string_view installed_text,
                                std::u16string_view summary_text);

// The system-menu items that take back the last install and list the
// installs, and their ids (below 0xF000, multiples of 16, as the system
// menu wants its own commands).
inline constexpr char16_t kUndoMenuText[] = u"撤销上次安装…";
inline constexpr char16_t kHistoryMenuText[] = u"安装记录…";
inline constexpr unsigned kUndoMenuId = 0x0110;
inline constexpr unsigned kHistoryMenuId = 0x0120;
// The windows that look back: a stock's records, and the check's report.
inline constexpr char16_t kStockMenuText[] = u"查看股票…";
inline constexpr char16_t kCheckMenuText[] = u"检查源文件…";
inline constexpr unsigned kStockMenuId = 0x0130;
inline constexpr unsigned kCheckMenuId = 0x0140;
inline constexpr char16_t kUndoCaption[] = u"撤销上次安装";
inline constexpr char16_t kHistoryCaption[] = u"安装记录";

// The history box: the newest `shown` lines, and how many are left out.
std::u16string HistoryBoxText(const std::vector<std::u16string>& lines, size_t shown);

// True when a WM_SETTINGCHANGE names the user's regional settings: the area
// "intl", in any letter case.
bool IsLocaleSettingArea(std::u16string_view area);

}  // namespace velmora
