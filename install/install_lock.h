// The install lock: one install at a time beside the same folders.
//
// Two installs that run at once into the same folders can read a text copy
// while the other writes it, race to create one record file, or interleave
// their appends. So everything that writes (the Orvane import, the DZH
// import, the one-click install, correct and undo) runs through the one
// entry of install/install_run.h, which first takes the install lock of its
// folder settings and holds it to its end. The lock is one system lock per folder (Os::TryLock, named after
// the folder's real path, Os::RealFolderPath, as the system compares
// paths), so two installs that share any of the three folders run one after
// the other, however each spells it ("X", "X\.", a link to X, other letter
// case where paths ignore it). The system releases it when the process
// ends, however it ends: a killed install never leaves it taken.
//
// A second install waits for the first to end, telling its ImportProgress
// while it does, and gives up after a limit with a clear message, having
// changed nothing. The check writes nothing and does not take the lock; it
// asks InstallIsRunning to say so when an install runs beside it.
//
// Those locks are the user's own (Os::TryLock), so another user's install
// does not meet them. Installs of every user that share a location file
// also share the journal folder beside it, and there they share one more
// lock: the file kSharedLockFileName, held through Os::TryLockFile, which
// any user who may read it can take. A second user's install then waits as
// a second install of the same user does, instead of meeting the first
// one's journal entry or text copy half-written.
//
// The lock is not re-entrant: a command that already holds it and takes it
// again waits for itself until the limit. So it is taken in that one entry
// only, and the commands and undo below it never take it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "config/location_file.h"
#include "os/os.h"
#include "install/import_progress.h"

namespace velmora {

// How long an install waits for another one before it gives up.
inline constexpr std::chrono::milliseconds kInstallWaitLimit = std::chrono::minutes(3);
// How often a waiting install tries again.
inline constexpr std::chrono::milliseconds kInstallRetryInterval{100};

// The lock file in the journal folder that every user's installs share.
inline constexpr char16_t kSharedLockFileName[] = u"安装锁.lock";

// The held lock of an install, released when destroyed.
class InstallLock {
 public:
  InstallLock();
  explicit InstallLock(std::vector<std::unique_ptr<HeldLock>> locks);
  ~InstallLock();
  InstallLock(InstallLock&&) noexcept;
  InstallLock& operator=(InstallLock&&) noexcept;

 private:
  std::vector<std::unique_ptr<HeldLock>> locks_;
};

// Takes the install lock of `folders` (empty settings are left out; the
// commands refuse them; two that name one folder take its one lock) and,
// where the folder `shared_folder` exists (the journal folder; empty for
// none), the lock of its kSharedLockFileName, made when missing. While
// another install holds it, calls progress->OnWaitingForInstall() once,
// tries again every kInstallRetryInterval, and calls progress->OnWaitOver()
// when the wait ends, whichever way. After `limit` it fails with the
// message that another install is still running; a lock the system refuses
// for another reason fails at once with that reason (InstallLockFailedMessage)
// and its code. The error's code is kErrorSharingViolation when another
// install held the lock to the end of the wait, else the system's code for
// the lock it refused.
Result<InstallLock> TakeInstallLock(const FolderSettings& folders, Os& os,
                                  ImportProgress* progress = nullptr,
                                  std::chrono::milliseconds limit = kInstallWaitLimit,
                                  const std::u16string& shared_folder = {});

// True when an install holds the lock of any of `folders`, or the shared
// lock of `shared_folder` where that folder exists, now. It looks
// without waiting: the lock is taken and dropped at once, so an install that
// starts at that moment waits one retry interval.
bool InstallIsRunning(const FolderSettings& folders, Os& os,
                      const std::u16string& shared_folder = {});

// The system lock names of `folders`, one per distinct folder, sorted: what
// two installs compare to tell whether they share a folder. Each is named
// after the folder's real path; a folder that has none (it is missing) is
// named after its setting's text.
std::vector<std::u16string> InstallLockNames(const FolderSettings& folders, Os& os);

}  // namespace velmora
