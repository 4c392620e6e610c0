/*
 * Turns a stock's values by day into a GDI line chart with axes, a legend and marked days.
 * SetPoints and SetSeries each store one kind of data, empty the other and ask for a repaint. On
 * WM_PAINT, OnPaint has Paint draw into a memory bitmap and copies the finished picture to the
 * window. Paint first reduces whichever data is present to one Shape, so that the drawing code is
 * the same for both. It then fixes the axis range, the legend and the plot rectangle, in that
 * order, because each one takes room from the next.
 */
#include "app/tool_windows/value_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/tool_windows/chart_rules.h"
#include "app/tool_windows/stock_window_texts.h"
#include "app/win32/win32_support.h"
#include "base/calendar.h"
#include "records/day_record_text.h"

namespace velmora {
namespace {

// At 96 dpi.
constexpr int kPad = 8;
constexpr int kMarkRadius = 3;
constexpr int kLegendLine = 16;
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kGrid = RGB(225, 225, 225);
constexpr COLORREF kAxis = RGB(128, 128, 128);
constexpr COLORREF kLine = RGB(0, 90, 190);
constexpr COLORREF kMark = RGB(220, 40, 40);
constexpr COLORREF kBand = RGB(252, 222, 222);  // a long install's days, shaded
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr wchar_t kClassName[] = L"VelmoraValueChart";

// Owns one GDI object and deletes it at the end of the scope. GDI does not delete a pen or brush
// that is still selected into a device context, so a ScopedSelect using one has to be declared
// after it and thus be destroyed first. The parent's font is never wrapped in this, since the
// chart does not own it.
struct GdiObject {
  explicit GdiObject(HGDIOBJ object) : object(object) {}
  ~GdiObject() { DeleteObject(object); }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HGDIOBJ object;
};

// A step of 1, 2 or 5 times a power of ten, near `rough`.
double NiceStep(double rough) {
  // `rough` must be above zero for the logarithm; Paint widens a flat range before it calls this.
  // For example 37 gives power 10 and fraction 3.7, so the step is 50; 0.02 stays 0.02.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double fraction = rough / power;
  return (fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10) * power;
}

// The axis' values from low to high, step apart: counted, so that a
// running sum's rounding never adds or drops the last.
std::vector<double> Ticks(double low, double high, double step) {
  std::vector<double> ticks;
  // Rounded to the nearest whole count, as the division may land just beside it: 44 to 56 by 2
  // gives 6, and so seven ticks.
  const long long last = std::llround((high - low) / step);
  for (long long i = 0; i <= last; ++i) ticks.push_back(low + static_cast<double>(i) * step);
  return ticks;
}

// As many decimals as the step needs: a step of 0.05 gives 2, one of 0.5 gives 1, one of 20 gives
// none. A value within half a step of zero is written as plain zero, so that a rounding remainder
// does not show up as "-0.00".
std::u16string TickText(double value, double step) {
  const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, 6);
  char text[64];
  // Fits: a float's 39 digits at most, and 6 decimals.
  static_cast<void>(std::snprintf(text, sizeof text, "%.*f", decimals,
                                  std::abs(value) < step / 2 ? 0.0 : value));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Measures in the font selected into `dc`, so the font has to be selected before any layout is
// worked out. If the call fails, the size stays zero.
SIZE TextSize(HDC dc, const std::u16string& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, WideText(text), static_cast<int>(text.size()), &size);
  return size;
}

void DrawTextAt(HDC dc, const std::u16string& text, int x, int y) {
  TextOutW(dc, x, y, WideText(text), static_cast<int>(text.size()));
}

// What the plot draws, from the points or from a survey's columns: the
// line's corners in order, and the marked spots, each a day or a column's
// days and its values, with the runs of adjacent spots the band joins.
struct Spot {
  // The same day twice for a single point; a column's first and last day for a survey's column.
  int64_t day_from = 0;
  int64_t day_to = 0;
  // Equal for a single point, which then gets one dot instead of two.
  float low = 0.0f;
  float high = 0.0f;
  bool follows = false;  // right after the spot before it
};
struct Corner {
  int64_t day = 0;
  float value = 0.0f;
};
struct Shape {
  std::vector<Corner> line;
  std::vector<Spot> marked;
  // Counts marked points, not spots: a column with 12 marked points is one spot but adds 12 here.
  uint64_t marked_count = 0;
  float least = 0.0f;
  float most = 0.0f;
  int64_t first_day = 0;
  int64_t last_day = 0;
};

// Needs the points sorted by day, as SetPoints leaves them, because the first and last day are
// read from the two ends. Without points the line stays empty, and Paint shows its text for
// nothing to draw.
Shape ShapeOfPoints(const std::vector<ChartPoint>& points) {
  Shape shape;
  shape.line.reserve(points.size());
  bool previous_marked = false;
  for (const ChartPoint& point : points) {
    shape.line.push_back(Corner{point.day, point.value});
    if (point.marked) {
      shape.marked.push_back(Spot{point.day, point.day, point.value, point.value, previous_marked});
      ++shape.marked_count;
    }
    // Set for unmarked points too, so that one unmarked day between two marked ones ends the run
    // and the band is split there.
    previous_marked = point.marked;
  }
  if (!points.empty()) {
    shape.least = shape.most = points.front().value;
    for (const ChartPoint& point : points) {
      shape.least = std::min(shape.least, point.value);
      shape.most = std::max(shape.most, point.value);
    }
    shape.first_day = points.front().day;
    shape.last_day = points.back().day;
  }
  return shape;
}

// Gives four corners for each column that has points, so the line's length depends on the number
// of columns and not on the number of days in the file.
Shape ShapeOfSeries(const ChartSeries& series) {
  Shape shape;
  bool any = false;
  bool previous_marked = false;
  for (const ChartColumn& column : series.columns) {
    if (column.points == 0) {
      // A column without points adds no corners and ends a run of marked columns; the line goes
      // straight on to the next column that has some.
      previous_marked = false;
      continue;
    }
    // In at its first point, up and down between its least and most, on
    // from its last.
    shape.line.push_back(Corner{column.first_day, column.first_value});
    shape.line.push_back(Corner{column.first_day, column.least});
    shape.line.push_back(Corner{column.first_day, column.most});
    shape.line.push_back(Corner{column.last_day, column.last_value});
    // The first column with points sets the starting range; starting from the zeros in Shape would
    // pull 0 into the value axis and 1970 into the dates.
    if (!any) {
      shape.least = column.least;
      shape.most = column.most;
      shape.first_day = column.first_day;
      any = true;
    }
    shape.least = std::min(shape.least, column.least);
    shape.most = std::max(shape.most, column.most);
    shape.first_day = std::min(shape.first_day, column.first_day);
    shape.last_day = std::max(shape.last_day, column.last_day);
    if (column.marked != 0) {
      shape.marked.push_back(Spot{column.first_day, column.last_day, column.marked_least,
                                  column.marked_most, previous_marked});
      shape.marked_count += column.marked;
    }
    previous_marked = column.marked != 0;
  }
  return shape;
}

}  // namespace

