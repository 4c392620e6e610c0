/*
 * Starts the Windows programs as child processes under Wine and turns each run's time and peak
 * memory into an InstallRun. Both executables are looked up when the object is made, so an absent
 * build is told before anything is timed. Folders stay native paths until just before a start: the
 * engine then finds them in a location file, the floor program in its arguments. A child that ends
 * with a nonzero exit code throws BenchError, so its time never enters a result.
 */
#include "bench/wine_installers.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/child_process.h"

namespace velmora::bench {
namespace {

// Hands the path back so that the constructor can check and store it in one initializer.
std::string ExistingFile(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) {
    throw BenchError(path + " is missing: build it with scripts/bench.sh --windows");
  }
  return path;
}

// The same install has a different word in each program: "all" for the installer, "oneclick" for
// the floor. Every command but kOrvane is taken as that one.
const char* CommandWord(EngineCommand command, bool installer) {
  if (command == EngineCommand::kOrvane) return "orvane";
  return installer ? "all" : "oneclick";
}

ChildRun RunInWine(const std::vector<std::string>& args, const std::string& what) {
  std::vector<std::string> command = {"wine"};
  command.insert(command.end(), args.begin(), args.end());
  ChildRun run = RunChild(command);
  if (run.exit_code != 0) {
    throw BenchError(what + " ended with exit code " + std::to_string(run.exit_code) + ": " +
                     run.output);
  }
  return run;
}

// Lines 4, 6 and 8 name the folders; the others are the user's own notes.
void WriteLocationFile(const std::string& path, const InstallFolders& folders) {
  // The empty second line counts too: without it each folder would move up a line and be read as a
  // note.
  const std::string text = "benchmark\r\n\r\nOrvane\r\n" + WinePath(folders.orvane) +
                           "\r\nDZH\r\n" + WinePath(folders.dzh) + "\r\nsource\r\n" +
                           WinePath(folders.source) + "\r\n";
  WriteWholeFile(path, text);
}

}  // namespace

std::string WinePath(const std::string& native) {
  // /tmp/a becomes Z:\tmp\a. A relative path would get no backslash after the colon and so would
  // not start at the drive's root.
  std::string path = "Z:" + native;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

WineInstallers::WineInstallers(const std::string& windows_build)
    : installer_(ExistingFile(windows_build + "/cli/velmora-install.exe")),
      floor_(ExistingFile(windows_build + "/bench/velmora_floor.exe")) {}

InstallRun WineInstallers::Engine(EngineCommand command, const InstallFolders& folders,
                                  const std::string& /*source_name*/) {
  // Beside the folders, since they are compared with the floor's.
  const std::string location_folder = folders.root + "-location";
  CreateFolders(location_folder);
  const std::string location = location_folder + "/股软位置.ini";
  // Must be written before the start, and anew for each run, since the folders can differ from the
  // last run's.
  WriteLocationFile(location, folders);
  const ChildRun child =
      RunInWine({installer_, CommandWord(command, true), "--location", WinePath(location)},
                "velmora-install.exe");
  // Only time and memory are filled in; the installer's output is not searched for a record count,
  // as Floor does.
  InstallRun run;
  run.total_seconds = child.seconds;
  run.peak_mb = child.peak_mb;
  return run;
}

InstallRun WineInstallers::Floor(EngineCommand command, const InstallFolders& folders,
                                 const std::string& source_name) {
  const ChildRun child = RunInWine({floor_, CommandWord(command, false), WinePath(folders.orvane),
                                    WinePath(folders.dzh), WinePath(folders.source), source_name},
                                   "velmora_floor.exe");
  std::string result;
  // Exit code 0 is not enough: the record count comes from the "ok" line.
  if (!FindResultLine(child.output, "ok", result)) {
    throw BenchError("velmora_floor.exe gave no result: " + child.output);
  }
  InstallRun run;
  run.total_seconds = child.seconds;
  run.peak_mb = child.peak_mb;
  run.new_records = std::strtoull(result.c_str(), nullptr, 10);
  return run;
}

double WineInstallers::StartSeconds() {
  std::vector<double> seconds;
  for (int i = 0; i < 3; ++i) {
    seconds.push_back(RunInWine({installer_, "--version"}, "velmora-install.exe").seconds);
  }
  std::sort(seconds.begin(), seconds.end());
  // The middle of the sorted three, so one slow start does not count: 0.90, 0.20 and 0.21 give
  // 0.21.
  return seconds[1];
}

}  // namespace velmora::bench
