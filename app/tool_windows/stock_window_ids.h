// The child-window ids of the 查看股票 window's controls; the GUI test
// driver finds them by these ids.
#pragma once

namespace velmora {

enum StockWindowControlId : int {
  kStockCodeLabelId = 2001,
  kStockCodeEditId,
  kStockFindButtonId,
  kStockStatusId,    // what the lookup found, or why not
  kStockFilesId,     // the files found (a list view)
  kStockRecordsId,   // the chosen file's records (a list view)
  kStockChartId,
  kStockSummaryId,   // the listing's first line and summary
  kStockCopyButtonId,
  kStockSaveButtonId,
  kStockCloseButtonId,
  kStockPassBarId,   // how far a file's reading, the copy or the CSV has come
};

}  // namespace velmora
