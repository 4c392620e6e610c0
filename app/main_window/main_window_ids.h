// The child-window ids of TForm1's six controls and its progress bar. The GUI test driver finds
// the controls of the running program by these ids too.
#pragma once

namespace velmora {

enum ControlId : int {
  kImage1Id = 1001,
  kButton1Id,
  kMemo1Id,
  kButton2Id,
  kMemo2Id,
  kButton3Id,
  kProgressBarId,  // shown only while an install runs
};

}  // namespace velmora

namespace velmora {

// The controls of the install history window (安装记录).
enum HistoryWindowControlId : int {
  kHistoryListId = 1201,
  kHistoryDetailsId,
  kHistoryUndoButtonId,
  kHistoryCopyButtonId,
  kHistoryCloseButtonId,
};

}  // namespace velmora
