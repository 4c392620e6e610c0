// The installs of the Windows benchmark: velmora-install.exe and the floor
// program velmora_floor.exe of a Windows build folder, each started with
// "wine" in the prefix and locale the environment sets (scripts/bench.sh
// --windows sets a Chinese Windows: LC_ALL=zh_CN.UTF-8, a private prefix, a
// running server). Folders are handed over as Z: paths; the engine reads
// them from a location file written in a folder beside them.
#pragma once

#include <string>

#include "bench/installers.h"

namespace velmora::bench {

class WineInstallers : public Installers {
 public:
  // `windows_build` holds cli/velmora-install.exe and bench/velmora_floor.exe.
  explicit WineInstallers(const std::string& windows_build);

  InstallRun Engine(EngineCommand command, const InstallFolders& folders,
                    const std::string& source_name) override;
  InstallRun Floor(EngineCommand command, const InstallFolders& folders,
                   const std::string& source_name) override;

  // The time a Wine process takes to start and end doing nothing
  // ("velmora-install.exe --version"), the middle of three runs; every
  // figure of this benchmark includes it once.
  double StartSeconds();

  // velmora-install.exe, as a native path.
  const std::string& installer() const { return installer_; }

 private:
  std::string installer_;
  std::string floor_;
};

// The Wine path of a native absolute path: "Z:" and backslashes.
std::string WinePath(const std::string& native);

}  // namespace velmora::bench
