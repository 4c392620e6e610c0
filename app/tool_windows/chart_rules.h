// The value chart's rules that need no window (value_chart.h): which days
// the date axis names, and whether the newest install's days are marked
// with dots or, where dots would run into each other, with a shaded band.
// Plain C++, unit-tested on their own.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

// The days the date axis labels, from `first_day` on, for a plot on which
// at most `fitting` labels fit side by side over the days to `last_day`:
// a whole number of days apart, so that two labels are never closer than a
// label's room, however few days the chart spans. One label when the chart
// spans one day.
std::vector<int64_t> DateLabelDays(int64_t first_day, int64_t last_day, int fitting);

enum class MarkStyle { kDots, kBand };

// Dots while every marked day can have room for two dots on average
// (`marked` dots of `dot_width` pixels on a plot `plot_width` wide), else
// one shaded band over each run of marked days, which a long install's
// thousands of days need.
MarkStyle MarkStyleFor(size_t marked, int plot_width, int dot_width);

}  // namespace velmora