// Destroyed here, while this class's handlers still exist.
ValueChart::~ValueChart() {
  if (window()) DestroyWindow(window());
}

HWND ValueChart::Create(HWND parent, int id, DWORD ex_style) {
  // The control is made with no size, so the parent has to size it before anything can be seen.
  if (!RegisterWindowClass(kClassName, WindowClassLook::kControl)) return nullptr;
  return CreateHandledWindow(ex_style, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                             id);
}

void ValueChart::SetSeries(ChartSeries series, std::u16string marked_legend) {
  // Paint falls back to the points when the series has no columns, so old points left here would
  // be drawn in place of an empty series.
  points_.clear();
  series_ = std::move(series);
  marked_legend_ = std::move(marked_legend);
  if (window()) InvalidateRect(window(), nullptr, TRUE);
}

void ValueChart::SetPoints(std::vector<ChartPoint> points, std::u16string marked_legend) {
  // Paint prefers the series while it has columns, so it has to go or the new points would not be
  // seen.
  series_ = {};
  // An infinity or a NaN would spoil the least and most values, and with them the axis and the
  // position of every point.
  points.erase(std::remove_if(points.begin(), points.end(),
                              [](const ChartPoint& point) { return !std::isfinite(point.value); }),
               points.end());
  // Stable, so points of the same day keep the order they were given in.
  std::stable_sort(points.begin(), points.end(),
                   [](const ChartPoint& a, const ChartPoint& b) { return a.day < b.day; });
  points_ = std::move(points);
  marked_legend_ = std::move(marked_legend);
  if (window()) InvalidateRect(window(), nullptr, TRUE);
}

