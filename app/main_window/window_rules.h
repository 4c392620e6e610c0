// The few rules of the main window that need no window at all: where it
// opens, how its completion box and history box read, and which settings
// change concerns the user's locale. Plain C++, so they are unit-tested on
// their own.
#pragma once

#include <string>
#include <string_view>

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

// The DPI the window lays its controls out for on a monitor of `dpi`: the
// monitor's own, unless the window's outer height (`client_height_96`
// scaled, plus the frame's `frame_height` at the monitor's DPI) would not
// fit the work area's `work_area_height`; then the largest DPI down to 96
// with which it fits (at 200 % on a 1920 x 1080 screen the window would be
// 1,089 pixels tall). Never below 96: at 100 % the window keeps its size.
unsigned LayoutDpiThatFits(unsigned dpi, int client_height_96, int frame_height,
                           int work_area_height);

// The completion box of an install: the system's unchanged first line,
// then, as a second paragraph, the summary of what went in (`summary_text`;
// none when empty).
std::u16string InstalledBoxText(std::u16string_view installed_text,
                                std::u16string_view summary_text);


// True when a WM_SETTINGCHANGE names the user's regional settings: the area
// "intl", in any letter case.
bool IsLocaleSettingArea(std::u16string_view area);

}  // namespace velmora
