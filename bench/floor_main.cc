// velmora_floor: the benchmark's floor as a program of its own, so that the
// Windows benchmark times it under Wine beside velmora-install.exe.
//
//   velmora_floor orvane|oneclick ORVANE_DIR DZH_DIR SOURCE_DIR SOURCE_NAME
//
// SOURCE_DIR ends with a separator. Prints "ok NEW_RECORDS" and exits 0, or
// prints "fail REASON" and exits 1. The paths are ASCII (the benchmark makes
// them), so the narrow arguments hold them whatever the code page.

#include <cstdio>
#include <exception>
#include <string>

#include "bench/bench_data.h"
#include "bench/floor_install.h"

int main(int argc, char** argv) {
  using velmora::bench::FloorInstall;
  using velmora::bench::InstallFolders;
  const std::string command = argc == 6 ? argv[1] : "";
  if (command != "orvane" && command != "oneclick") {
    std::printf("fail usage: velmora_floor orvane|oneclick ORVANE DZH SOURCE NAME\n");
    return 1;
  }
  try {
    FloorInstall floor(InstallFolders{"", argv[2], argv[3], argv[4]}, argv[5]);
    floor.InstallOrvane();
    if (command == "oneclick") floor.InstallDzh();
    std::printf("ok %llu\n", static_cast<unsigned long long>(floor.new_records()));
    return 0;
  } catch (const std::exception& error) {
    std::printf("fail %s\n", error.what());
    return 1;
  }
}
