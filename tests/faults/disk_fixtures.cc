/*
 * Puts real disk faults in place with shell commands such as mount and chattr, and with plain
 * system calls for child processes and filler files. The mount and attribute constructors report
 * failure through ok() instead of throwing, and their destructors undo a mount or attribute only
 * when a flag says it was made. ChildProcess moves from spawn to reaping on three fields, where -1
 * means "not there". The free functions at the end fill a file system up or read a tree back for
 * comparison.
 */
#include "tests/faults/disk_fixtures.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace velmora::faults {
namespace {

// Single quotes keep the shell from splitting a path at blanks or expanding $ and *.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

}  // namespace

bool Shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  if (status == 0) return true;
  // The number is the raw wait status: a command that exits with 1 is logged as 256.
  std::fprintf(stderr, "command failed (%d): %s\n", status, command.c_str());
  return false;
}

TmpfsMount::TmpfsMount(const fs::path& where, size_t bytes) : where_(where) {
  fs::create_directories(where_);
  ok_ = Shell("mount -t tmpfs -o size=" + std::to_string(bytes) + ",mode=0755 velmora-faults " +
              Quoted(where_));
}

TmpfsMount::~TmpfsMount() {
  if (ok_) Shell("umount " + Quoted(where_));
}

// Each command needs the one before it, so && stops at the first failure and ok_ means the file
// system is mounted. -F lets mkfs.ext4 work on a plain file.
Ext4ImageMount::Ext4ImageMount(const fs::path& image, const fs::path& where, int inodes)
    : image_(image), where_(where) {
  fs::create_directories(where_);
  // 4 MB of 1 KB blocks: far more room than inodes.
  ok_ = Shell("truncate -s 4M " + Quoted(image_)) &&
        Shell("mkfs.ext4 -q -F -b 1024 -N " + std::to_string(inodes) + " " + Quoted(image_)) &&
        Shell("mount -o loop " + Quoted(image_) + " " + Quoted(where_));
}

Ext4ImageMount::~Ext4ImageMount() {
  // The loop device goes with the mount (autoclear).
  if (ok_) Shell("umount " + Quoted(where_));
  // Runs even when ok_ is false, since truncate may have made the image before a later step
  // failed. The error_code overload keeps the destructor from throwing.
  std::error_code ignored;
  fs::remove(image_, ignored);
}

BindMount::BindMount(const fs::path& source, const fs::path& where, bool read_only)
    : where_(where) {
  mounted_ = Shell("mount --bind " + Quoted(source) + " " + Quoted(where_));
  // Read-only takes a second mount call, on the bind mount that now exists. If it fails, ok_ is
  // false but mounted_ stays true, so the destructor still unmounts.
  ok_ = mounted_ && (!read_only || Shell("mount -o remount,bind,ro " + Quoted(where_)));
}

BindMount::~BindMount() { Remove(); }

bool BindMount::Remove() {
  if (!mounted_) return true;
  // A failed umount leaves mounted_ true, so a later call or the destructor tries again.
  mounted_ = !Shell("umount " + Quoted(where_));
  return !mounted_;
}

Immutable::Immutable(const fs::path& path) : path_(path) {
  set_ = ok_ = Shell("chattr +i " + Quoted(path_));
}

Immutable::~Immutable() { Remove(); }

bool Immutable::Remove() {
  if (!set_) return true;
  set_ = !Shell("chattr -i " + Quoted(path_));
  return !set_;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& out,
                           const fs::path& err) {
  int pipe_ends[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise hold its own stdin
  // open and never see it end.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  // The pointers lead into words, which must be complete before this loop and outlive the spawn.
  for (auto& word : words) args.push_back(word.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate at descriptor 0 does not inherit close-on-exec, so it survives the exec.
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[0]);
  if (spawned != 0) {
    ::close(pipe_ends[1]);
    return;
  }
  pid_ = pid;
  input_ = pipe_ends[1];
}

ChildProcess::~ChildProcess() {
  CloseInput();
  // Ended() reaps a child that has already exited; one still running is killed and then waited
  // for, so no zombie stays.
  if (pid_ > 0 && !Ended()) {
    Kill(SIGKILL);
    Wait();
  }
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ChildProcess::Kill(int signal_number) {
  // Once status_ is set the child is reaped and its pid may belong to another process, so no
  // signal is sent.
  if (pid_ > 0 && status_ < 0) ::kill(pid_, signal_number);
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  // The stored status lets a second call answer without waitpid, which would fail for a reaped
  // child. A signal that interrupts the wait only repeats it.
  while (status_ < 0) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, 0);
    if (done == pid_) {
      status_ = status;
    } else if (errno != EINTR) {
      return -1;
    }
  }
  // Exit code 3 gives 3; a child ended by SIGKILL (9) gives 137.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

bool ChildProcess::Ended() {
  if (pid_ <= 0) return true;
  if (status_ >= 0) return true;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs, which leaves status_ at -1.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return status_ >= 0;
}

std::map<std::string, std::string> SnapshotTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename() == "lost+found") {
      // Without this the ++it of the loop would still descend into the folder.
      it.disable_recursion_pending();
      continue;
    }
    const std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      // The slash keeps empty folders visible in the snapshot and tells them from empty files.
      tree[relative + "/"] = "";
    } else {
      tree[relative] = ReadBytes(it->path());
    }
  }
  return tree;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  // An empty file sets only the fail state of content, and str() still returns "".
  content << in.rdbuf();
  return content.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int UseUpInodes(const fs::path& folder) {
  fs::create_directories(folder);
  int made = 0;
  for (;;) {
    const fs::path file = folder / ("inode-" + std::to_string(made));
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Any failed open ends the count, also a name that already exists, because of O_EXCL. The
    // files stay, so the inodes remain used.
    if (fd < 0) break;
    ::close(fd);
    ++made;
  }
  return made;
}

void UseUpSpace(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path file = folder / "filler";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string block(4096, '\0');
  for (;;) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    // A short write counts as progress; the loop ends once a whole block gets nothing written.
    if (n <= 0) break;
  }
  // The last pages may only take a few bytes.
  while (::write(fd, block.data(), 1) == 1) {
  }
  ::close(fd);
}

}  // namespace velmora::faults
