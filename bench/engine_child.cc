#include "bench/engine_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "import/conversions.h"
#include "import/import_commands.h"
#include "os/os.h"
#include "os/unicode.h"

namespace velmora::bench {
namespace {

// The process's peak resident set so far, in MB.
double PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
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
  const char* kind = result.outcome == CommandOutcome::kNoSourceFiles ? "no source files" : "failed";
  std::string text = std::string(kind) + ": " + Utf16ToUtf8(result.message);
  if (!result.source_file.empty()) {
    text += " (" + Utf16ToUtf8(result.source_file) + " line " +
            std::to_string(result.line_number) + ")";
  }
  return text;
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

int EngineChildMain(int argc, char** argv) {
  if (argc != 6) {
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

  std::vector<CommandResult> results;
  double orvane_seconds = 0;
  double orvane_peak = 0;
  const auto start = std::chrono::steady_clock::now();
  if (command == "orvane") {
    results.push_back(RunOrvaneImport(folders, conversions, *os));
    orvane_seconds = SecondsSince(start);
  } else {
    RunOneClickInstall(folders, conversions, *os, [&](const CommandResult& result) {
      if (results.empty()) {
        orvane_seconds = SecondsSince(start);
        orvane_peak = PeakResidentMb();
      }
      results.push_back(result);
    });
  }
  const double total_seconds = SecondsSince(start);
  const double peak = PeakResidentMb();
  if (command == "orvane") orvane_peak = peak;

  const size_t expected = command == "orvane" ? 1 : 2;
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

EngineRun RunEngineInChild(EngineCommand command, const InstallFolders& folders) {
  std::vector<std::string> args = {"velmora_bench", kEngineChildFlag,
                                   command == EngineCommand::kOrvane ? "orvane" : "oneclick",
                                   folders.orvane, folders.dzh, folders.source};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw BenchError("cannot make a pipe");
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw BenchError(std::string("cannot fork: ") + std::strerror(errno));
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (::dup2(write_end.get(), STDOUT_FILENO) < 0) ::_exit(127);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  write_end.Reset();

  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw BenchError("cannot wait for the engine's process");
  }

  std::istringstream fields(output);
  std::string verdict;
  fields >> verdict;
  EngineRun run;
  if (verdict == "ok" && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      fields >> run.orvane_seconds >> run.total_seconds >> run.orvane_peak_mb >> run.peak_mb) {
    return run;
  }
  if (output.empty()) output = "no result, exit status " + std::to_string(status);
  throw BenchError("engine: " + output);
}

}  // namespace velmora::bench
