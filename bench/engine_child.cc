/*
 * Runs one install of the engine in a fresh process and brings its time and peak memory back to
 * the benchmark. The parent starts this same program with a command word and three folders. The
 * child builds an install request from them, runs it journaled and prints one line, "ok" with four
 * numbers or "fail" with a reason. The parent parses that line into an InstallRun, so the order in
 * which the child prints the numbers and the parent reads them must stay the same.
 */
#include "bench/engine_child.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "bench/child_process.h"
#include "config/location_file.h"
#include "install/import_commands.h"
#include "install/install_run.h"
#include "os/os.h"
#include "source/conversions.h"

namespace velmora::bench {
namespace {

// The process's peak resident set so far, in MB.
double PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel gives the figure in kB, and stod skips the blanks before it and stops at the
    // unit: "VmHWM:   20480 kB" gives 20.0.
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

// A command that did not end installed, as the window would report it.
std::string Describe(const CommandResult& result) {
  const char* kind =
      result.outcome == CommandOutcome::kNoSourceFiles ? "no source files" : "failed";
  std::string text = std::string(kind) + ": " +
                     Utf16ToUtf8(result.outcome == CommandOutcome::kNoSourceFiles
                                     ? result.notice
                                     : result.error.message);
  if (!result.source_file.empty()) {
    text += " (" + Utf16ToUtf8(result.source_file) + " line " + std::to_string(result.line_number) +
            ")";
  }
  return text;
}

}  // namespace

int EngineChildMain(int argc, char** argv) {
  if (argc != 6) {
    // A wrong argument count exits with 2 and a failed install with 1. The parent treats both
    // alike and puts the printed line in its error.
    std::printf("fail usage: %s command orvane dzh source\n", kEngineChildFlag);
    return 2;
  }
  const std::string command = argv[2];
  FolderSettings folders;
  folders.OrvaneDir = Utf8ToUtf16(argv[3]);
  folders.DzhDir = Utf8ToUtf16(argv[4]);
  folders.SourceDir = Utf8ToUtf16(argv[5]);
  std::unique_ptr<Os> os = MakeSystemOs();
  ConversionSettings conversions;
  conversions.decimal_separator = os->DecimalSeparator();
  conversions.current_year = CurrentYear();

  // As the buttons run it: journaled, in a folder beside the install
  // folders (not among the files compared with the floor's).
  InstallRequest request;
  // Every word but "orvane" runs both imports; the parent sends "oneclick" for that.
  request.command = command == "orvane" ? InstallCommand::kOrvane : InstallCommand::kAll;
  request.folders = folders;
  request.conversions = conversions;
  std::string journal_place = argv[5];
  while (!journal_place.empty() && journal_place.back() == '/') journal_place.pop_back();
  // The trailing slashes are gone by now, or this cut would remove just the last of them.
  // "/w/source/" becomes "/w", and the journal's place "/w-journal".
  journal_place = journal_place.substr(0, journal_place.rfind('/'));
  request.location_path = Utf8ToUtf16(journal_place + "-journal/股软位置.ini");

  std::vector<CommandResult> results;
  double orvane_seconds = 0;
  double orvane_peak = 0;
  const auto start = std::chrono::steady_clock::now();
  RunJournaledInstall(request, *os, [&](const CommandResult& result) {
    // The first result is the Orvane import's. Its peak must be read here, since the process's
    // high-water mark does not fall again and the DZH import may raise it.
    if (results.empty()) {
      orvane_seconds = SecondsSince(start);
      orvane_peak = PeakResidentMb();
    }
    results.push_back(result);
  });
  const double total_seconds = SecondsSince(start);
  const double peak = PeakResidentMb();

  const size_t expected = command == "orvane" ? 1 : 2;
  // Failures are looked for before the count, so a run that stopped early reports its own reason
  // and not just "1 of 2 commands ran".
  for (const CommandResult& result : results) {
    if (result.outcome != CommandOutcome::kInstalled) {
      std::printf("fail %s\n", Describe(result).c_str());
      return 1;
    }
  }
  if (results.size() != expected) {
    std::printf("fail %zu of %zu commands ran\n", results.size(), expected);
    return 1;
  }
  std::printf("ok %.6f %.6f %.3f %.3f\n", orvane_seconds, total_seconds, orvane_peak, peak);
  return 0;
}

InstallRun RunEngineInChild(EngineCommand command, const InstallFolders& folders) {
  // The launcher RunChild puts in between is this same program too, so the link names the
  // benchmark in either process.
  const ChildRun child = RunChild({"/proc/self/exe", kEngineChildFlag,
                                   command == EngineCommand::kOrvane ? "orvane" : "oneclick",
                                   folders.orvane, folders.dzh, folders.source});
  InstallRun run;
  std::string result;
  if (child.exit_code == 0 && FindResultLine(child.output, "ok", result)) {
    std::istringstream fields(result);
    // All four numbers must parse, or the run counts as failed. new_records keeps its 0, as the
    // child does not report it.
    if (fields >> run.orvane_seconds >> run.total_seconds >> run.orvane_peak_mb >> run.peak_mb) {
      return run;
    }
  }
  throw BenchError("engine: " + (child.output.empty()
                                     ? "no result, exit code " + std::to_string(child.exit_code)
                                     : child.output));
}

}  // namespace velmora::bench
