/*
 * Runs a program and measures it through two processes. RunChild starts the current binary again
 * with kLaunchFlag, and in that copy LaunchMain forks once more, executes the program and waits
 * for it. The program's text and the launcher's figures come back in separate temporary files,
 * which RunChild reads only after the launcher has ended. FindResultLine picks a single line out
 * of such text.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "bench/bench_data.h"

namespace velmora::bench {
namespace {

// Owns one descriptor, with -1 for none. It moves but does not copy, so two owners never close the
// same number.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// An unnamed temporary file for a child's output. Not a pipe: a Wine
// program's first start also starts Wine's services, which inherit the
// output and keep a pipe open long after the program has ended.
UniqueFd OutputFile() {
  std::string path = (std::filesystem::temp_directory_path() / "velmora-bench-out-XXXXXX").string();
  // mkostemp writes the final name into `path`, which unlink then needs. O_CLOEXEC keeps this
  // descriptor out of executed programs; they get only the dup2 copies, which lack the flag.
  UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
  if (fd.get() < 0)
    throw BenchError("cannot make a temporary file: " + std::string(std::strerror(errno)));
  ::unlink(path.c_str());
  return fd;
}

std::string ReadFromStart(int fd) {
  std::string text;
  // The child wrote through copies that share this descriptor's offset, so it stands after the
  // last byte written. Without the seek the read would find nothing.
  if (::lseek(fd, 0, SEEK_SET) != 0) throw BenchError("cannot read a child's output");
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// What the launcher writes to kResultFd.
constexpr int kResultFd = 3;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int LaunchMain(int argc, char** argv) {
  if (argc < 3) return 127;
  // The program gets the standard streams, not the result.
  if (::fcntl(kResultFd, F_SETFD, FD_CLOEXEC) < 0) return 127;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return 127;
  if (child == 0) {
    ::execvp(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 fills `usage` for this one child. A signal may interrupt the wait, which is then
  // repeated.
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 127;
  }
  const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::dprintf(kResultFd, "%d %ld %.6f\n", exit_code, usage.ru_maxrss, SecondsSince(start));
  // Zero means that the figures were taken, whatever the program's own exit code was.
  return 0;
}

ChildRun RunChild(const std::vector<std::string>& args, const std::string& output_path) {
  // `args` must not be empty. {"ls", "-l"} becomes /proc/self/exe --launch ls -l, so LaunchMain
  // finds "ls" in argv[2]. All strings are in place before the loop takes pointers to them, as
  // growing the vector could move them.
  std::vector<std::string> copies = {"/proc/self/exe", kLaunchFlag};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const UniqueFd output = OutputFile();
  const UniqueFd result = OutputFile();
  UniqueFd standard_output(output_path.empty() ? -1
                                               : ::open(output_path.c_str(),
                                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                                                        0644));
  if (!output_path.empty() && standard_output.get() < 0) {
    throw BenchError("cannot create " + output_path + ": " + std::strerror(errno));
  }
  const int out_fd = output_path.empty() ? output.get() : standard_output.get();
  std::fflush(nullptr);
  const pid_t launcher = ::fork();
  if (launcher < 0) throw BenchError(std::string("cannot fork: ") + std::strerror(errno));
  if (launcher == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (::dup2(out_fd, STDOUT_FILENO) < 0 || ::dup2(output.get(), STDERR_FILENO) < 0 ||
        ::dup2(result.get(), kResultFd) < 0) {
      ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(launcher, &status, 0) < 0) {
    if (errno != EINTR) throw BenchError("cannot wait for " + args[0]);
  }
  ChildRun run;
  run.output = ReadFromStart(output.get());
  long peak_kb = 0;  // ru_maxrss is in KB
  std::istringstream told(ReadFromStart(result.get()));
  // The line "0 20480 1.250000" gives exit code 0, 20480 KB (20 MB) and 1.25 seconds. A program's
  // nonzero exit code does not throw; it is left to the caller.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !(told >> run.exit_code >> peak_kb >> run.seconds)) {
    throw BenchError("cannot run " + args[0]);
  }
  run.peak_mb = static_cast<double>(peak_kb) / 1024.0;
  return run;
}

bool FindResultLine(const std::string& output, const std::string& word, std::string& rest) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A match counts only at position 0 and with the blank: "okay 1" does not match "ok". `rest`
    // is unchanged when nothing matches.
    if (line.rfind(word + " ", 0) == 0) {
      rest = line.substr(word.size() + 1);
      return true;
    }
  }
  return false;
}

}  // namespace velmora::bench
