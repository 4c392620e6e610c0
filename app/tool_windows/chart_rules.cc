/*
 * Spaces date labels and picks the mark style by integer arithmetic alone.
 */
#include "app/tool_windows/chart_rules.h"

#include <algorithm>

namespace velmora {

std::vector<int64_t> DateLabelDays(int64_t first_day, int64_t last_day, int fitting) {
  const int64_t span = std::max<int64_t>(0, last_day - first_day);
  if (span == 0 || fitting <= 1) return {first_day};
  // Rounded up: `fitting` steps of this many days cover the span at most.
  const int64_t step = std::max<int64_t>(1, (span + fitting - 1) / fitting);
  // Days 0 to 10 with `fitting` 3 give step 4: labels 0, 4, 8.
  std::vector<int64_t> days;
  for (int64_t day = first_day; day <= last_day; day += step) days.push_back(day);
  return days;
}

MarkStyle MarkStyleFor(size_t marked, int plot_width, int dot_width) {
  if (marked == 0) return MarkStyle::kDots;
  // Widened before multiplying; 100 dots of 3 pixels need 600, so 599 gives the band.
  const int64_t needed = static_cast<int64_t>(marked) * 2 * std::max(1, dot_width);
  return needed <= std::max(0, plot_width) ? MarkStyle::kDots : MarkStyle::kBand;
}

}  // namespace velmora
