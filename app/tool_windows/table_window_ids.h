// The child-window ids of the 整理表格 window's controls, in tab order;
// the GUI test driver finds them by these ids.
#pragma once

namespace velmora {

enum TableWindowControlId : int {
  kTableListId = 101,  // the waiting tables of the data folder
  kTableLookId,        // the chosen table's look, read-only
  kTidyButtonId,       // 整理
  kTableCloseButtonId,
};

}  // namespace velmora
