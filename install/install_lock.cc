/*
 * Turns folder settings into a sorted list of system lock names, plus the path of one shared lock
 * file, and takes them all together or not at all. LocksOf works out that set once, TryAll makes
 * one attempt at it, and TakeInstallLock repeats the attempt until it succeeds, meets a refusal
 * other than a sharing violation, or runs out of time. InstallIsRunning makes a single attempt and
 * drops what it took as it returns. TryAll keeps nothing after a refusal, so a waiting install
 * holds no part of its set while it sleeps.
 */
#include "install/install_lock.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>

#include "base/fnv1a.h"
#include "base/text_helpers.h"
#include "base/unicode.h"
#include "install/install_texts.h"
#include "source/source_names.h"

namespace velmora {
namespace {

// 64-bit FNV-1a over the UTF-16 units: a short fixed-length name for any
// folder, the same in every process and build.
uint64_t NameHash(std::u16string_view text) {
  Fnv1a64 hash;
  for (const char16_t c : text) {
    // Shifts, not the memory layout, give the byte order: u'A' adds 0x41 and then 0x00 on any
    // machine.
    hash.Add(c & 0xFF);
    hash.Add(c >> 8);
  }
  return hash.value();
}

std::u16string LockName(const std::u16string& folder) {
  std::u16string name = u"velmora-install-";
  AppendHex(name, NameHash(folder), 16, HexCase::kLower);
  return name;
}

enum class Attempt { kTaken, kHeldElsewhere, kFailed };

// What one attempt takes: the user's own locks by name, and the file every
// user's installs share (empty for none).
struct LockSet {
  std::vector<std::u16string> names;
  std::u16string shared_file;
};

LockSet LocksOf(const FolderSettings& folders, Os& os, const std::u16string& shared_folder) {
  LockSet set{InstallLockNames(folders, os), {}};
  if (!shared_folder.empty() && os.FolderExists(shared_folder)) {
    set.shared_file = shared_folder;
    if (!IsPathSeparator(set.shared_file.back())) set.shared_file += u'\\';
    set.shared_file += kSharedLockFileName;
  }
  return set;
}

// Takes every lock or none; the first refusal ends the attempt.
Attempt TryAll(const LockSet& set, Os& os, std::vector<std::unique_ptr<HeldLock>>& locks,
               Error& error) {
  locks.clear();
  const size_t count = set.names.size() + (set.shared_file.empty() ? 0 : 1);
  for (size_t i = 0; i < count; ++i) {
    // The file comes after the names: with two names and a shared file, count is 3 and i == 2
    // takes the file.
    auto taken = i < set.names.size() ? os.TryLock(set.names[i]) : os.TryLockFile(set.shared_file);
    if (!taken.ok()) {
      // Let go before reporting, or this install would block others with a part of its set while
      // it waits itself.
      locks.clear();
      if (taken.error.code == kErrorSharingViolation) return Attempt::kHeldElsewhere;
      error = Error{taken.error.code, InstallLockFailedMessage(taken.error)};
      return Attempt::kFailed;
    }
    locks.push_back(std::move(taken.value));
  }
  return Attempt::kTaken;
}

}  // namespace

InstallLock::InstallLock() = default;
InstallLock::InstallLock(std::vector<std::unique_ptr<HeldLock>> locks) : locks_(std::move(locks)) {}
InstallLock::~InstallLock() = default;
InstallLock::InstallLock(InstallLock&&) noexcept = default;
InstallLock& InstallLock::operator=(InstallLock&&) noexcept = default;

std::vector<std::u16string> InstallLockNames(const FolderSettings& folders, Os& os) {
  const bool fold_case = os.PathsIgnoreLetterCase();
  std::vector<std::u16string> names;
  for (const std::u16string* folder : {&folders.OrvaneDir, &folders.DzhDir, &folders.SourceDir}) {
    if (folder->empty()) continue;
    const Result<std::u16string> real = os.RealFolderPath(*folder);
    names.push_back(LockName(ComparableFolder(real.ok() ? real.value : *folder, fold_case)));
  }
  // One order for every process, so that no two can each hold a part.
  std::sort(names.begin(), names.end());
  // Two settings that resolve to one folder give the same name twice, and taking it twice would
  // make the install wait for itself. unique only drops neighbours, so it needs the sort above.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Result<InstallLock> TakeInstallLock(const FolderSettings& folders, Os& os,
                                    ImportProgress* progress, std::chrono::milliseconds limit,
                                    const std::u16string& shared_folder) {
  const LockSet locks_to_take = LocksOf(folders, os, shared_folder);
  Result<InstallLock> result;
  std::vector<std::unique_ptr<HeldLock>> locks;
  const auto give_up = std::chrono::steady_clock::now() + limit;
  bool waiting = false;
  for (;;) {
    // TryAll writes result.error only for kFailed, so attempts that found the lock held leave
    // nothing behind when a later one succeeds.
    const Attempt attempt = TryAll(locks_to_take, os, locks, result.error);
    if (attempt == Attempt::kTaken) result.value = InstallLock(std::move(locks));
    if (attempt != Attempt::kHeldElsewhere) break;
    // Checked after the attempt, so a limit of zero still tries once.
    if (std::chrono::steady_clock::now() >= give_up) {
      result.error = Error{kErrorSharingViolation, AnotherInstallRunningMessage(limit)};
      break;
    }
    if (!waiting && progress) progress->OnWaitingForInstall();
    waiting = true;
    std::this_thread::sleep_for(kInstallRetryInterval);
  }
  if (waiting && progress) progress->OnWaitOver();
  return result;
}

bool InstallIsRunning(const FolderSettings& folders, Os& os, const std::u16string& shared_folder) {
  std::vector<std::unique_ptr<HeldLock>> locks;
  Error ignored;
  // Only a sharing violation counts as a running install; a lock refused for another reason gives
  // false and its error is dropped.
  return TryAll(LocksOf(folders, os, shared_folder), os, locks, ignored) ==
         Attempt::kHeldElsewhere;
}

}  // namespace velmora
