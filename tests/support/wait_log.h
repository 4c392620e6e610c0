// An ImportProgress that keeps only the wait for another install, as the
// window and the console are told of it: "waiting;" when it begins and
// "over;" when it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "install/import_progress.h"

namespace velmora::testing {

class WaitLog : public ImportProgress {
 public:
  void OnProgress(size_t, size_t, uint64_t) override {}
  void OnWaitingForInstall() override { events += "waiting;"; }
  void OnWaitOver() override { events += "over;"; }
  std::string events;
};

}  // namespace velmora::testing
