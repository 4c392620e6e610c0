// Real faults on real disks for the disk fault tests (Linux, run as root by
// scripts/test-faults.sh): small file systems mounted in the normal mount
// namespace, so that a wineserver sees them too, immutable files, read-only
// bind mounts, child processes that hold a file or get killed, and a plain
// snapshot of a folder tree. Every fixture undoes itself in its destructor,
// also when a test fails halfway; the script's trap covers a killed run.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmora::faults {

namespace fs = std::filesystem;

// Runs a shell command; false (with the command logged) when it fails.
bool Shell(const std::string& command);

// A tmpfs of `bytes` bytes (a few pages) at `where`, created if needed.
class TmpfsMount {
 public:
  TmpfsMount(const fs::path& where, size_t bytes);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool ok() const { return ok_; }

 private:
  fs::path where_;
  bool ok_ = false;
};

// A small ext4 file system with only `inodes` inodes, from an image file,
// mounted through a loop device at `where`.
class Ext4ImageMount {
 public:
  Ext4ImageMount(const fs::path& image, const fs::path& where, int inodes);
  ~Ext4ImageMount();
  Ext4ImageMount(const Ext4ImageMount&) = delete;
  Ext4ImageMount& operator=(const Ext4ImageMount&) = delete;
  bool ok() const { return ok_; }

 private:
  fs::path image_;
  fs::path where_;
  bool ok_ = false;
};

// `source` also shown at `where` (a folder that exists), read-only when
// asked.
class BindMount {
 public:
  BindMount(const fs::path& source, const fs::path& where, bool read_only);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool ok() const { return ok_; }
  // Takes the mount away now (the fault removed); the destructor then does
  // nothing.
  bool Remove();

 private:
  fs::path where_;
  bool mounted_ = false;
  bool ok_ = false;
};

// chattr +i: not even root may write, rename or delete it (nor, for a
// folder, create or delete files in it).
class Immutable {
 public:
  explicit Immutable(const fs::path& path);
  ~Immutable();
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool ok() const { return ok_; }
  bool Remove();

 private:
  fs::path path_;
  bool set_ = false;
  bool ok_ = false;
};

// A child process with a pipe to its stdin and its stdout and stderr in
// files. Killed (SIGKILL) and reaped when destroyed if still running.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Ends the child's stdin (a holder then lets go of its file).
  void CloseInput();
  void Kill(int signal_number);
  // Waits for the end; the exit code, or 128 + the signal that ended it.
  int Wait();
  // True once it has ended (reaping it).
  bool Ended();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
};

// Every file (relative path with "/" -> bytes) and folder (path + "/" ->
// "") below `root`; symbolic links are not expected, and "lost+found" is
// left out.
std::map<std::string, std::string> SnapshotTree(const fs::path& root);

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, const std::string& bytes);

// Creates empty files in `folder` until the file system has no inode left;
// the number made.
int UseUpInodes(const fs::path& folder);
// Writes a file in `folder` until the file system has no byte left.
void UseUpSpace(const fs::path& folder);

}  // namespace velmora::faults
