// The child-window ids of the 删除系列 window's controls, in tab order;
// the GUI test driver finds them by these ids.
#pragma once

namespace velmora {

enum SeriesWindowControlId : int {
  kSeriesListId = 101,  // the record folders installs made
  kSeriesLookId,        // the chosen one: what would go, or why it cannot
  kRemoveSeriesButtonId,  // 删除
  kSeriesCloseButtonId,
};

}  // namespace velmora
