// The child-window ids of the install history window's (安装记录)
// controls; the GUI test driver finds them by these ids.
#pragma once

namespace velmora {

enum HistoryWindowControlId : int {
  kHistoryListId = 1201,
  kHistoryDetailsId,
  kHistoryUndoButtonId,
  kHistoryCopyButtonId,
  kHistoryCloseButtonId,
};

}  // namespace velmora
