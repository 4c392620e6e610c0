/*
 * Runs a program to its end with stdin from /dev/null and stdout and stderr sent to two files,
 * then reads those files back into a ProgramRun. They are read only after waitpid has reaped the
 * child, so what it wrote itself is complete. Each run truncates the same two files, so runs that
 * share a scratch folder must not overlap.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/unicode.h"
#include "tests/cli/run_program.h"

extern char** environ;

namespace velmora::testing {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

const RedirectedEncoding kRedirectedEncoding = RedirectedEncoding::kUtf8;

ProgramRun RunProgram(const std::u16string& program, const std::vector<std::u16string>& args,
                      const std::u16string& scratch_folder) {
  std::string folder = Utf16ToUtf8(scratch_folder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string out_path = folder + "stdout";
  const std::string err_path = folder + "stderr";

  // argv points into these strings, so the vector must be complete before the first data() call: a
  // later push_back could move them and leave the pointers dangling.
  std::vector<std::string> words{Utf16ToUtf8(program)};
  for (const auto& arg : args) words.push_back(Utf16ToUtf8(arg));
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost " + words[0]);
  }
  ProgramRun run;
  // A child killed by a signal has no exit code, so it gets 128 plus the signal number, as in a
  // shell: SIGSEGV, 11, gives 139.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = run.out_bytes = ReadWhole(out_path);
  run.err = run.err_bytes = ReadWhole(err_path);
  return run;
}

std::u16string InstallerProgram() { return Utf8ToUtf16(VELMORA_INSTALL_PROGRAM); }

}  // namespace velmora::testing
