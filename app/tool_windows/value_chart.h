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

#include "app/win32/window_base.h"
#include "readback/record_pages.h"

namespace velmora {

struct ChartPoint {
  int64_t day = 0;  // days from 1970-01-01
  float value = 0.0f;
  bool marked = false;  // put in by the newest install
};

class ValueChart : public WindowBase {
 public:
  explicit ValueChart(HINSTANCE instance) : WindowBase(instance) {}
  ~ValueChart() override;

  // Makes the control, a child of `parent` with the id `id`, which draws
  // this chart from now on. The control, or null.
  HWND Create(HWND parent, int id, DWORD ex_style);
  // The points in any order (they are drawn by day; values that are no
  // number are left out), and the legend's line for the marked days.
  void SetPoints(std::vector<ChartPoint> points, std::u16string marked_legend);
  // A file's chart as its survey reduced it to columns (record_pages.h),
  // drawn column by column: from a column's first point, a line up and
  // down between its least and most, then on from its last point.
  void SetSeries(ChartSeries series, std::u16string marked_legend);
  void Clear() { SetPoints({}, {}); }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnWindowGone() override { font_ = nullptr; }
  void OnPaint();
  void Paint(HDC dc, const RECT& area) const;

  HFONT font_ = nullptr;  // the parent's (WM_SETFONT), which it keeps
  std::vector<ChartPoint> points_;  // sorted by day
  ChartSeries series_;              // drawn instead, while it has columns
  std::u16string marked_legend_;
};

}  // namespace velmora
