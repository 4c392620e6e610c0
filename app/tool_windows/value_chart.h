// ValueChart, the line chart of a stock's values by day in the 查看股票
// window: a child control of its own window class, drawn with GDI, dates
// along the horizontal axis and values up the vertical one, the days of
// the newest install marked. Sizes are 96-dpi numbers scaled to the
// control's DPI, and its text is in the font its parent sets (WM_SETFONT),
// so it scales with the window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The class name to create the control with, once RegisterValueChartClass
// has run.
inline constexpr wchar_t kValueChartClass[] = L"VelmoraValueChart";
bool RegisterValueChartClass(HINSTANCE instance);

struct ChartPoint {
  int64_t day = 0;  // days from 1970-01-01
  float value = 0.0f;
  bool marked = false;  // put in by the newest install
};

// What the control draws; attached to a control made with kValueChartClass.
class ValueChart {
 public:
  ValueChart() = default;
  ValueChart(const ValueChart&) = delete;
  ValueChart& operator=(const ValueChart&) = delete;

  // Ties this chart to `control`, which draws it from now on.
  void Attach(HWND control);
  // The points in any order (they are drawn by day; values that are no
  // number are left out), and the legend's line for the marked days.
  void SetPoints(std::vector<ChartPoint> points, std::u16string marked_legend);
  void Clear() { SetPoints({}, {}); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc, const RECT& area) const;

  HWND control_ = nullptr;
  std::vector<ChartPoint> points_;  // sorted by day
  std::u16string marked_legend_;

  friend bool RegisterValueChartClass(HINSTANCE instance);
};

}  // namespace velmora