LRESULT ValueChart::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFONT:
      // Only the handle is kept; the font stays the parent's to delete. The low word of `lparam`
      // says whether to redraw at once.
      font_ = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) InvalidateRect(window(), nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_ERASEBKGND:
      return 1;  // painted whole, through a bitmap
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      return DefaultHandling(message, wparam, lparam);
  }
}

void ValueChart::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window(), &paint);
  RECT client{};
  GetClientRect(window(), &client);
  // Drawn off screen first, so that resizing does not flicker.
  UniqueMemoryDc memory(CreateCompatibleDC(dc));
  // At least 1 by 1, as the client area can be empty, which it is right after Create.
  UniqueBitmap bitmap(CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1),
                                             std::max<LONG>(client.bottom, 1)));
  // If either could not be made, nothing is copied, but EndPaint must still run to match
  // BeginPaint.
  if (memory && bitmap) {
    ScopedSelect select_bitmap(memory.get(), bitmap.get());
    Paint(memory.get(), client);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
  }
  EndPaint(window(), &paint);
}

void ValueChart::Paint(HDC dc, const RECT& area) const {
  const UINT dpi = DpiForWindow(window());
  const auto scaled = [dpi](int v) { return ScaleForDpi(v, dpi); };
  {
    GdiObject background(CreateSolidBrush(kBackground));
    FillRect(dc, &area, static_cast<HBRUSH>(background.object));
  }
  // Selected before any text is measured, as the label widths, the legend and the plot's margins
  // all follow from this font.
  ScopedSelect select_font(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kText);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int line_height = metrics.tmHeight;
  const Shape shape = series_.columns.empty() ? ShapeOfPoints(points_) : ShapeOfSeries(series_);
  if (shape.line.empty()) {
    const std::u16string text = kChartNothingText;
    const SIZE size = TextSize(dc, text);
    DrawTextAt(dc, text, (area.right - size.cx) / 2, (area.bottom - size.cy) / 2);
    return;
  }

  // The value axis: round steps from below the least value to above the most.
  double low = shape.least;
  double high = shape.most;
  // A flat line has no range to divide, so room is added on both sides: at least 1, or a tenth of
  // the value. A constant 50 becomes 45 to 55; the step is then 2 and the axis runs from 44 to 56.
  if (high - low < 1e-12) {
    const double room = std::max(1.0, std::abs(high) * 0.1);
    low -= room;
    high += room;
  }
  // Aims at about five steps; rounding the ends outwards can add more.
  const double step = NiceStep((high - low) / 5);
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  int label_width = 0;
  const std::vector<double> ticks = Ticks(low, high, step);
  for (const double tick : ticks) {
    // The widest label decides the left margin, so the ticks have to be known before the plot
    // rectangle.
    label_width = std::max<int>(label_width, TextSize(dc, TickText(tick, step)).cx);
  }
  const std::u16string sample_date = u"0000-00-00";
  const int date_width = TextSize(dc, sample_date).cx;

  // The legend above the plot: the line and "数值", then the marks, on the
  // same line where they fit, else below, wrapped to the chart's width.
  const int radius = scaled(kMarkRadius);
  const int legend_left = area.left + scaled(kPad);
  const int legend_y = area.top + scaled(kPad);
  const std::u16string value_legend = kChartValueLegend;
  const int value_legend_x = legend_left + scaled(kLegendLine) + scaled(4);
  const bool show_marked = shape.marked_count != 0 && !marked_legend_.empty();
  // The mark's left edge and vertical middle, not its centre; both the dot and the swatch below
  // are drawn rightwards from x.
  POINT mark_dot{value_legend_x + TextSize(dc, value_legend).cx + scaled(3 * kPad),
                 legend_y + line_height / 2};
  RECT marked_text{mark_dot.x + 2 * radius + scaled(4), legend_y, area.right - scaled(kPad),
                   legend_y + line_height};
  int legend_bottom = legend_y + line_height;
  if (show_marked && TextSize(dc, marked_legend_).cx > marked_text.right - marked_text.left) {
    mark_dot = POINT{legend_left, legend_bottom + scaled(2) + line_height / 2};
    marked_text = RECT{mark_dot.x + 2 * radius + scaled(4), legend_bottom + scaled(2),
                       area.right - scaled(kPad), area.bottom};
    // DT_CALCRECT draws nothing and only fits the rectangle to the wrapped text; its new bottom
    // then pushes the plot down. The later drawing call uses the same wrapping flags, so that the
    // text fills the space measured here.
    DrawTextW(dc, WideText(marked_legend_), static_cast<int>(marked_legend_.size()), &marked_text,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    legend_bottom = marked_text.bottom;
  }

  // Room on the left for the values and for half the first date.
  RECT plot{area.left + std::max(label_width + scaled(kPad) * 2, date_width / 2 + scaled(kPad)),
            legend_bottom + scaled(kPad) + line_height / 2,
            area.right - date_width / 2 - scaled(kPad),
            area.bottom - line_height - scaled(kPad) * 2};
  // Too small for a plot: only the background has been drawn by now, and the legend is left out as
  // well.
  if (plot.right <= plot.left + 2 || plot.bottom <= plot.top + 2) return;
  // Maps `low` to the bottom and `high` to the top, as y grows downwards: with 44 to 56 over 100
  // pixels, 50 lies 50 pixels above the bottom.
  const auto y_of = [&](double value) {
    return plot.bottom - static_cast<int>(std::lround((value - low) / (high - low) *
                                                      (plot.bottom - plot.top)));
  };
  const int64_t first_day = shape.first_day;
  // At least one day wide, so that x_of does not divide by zero when the data covers a single day;
  // that day then sits at the left edge.
  const int64_t last_day = std::max(shape.last_day, first_day + 1);
  const auto x_of = [&](int64_t day) {
    return plot.left + static_cast<int>(std::llround(static_cast<double>(day - first_day) /
                                                     static_cast<double>(last_day - first_day) *
                                                     (plot.right - plot.left)));
  };

  GdiObject grid_pen(CreatePen(PS_SOLID, 1, kGrid));
  GdiObject axis_pen(CreatePen(PS_SOLID, 1, kAxis));
  {
    ScopedSelect select_pen(dc, grid_pen.object);
    for (const double tick : ticks) {
      const int y = y_of(tick);
      MoveToEx(dc, plot.left, y, nullptr);
      LineTo(dc, plot.right, y);
      const std::u16string text = TickText(tick, step);
      const SIZE size = TextSize(dc, text);
      // Right-aligned beside the axis and centred on its grid line.
      DrawTextAt(dc, text, plot.left - scaled(kPad) - size.cx, y - size.cy / 2);
    }
  }
  {
    // Dates along the bottom, as many as fit side by side.
    ScopedSelect select_pen(dc, axis_pen.object);
    MoveToEx(dc, plot.left, plot.top, nullptr);
    LineTo(dc, plot.left, plot.bottom);
    LineTo(dc, plot.right, plot.bottom);
    // One date's width plus a gap for each label: 600 pixels with dates 70 wide and a gap of 24
    // give 6. At least one, even in a narrow plot.
    const int fitting = std::max(1, static_cast<int>((plot.right - plot.left) /
                                                     (date_width + scaled(3 * kPad))));
    // Takes the data's own last day, not the one widened for x_of.
    for (const int64_t day : DateLabelDays(first_day, shape.last_day, fitting)) {
      const int x = x_of(day);
      MoveToEx(dc, x, plot.bottom, nullptr);
      LineTo(dc, x, plot.bottom + scaled(4));
      const std::u16string text = DateText(CivilFromDays(day));
      DrawTextAt(dc, text, x - date_width / 2, plot.bottom + scaled(kPad) / 2 + scaled(2));
    }
  }

  std::vector<POINT> line;
  line.reserve(shape.line.size());
  for (const Corner& corner : shape.line) {
    line.push_back(POINT{x_of(corner.day), y_of(corner.value)});
  }
  GdiObject line_pen(CreatePen(PS_SOLID, std::max(1, scaled(1)), kLine));
  GdiObject mark_brush(CreateSolidBrush(kMark));
  GdiObject mark_pen(CreatePen(PS_SOLID, 1, kMark));
  GdiObject band_brush(CreateSolidBrush(kBand));
  // The count has 64 bits and size_t may have 32, so it is capped rather than cut off to a small
  // number.
  const size_t marked_count = static_cast<size_t>(
      std::min<uint64_t>(shape.marked_count, std::numeric_limits<size_t>::max()));
  // Decided from the number of marked points, the plot's width and the width of one dot, which is
  // 7 pixels at 96 dpi.
  const MarkStyle style = MarkStyleFor(marked_count, plot.right - plot.left, 2 * radius + 1);
  if (style == MarkStyle::kBand) {
    // Behind the line: one band over each run of marked days.
    for (size_t i = 0; i < shape.marked.size();) {
      // A run goes on while the next spot follows its predecessor: flags no, yes, yes, no, yes
      // give two bands, over spots 0 to 2 and 3 to 4.
      size_t end = i;
      while (end + 1 < shape.marked.size() && shape.marked[end + 1].follows) ++end;
      // Widened by a dot's radius on both sides, so a single day still shows, but kept inside the
      // plot and off the value axis. FillRect leaves out the right and bottom edges, so the date
      // axis stays uncovered too.
      RECT band{std::max<LONG>(plot.left + 1, x_of(shape.marked[i].day_from) - radius), plot.top,
                std::min<LONG>(plot.right, x_of(shape.marked[end].day_to) + radius + 1),
                plot.bottom};
      FillRect(dc, &band, static_cast<HBRUSH>(band_brush.object));
      i = end + 1;
    }
  }
  {
    ScopedSelect select_pen(dc, line_pen.object);
    // Polyline needs at least two corners, so a lone point is drawn as a small circle.
    if (line.size() == 1) {
      Ellipse(dc, line[0].x - scaled(2), line[0].y - scaled(2), line[0].x + scaled(2),
              line[0].y + scaled(2));
    } else {
      Polyline(dc, line.data(), static_cast<int>(line.size()));
    }
  }
  ScopedSelect select_pen(dc, mark_pen.object);
  ScopedSelect select_brush(dc, mark_brush.object);
  // Drawn after the line so that the dots lie on top of it; in the band style the loop does not
  // run at all.
  for (size_t i = 0; i < shape.marked.size() && style == MarkStyle::kDots; ++i) {
    const Spot& spot = shape.marked[i];
    const int x = x_of(spot.day_from);
    // A column's spot gets a dot at its least and its most marked value, both at the column's
    // first day.
    for (const float value : {spot.low, spot.high}) {
      const int y = y_of(value);
      Ellipse(dc, x - radius, y - radius, x + radius + 1, y + radius + 1);
      if (spot.high == spot.low) break;
    }
  }

  const int middle = legend_y + line_height / 2;
  {
    ScopedSelect legend_pen(dc, line_pen.object);
    MoveToEx(dc, legend_left, middle, nullptr);
    LineTo(dc, legend_left + scaled(kLegendLine), middle);
  }
  DrawTextAt(dc, value_legend, value_legend_x, legend_y);
  if (show_marked) {
    // The legend shows the mark in the style the plot used, so this has to come after the style is
    // chosen. The dot uses the mark pen and brush selected above.
    if (style == MarkStyle::kBand) {
      RECT swatch{mark_dot.x, mark_dot.y - radius - 1, mark_dot.x + 2 * radius + 1,
                  mark_dot.y + radius + 2};
      FillRect(dc, &swatch, static_cast<HBRUSH>(band_brush.object));
    } else {
      Ellipse(dc, mark_dot.x, mark_dot.y - radius, mark_dot.x + 2 * radius + 1,
              mark_dot.y + radius + 1);
    }
    DrawTextW(dc, WideText(marked_legend_), static_cast<int>(marked_legend_.size()), &marked_text,
              DT_WORDBREAK | DT_NOPREFIX);
  }
}

}  // namespace velmora
