#include "bench/undo_bench.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "base/unicode.h"
#include "bench/bench_data.h"
#include "config/location_file.h"
#include "install/install_run.h"
#include "os/os.h"
#include "source/conversions.h"
#include "undo/undo.h"

namespace velmora::bench {
namespace {

constexpr char kSourceName[] = "1backfill.txt";

std::string WithCommas(uint64_t number) {
  std::string digits = std::to_string(number);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// Files below the install folders (the journal lies beside them).
size_t FilesBelow(const InstallFolders& folders) {
  return TreeFingerprint(folders.orvane).size() + TreeFingerprint(folders.dzh).size();
}

// The records the backfill put in, as the window's one-click button does.
void InstallBackfill(Os& os, const InstallRequest& request) {
  bool failed = false;
  std::string message;
  RunJournaledInstall(request, os, [&](const CommandResult& result) {
    if (result.outcome != CommandOutcome::kInstalled) {
      failed = true;
      message = Utf16ToUtf8(result.error.message);
    }
  });
  if (failed) throw BenchError("undo: the backfill did not install: " + message);
}

}  // namespace

UndoRow RunUndoBench(const std::string& work, size_t stocks, size_t days, int repeats,
                     std::vector<std::string>& notes) {
  const InstallFolders folders = MakeInstallFolders(work);
  WriteWholeFile(folders.source + kSourceName,
                 OrvaneSource(MakeStocks(stocks), TradingDaysUntil(days, 2026, 1, 2)));
  std::unique_ptr<Os> os = MakeSystemOs();

  InstallRequest install;
  install.command = InstallCommand::kAll;
  install.folders.OrvaneDir = Utf8ToUtf16(folders.orvane);
  install.folders.DzhDir = Utf8ToUtf16(folders.dzh);
  install.folders.SourceDir = Utf8ToUtf16(folders.source);
  install.conversions.decimal_separator = os->DecimalSeparator();
  install.conversions.current_year = 2026;
  install.location_path = Utf8ToUtf16(folders.root + "/location.ini");  // the journal beside it
  UndoRequest undo;
  undo.location_path = install.location_path;
  undo.folders = install.folders;

  UndoRow row;
  row.workload = "undo of the backfill";
  row.best_seconds = 1e9;
  for (int run = 0; run < repeats; ++run) {
    InstallBackfill(*os, install);
    const UndoPreview preview = PreviewUndo(*os, undo.location_path);
    row.records = preview.records;
    row.record_files = preview.record_files;
    const auto start = std::chrono::steady_clock::now();
    const UndoResult result = RunLockedUndo(undo, *os);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.status != UndoStatus::kUndone) {
      throw BenchError("undo: " + Utf16ToUtf8(result.message));
    }
    if (FilesBelow(folders) != 0 ||
        std::filesystem::exists(folders.source + "DZH_" + kSourceName)) {
      throw BenchError("undo: it left files of the backfill behind");
    }
    row.best_seconds = std::min(row.best_seconds, seconds);
    row.worst_seconds = std::max(row.worst_seconds, seconds);
  }
  notes.push_back("undo: the one-click backfill of " + WithCommas(stocks) + " stocks × " +
                  WithCommas(days) + " days installed journaled (not timed), then taken back by "
                  "the window's undo (RunLockedUndo), timed around the undo, best of " +
                  std::to_string(repeats) + "; each undo left the install folders empty");
  return row;
}

}  // namespace velmora::bench
