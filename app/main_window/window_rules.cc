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
  corner.x = std::max(corner.x, work_area.left);
  corner.y = std::max(corner.y, work_area.top);
  return corner;
}

bool IsLocaleSettingArea(std::u16string_view area) {
  constexpr std::u16string_view kIntl = u"intl";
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

std::u16string HistoryBoxText(const std::vector<std::u16string>& lines, size_t shown) {
  if (lines.empty()) return kHistoryEmptyText;
  std::u16string text;
  for (size_t i = 0; i < lines.size() && i < shown; ++i) text += lines[i] + u"\n";
  if (lines.size() > shown) {
    const std::string count = std::to_string(lines.size() - shown);
    text += u"……另有 " + std::u16string(count.begin(), count.end()) +
            u" 次更早的记录，用 velmora-install history 可以看到全部";
  }
  while (!text.empty() && text.back() == u'\n') text.pop_back();
  return text;
}

}  // namespace velmora
