// The child-window ids of the 改正数值 window's controls, in tab order; the
// GUI test driver finds them by these ids.
#pragma once

namespace velmora {

enum CorrectWindowControlId : int {
  kCorrectReportId = 121,  // the read-only view of what would change
  kCorrectButtonId,        // 改正
  kCorrectRefreshButtonId, // 重新查看
  kCorrectCloseButtonId,
};

}  // namespace velmora
