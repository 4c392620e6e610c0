/*
 * Pure calculations on the caller's numbers and strings: each result depends on the arguments
 * alone, so the functions need no call order.
 */
#include "app/main_window/window_rules.h"

#include <algorithm>
#include <string>

#include "app/tool_windows/history_window_texts.h"
#include "base/unicode.h"

namespace velmora {

ScreenPoint StartupPosition(const ScreenRect& work_area, int outer_width,
                            int outer_height) {
  const int work_width = work_area.right - work_area.left;
  const int work_height = work_area.bottom - work_area.top;
  ScreenPoint corner;
  corner.x = work_width - outer_width - 1115;
  corner.y = work_height - outer_height - 600;
  // A 1920 x 1040 work area at the origin and an 800 x 500 window give (5, -60), which becomes (5,
  // 0).
  corner.x = std::max(corner.x, work_area.left);
  corner.y = std::max(corner.y, work_area.top);
  return corner;
}

bool IsLocaleSettingArea(std::u16string_view area) {
  constexpr std::u16string_view kIntl = u"intl";
  // Equal length keeps kIntl[i] in range below, and an empty area gives false.
  if (area.size() != kIntl.size()) return false;
  for (size_t i = 0; i < area.size(); ++i) {
    if (AsciiLower(area[i]) != kIntl[i]) return false;
  }
  return true;
}

std::u16string InstalledBoxText(std::u16string_view installed_text,
                                std::u16string_view summary_text) {
  std::u16string text(installed_text);
  if (!summary_text.empty()) text += u"\n\n" + std::u16string(summary_text);
  return text;
}

unsigned LayoutDpiThatFits(unsigned dpi, int client_height_96, int frame_height,
                           int work_area_height) {
  unsigned fitting = dpi;
  // The client height as ScaleForDpi gives it: rounded to the nearest pixel.
  const auto outer = [&](unsigned d) {
    // Adding half of 96 first does the rounding: 335 at 120 DPI gives 40248 / 96 = 419, not 418.
    // The frame's height stays fixed as d falls.
    return (client_height_96 * static_cast<int>(d) + 48) / 96 + frame_height;
  };
  while (fitting > 96 && outer(fitting) > work_area_height) --fitting;
  return fitting;
}

}  // namespace velmora
