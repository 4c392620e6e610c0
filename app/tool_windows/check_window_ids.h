// The child-window ids of the 检查源文件 window's controls, in tab order;
// the GUI test driver finds them by these ids.
#pragma once

namespace velmora {

enum CheckWindowControlId : int {
  kCheckReportId = 101,  // the read-only view of the report
  kRecheckButtonId,
  kCheckCopyButtonId,
  kCheckCloseButtonId,
};

}  // namespace velmora
