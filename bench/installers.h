// The two installs the benchmark times against each other on a workload:
// the engine's and the floor's. Natively the engine runs in a fresh child
// process and the floor in the benchmark itself; under Wine both are Windows
// programs, velmora-install.exe and velmora_floor.exe, started alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "bench/bench_data.h"

namespace velmora::bench {

enum class EngineCommand {
  kOrvane,    // the Orvane import
  kOneClick,  // the one-click install: the Orvane import, then the DZH import
};

struct InstallRun {
  double orvane_seconds = NAN;  // the Orvane import, where it is timed apart
  double total_seconds = 0;     // the whole command
  double orvane_peak_mb = NAN;  // peak resident memory when the Orvane import ended
  double peak_mb = NAN;         // peak resident memory of the whole command, where known
  uint64_t new_records = 0;     // counted by the floor
};

class Installers {
 public:
  virtual ~Installers() = default;
  // Throws BenchError when the command does not end installed.
  virtual InstallRun Engine(EngineCommand command, const InstallFolders& folders,
                            const std::string& source_name) = 0;
  virtual InstallRun Floor(EngineCommand command, const InstallFolders& folders,
                           const std::string& source_name) = 0;
};

}  // namespace velmora::bench
