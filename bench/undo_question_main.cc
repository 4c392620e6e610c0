// velmora_undo_question: the question of the window's undo of the newest
// install, timed inside the process, as the window, already running, asks
// it: the location file read, then the plan made under the install lock
// (PlanLockedUndo). Nothing is taken back.
//
//   velmora_undo_question LOCATION_FILE
//
// Prints "ok SECONDS RECORDS": the seconds from the plan's start to its
// question and the records the question names; or "fail REASON" and exits
// 1. The path is ASCII (the benchmark makes it), so the narrow argument
// holds it.

#include <chrono>
#include <cstdio>
#include <memory>

#include "base/unicode.h"
#include "config/location_file.h"
#include "install/install_run.h"
#include "os/os.h"
#include "undo/undo.h"

int main(int argc, char** argv) {
  using namespace velmora;
  if (argc != 2) {
    std::printf("fail usage: velmora_undo_question LOCATION_FILE\n");
    return 1;
  }
  std::unique_ptr<Os> os = MakeSystemOs();
  const LocationFile location = ReadLocationFileAt(*os, Utf8ToUtf16(argv[1]));
  if (location.status != LocationStatus::kRead) {
    std::printf("fail the location file: %s\n", Utf16ToUtf8(location.error.message).c_str());
    return 1;
  }
  UndoRequest request;
  request.location_path = location.path;
  request.folders = location.settings;
  const auto start = std::chrono::steady_clock::now();
  const UndoPlan plan = PlanLockedUndo(request, *os);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!plan.found) {
    std::printf("fail no question: %s\n", Utf16ToUtf8(plan.said.message).c_str());
    return 1;
  }
  std::printf("ok %.6f %llu\n", seconds, static_cast<unsigned long long>(plan.preview.records));
  return 0;
}
