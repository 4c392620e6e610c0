// The POSIX layer's lock folder against what another user or bad luck can
// leave on a POSIX disk: links planted where a lock file or the folder
// should be, folders open to others or of another user, a HOME that names a
// file, a TMPDIR that names nothing. The environment points the layer at a
// fresh home in the test folder, and is put back after each test.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "check/explanations.h"
#include "install/import_commands.h"
#include "install/install_lock.h"
#include "install/install_run.h"
#include "install/install_texts.h"
#include "tests/support/install_fixture.h"
#include "tests/support/wait_log.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::Utf8;

constexpr int kLinkLoop = kErrorPosixBase + ELOOP;  // a link where none may be

// Sets an environment variable, or removes it for nullptr, until the end of
// the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  void Set(const char* value) const {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The mode bits of `path` itself (a link is not followed), or -1.
int ModeOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

bool IsLink(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

using testing::WaitLog;

class LockFolderTest : public testing::InstallFixture {
 protected:
  LockFolderTest() { outside_.MakeFolder("home"); }

  // A path in the folder that holds HOME and whatever is planted, apart
  // from the install's folders, which must stay as they are.
  std::string Outside(const std::string& relative) const {
    return Utf8(outside_.Root()) + relative;
  }
  // The lock folder the layer is to use with HOME at "home".
  std::string LockFolder() const { return Outside("home/.cache/velmora"); }
  // The first lock an install of the fixture's folders takes.
  std::u16string FirstLockName() { return InstallLockNames(folders_, *os_)[0]; }
  std::string LockFile(const std::u16string& name) const {
    return LockFolder() + "/" + Utf8(name) + ".lock";
  }

  // Takes a lock and drops it: the lock folder is made.
  void MakeLockFolder() {
    const auto taken = os_->TryLock(FirstLockName());
    ASSERT_TRUE(taken.ok()) << Utf8(taken.error.message);
  }

  // The first lock of the install is refused with `code` and a message that
  // says `says`, and so is the install, at once, having changed nothing and
  // without a word of another install.
  void ExpectRefused(int code, const std::string& says) {
    const auto taken = os_->TryLock(FirstLockName());
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error.code, code) << Utf8(taken.error.message);
    EXPECT_NE(taken.error.code, kErrorSharingViolation);
    EXPECT_NE(Utf8(taken.error.message).find(says), std::string::npos) << Utf8(taken.error.message);

    const auto before = folder_.Snapshot();
    WaitLog log;
    InstallRequest request;
    request.command = InstallCommand::kOrvane;
    request.folders = folders_;
    request.conversions = conversions_;
    request.location_path = folder_.Path("股软位置.ini");
    request.progress = &log;
    request.wait_limit = 20s;
    std::vector<CommandResult> outcomes;
    RunJournaledInstall(request, *os_, [&](const CommandResult& r) { outcomes.push_back(r); });
    ASSERT_EQ(outcomes.size(), 1u);
    const CommandResult& result = outcomes[0];
    EXPECT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(result.error.code, code);
    const std::string told = Utf8(result.error.message);
    EXPECT_EQ(told.rfind("无法取得安装锁：", 0), 0u) << told;
    EXPECT_NE(told.find(says), std::string::npos) << told;
    const std::string explained = Utf8(ExplainFailure(result, u'.', Audience::kConsole));
    EXPECT_EQ((told + explained).find("另一个安装"), std::string::npos) << told << explained;
    EXPECT_EQ(log.events, "") << "waited for a lock nobody holds";
    EXPECT_EQ(folder_.Snapshot(), before);
  }

  testing::TestFolder outside_;
  ScopedVariable home_{"HOME", Outside("home").c_str()};
  ScopedVariable runtime_{"XDG_RUNTIME_DIR", nullptr};
  // The shared temporary folder plays no part, even when it is missing.
  ScopedVariable temp_{"TMPDIR", Outside("no-such-temporary-folder").c_str()};
};

// Wherever the lock folder is, it is made for the user alone (0700, with
// its ~/.cache) and each lock file is 0600, whatever the umask lets
// through; a second holder is refused as held. The runtime folder is used
// only when it is an absolute path to a folder of the user's; a missing
// TMPDIR does not matter.
TEST_F(LockFolderTest, LocksLiveInAFolderOnlyTheUserCanEnter) {
  outside_.MakeFolder("runtime");
  ::chmod(Outside("runtime").c_str(), 0700);
  outside_.WriteFile("a-file", "");
  const struct {
    const char* name;
    std::optional<std::string> runtime;  // XDG_RUNTIME_DIR, unset for none
    std::string lock_folder;
  } cases[] = {
      {"no runtime folder", std::nullopt, LockFolder()},
      {"the user's runtime folder", Outside("runtime"), Outside("runtime/velmora")},
      {"the runtime folder with a trailing slash", Outside("runtime/"), Outside("runtime/velmora")},
      {"a relative runtime folder", std::string("runtime"), LockFolder()},
      {"a missing runtime folder", Outside("no-runtime"), LockFolder()},
      {"a runtime folder that is a file", Outside("a-file"), LockFolder()},
  };
  const std::u16string name = u"velmora-lock-folder-test";
  const mode_t umask_before = ::umask(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outside_.Remove("home/.cache");
    outside_.Remove("runtime/velmora");
    runtime_.Set(c.runtime ? c.runtime->c_str() : nullptr);
    auto first = os_->TryLock(name);
    ASSERT_TRUE(first.ok()) << Utf8(first.error.message);
    EXPECT_EQ(ModeOf(c.lock_folder), 0700);
    if (c.lock_folder == LockFolder()) {
      EXPECT_EQ(ModeOf(Outside("home/.cache")), 0700);
    }
    EXPECT_EQ(ModeOf(c.lock_folder + "/velmora-lock-folder-test.lock"), 0600);
    EXPECT_EQ(os_->TryLock(name).error.code, kErrorSharingViolation);
    first.value.reset();
    EXPECT_TRUE(os_->TryLock(name).ok()) << "free again once released";
    EXPECT_FALSE(outside_.Exists("no-such-temporary-folder"));
  }
  ::umask(umask_before);
}

// A link in the lock folder, where a lock file is to be, is never followed:
// its target is neither made nor opened, and the lock is refused with the
// link's own error. Three lock files linked to one file, which made an
// install wait for itself, now refuse it at once.
TEST_F(LockFolderTest, ALinkInTheLockFolderIsNotFollowed) {
  MakeLockFolder();
  outside_.WriteFile("kept", "keep");
  ASSERT_TRUE(os_->TryLock(u"velmora-other").ok());
  const struct {
    const char* name;
    std::string target;
    bool target_exists;
  } cases[] = {
      {"a dangling link", Outside("made-through-the-link"), false},
      {"a link to a file", Outside("kept"), true},
      {"a link to another lock file", LockFile(u"velmora-other"), true},
  };
  const std::string lock_file = LockFile(FirstLockName());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(lock_file.c_str());
    ASSERT_EQ(::symlink(c.target.c_str(), lock_file.c_str()), 0) << std::strerror(errno);
    const int target_mode = ModeOf(c.target);
    ExpectRefused(kLinkLoop, "锁文件 \"" + lock_file + "\" 无法打开（" + std::strerror(ELOOP) + "）");
    EXPECT_EQ(ModeOf(c.target), c.target_exists ? target_mode : -1) << "the target is untouched";
    EXPECT_TRUE(IsLink(lock_file));
  }
  EXPECT_EQ(outside_.ReadFile("kept"), "keep");

  // Each of the three folders' lock files a link to one file.
  for (const std::u16string& name : InstallLockNames(folders_, *os_)) {
    const std::string planted = LockFile(name);
    ::unlink(planted.c_str());
    ASSERT_EQ(::symlink(Outside("kept").c_str(), planted.c_str()), 0) << std::strerror(errno);
  }
  // ExpectRefused also sees that the install did not wait (for itself).
  ExpectRefused(kLinkLoop, std::strerror(ELOOP));
}

// A lock folder that cannot be had, or must not be used, is told with the
// folder and the reason; one that is wrong is left as it is, not mended.
TEST_F(LockFolderTest, AnUnusableLockFolderIsToldWithItsReason) {
  outside_.MakeFolder("elsewhere");
  ::chmod(Outside("elsewhere").c_str(), 0700);
  outside_.WriteFile("a-file", "");
  const struct {
    const char* name;
    std::string home;
    std::function<void()> lay_out;
    int code;
    std::string says;
  } cases[] = {
      {"HOME names a file", Outside("a-file"), [] {}, kErrorPathNotFound,
       "安装锁文件夹 \"" + Outside("a-file") + "/.cache/velmora\" 无法建立或打开（Not a directory）"},
      {"HOME names nothing", Outside("no-home"), [] {}, kErrorFileNotFound,
       "安装锁文件夹 \"" + Outside("no-home") +
           "/.cache/velmora\" 无法建立或打开（No such file or directory）"},
      {"the lock folder is a link to a folder of the user's", Outside("home"),
       [this] {
         outside_.MakeFolder("home/.cache");
         ASSERT_EQ(::symlink(Outside("elsewhere").c_str(), LockFolder().c_str()), 0);
       },
       kLinkLoop, "安装锁文件夹 \"" + LockFolder() + "\" 是一个链接，不是文件夹（安装锁不跟随链接）"},
      {"the lock folder is a file", Outside("home"),
       [this] { outside_.WriteFile("home/.cache/velmora", ""); }, kErrorPathNotFound,
       "安装锁文件夹 \"" + LockFolder() + "\" 不是文件夹"},
      {"the lock folder is open to others", Outside("home"),
       [this] {
         outside_.MakeFolder("home/.cache/velmora");
         ::chmod(LockFolder().c_str(), 0755);
       },
       kErrorAccessDenied,
       "安装锁文件夹 \"" + LockFolder() +
           "\" 其他用户也有权限（权限为 0755），应当只有当前用户自己可以访问（chmod 700 \"" +
           LockFolder() + "\"）"},
      {"the lock folder can be written by its group", Outside("home"),
       [this] {
         outside_.MakeFolder("home/.cache/velmora");
         ::chmod(LockFolder().c_str(), 0770);
       },
       kErrorAccessDenied, "（权限为 0770）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outside_.Remove("home/.cache");
    home_.Set(c.home.c_str());
    c.lay_out();
    const int folder_mode = ModeOf(LockFolder());
    ExpectRefused(c.code, c.says);
    EXPECT_EQ(ModeOf(LockFolder()), folder_mode) << "not mended";
  }
  EXPECT_FALSE(outside_.Exists("elsewhere/" + Utf8(FirstLockName()) + ".lock"));
}

// What the modes keep a user other than root from: a lock file of mode 000
// and a ~/.cache that cannot be written.
TEST_F(LockFolderTest, WhatTheUserMayNotOpenIsToldWithItsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens and writes whatever the modes say";
  MakeLockFolder();
  const std::string lock_file = LockFile(FirstLockName());
  ::chmod(lock_file.c_str(), 0);
  ExpectRefused(kErrorAccessDenied, "锁文件 \"" + lock_file + "\" 无法打开（Permission denied）");
  ::chmod(lock_file.c_str(), 0600);

  outside_.Remove("home/.cache");
  outside_.MakeFolder("home/.cache");
  ::chmod(Outside("home/.cache").c_str(), 0500);
  ExpectRefused(kErrorAccessDenied,
                "安装锁文件夹 \"" + LockFolder() + "\" 无法建立或打开（Permission denied）");
  ::chmod(Outside("home/.cache").c_str(), 0700);
}

// Folders of another user: a lock folder is refused, never taken over; a
// runtime folder is passed over for ~/.cache.
TEST_F(LockFolderTest, FoldersOfAnotherUserAreNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  constexpr uid_t kOtherUser = 65534;
  outside_.MakeFolder("home/.cache/velmora");
  ::chmod(LockFolder().c_str(), 0700);
  ASSERT_EQ(::chown(LockFolder().c_str(), kOtherUser, kOtherUser), 0) << std::strerror(errno);
  ExpectRefused(kErrorAccessDenied, "安装锁文件夹 \"" + LockFolder() +
                                        "\" 属于另一个用户（用户号 65534），不是当前用户自己的文件夹");
  EXPECT_EQ(ModeOf(LockFolder()), 0700);

  outside_.Remove("home/.cache");
  outside_.MakeFolder("runtime");
  ::chmod(Outside("runtime").c_str(), 0700);
  ASSERT_EQ(::chown(Outside("runtime").c_str(), kOtherUser, kOtherUser), 0) << std::strerror(errno);
  runtime_.Set(Outside("runtime").c_str());
  EXPECT_TRUE(os_->TryLock(FirstLockName()).ok());
  EXPECT_EQ(ModeOf(LockFile(FirstLockName())), 0600);
  EXPECT_FALSE(outside_.Exists("runtime/velmora"));
}

// The lock that every user's installs share lies beside the journal, in a
// folder others may write: it is made so that any user may open it for
// reading (0644 whatever the umask), and nothing planted at its name is
// followed or waited on.
TEST_F(LockFolderTest, TheSharedLockFileIsOpenToEveryUserAndFollowsNoLink) {
  folder_.MakeFolder("安装记录");
  const std::string path = Utf8(folder_.Path("安装记录/")) + Utf8(kSharedLockFileName);
  const mode_t umask_before = ::umask(077);
  {
    auto taken = os_->TryLockFile(Utf8ToUtf16(path));
    ASSERT_TRUE(taken.ok()) << Utf8(taken.error.message);
    EXPECT_EQ(ModeOf(path), 0644);
    EXPECT_EQ(os_->TryLockFile(Utf8ToUtf16(path)).error.code, kErrorSharingViolation);
  }
  ::umask(umask_before);
  outside_.WriteFile("kept", "keep");
  const struct {
    const char* name;
    std::function<void()> plant;
    int code;
    std::string says;
  } cases[] = {
      {"a link to a file", [&] { ASSERT_EQ(::symlink(Outside("kept").c_str(), path.c_str()), 0); },
       kLinkLoop, std::strerror(ELOOP)},
      {"a dangling link",
       [&] { ASSERT_EQ(::symlink(Outside("made-through-the-link").c_str(), path.c_str()), 0); },
       kLinkLoop, std::strerror(ELOOP)},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, kErrorNotRegularFile,
       "不是普通文件，而是命名管道"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(path.c_str());
    c.plant();
    const auto taken = os_->TryLockFile(Utf8ToUtf16(path));
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error.code, c.code) << Utf8(taken.error.message);
    EXPECT_NE(Utf8(taken.error.message).find("锁文件 \"" + path + "\" 无法打开（" + c.says),
              std::string::npos)
        << Utf8(taken.error.message);
  }
  EXPECT_EQ(outside_.ReadFile("kept"), "keep");
  EXPECT_FALSE(outside_.Exists("made-through-the-link"));
}

// A process of another user (nobody, 65534) with a home of its own: `body`
// runs in it and tells the test what it saw through Told(); the test lets
// it go on with Tell().
class OtherUser {
 public:
  OtherUser(const std::string& home, const std::function<std::string(OtherUser&)>& body) {
    if (::pipe(to_test_) != 0 || ::pipe(to_child_) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) {
      ::close(to_test_[1]);
      ::close(to_child_[0]);
      return;
    }
    ::close(to_test_[0]);
    ::close(to_child_[1]);
    ::setenv("HOME", home.c_str(), 1);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      Say("setuid failed");
      ::_exit(1);
    }
    Say(body(*this));
    ::_exit(0);
  }
  ~OtherUser() {
    if (pid_ <= 0) return;
    ::close(to_child_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  // In the child: one message to the test, and the wait for its go-ahead.
  void Say(const std::string& text) {
    const std::string line = text + "\n";
    (void)!::write(to_test_[1], line.data(), line.size());
  }
  void WaitForTest() {
    char go;
    (void)!::read(to_child_[0], &go, 1);
  }
  // In the test: the child's next message, and its go-ahead.
  std::string Told() {
    std::string line;
    char c;
    while (::read(to_test_[0], &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void Tell() { (void)!::write(to_child_[1], "g", 1); }

 private:
  int to_test_[2] = {-1, -1};
  int to_child_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// Two users install beside one location file. Their own locks lie in their
// own lock folders and do not meet, so the second one's install waits for
// the first one's, whichever user starts first, and after its limit says
// that another install still runs; never a wrong reason (a journal entry
// or a text copy it cannot write). The lock file root made under umask 077
// is one the other user can take.
TEST_F(LockFolderTest, InstallsOfTwoUsersBesideOneLocationFileWaitForEachOther) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run a lock holder as another user";
  outside_.MakeFolder("home-nobody");
  ASSERT_EQ(::chown(Outside("home-nobody").c_str(), 65534, 65534), 0) << std::strerror(errno);
  ::chmod(Outside("home-nobody").c_str(), 0700);
  Source("5abc.txt", {"1 600000 20170807 1.25"});
  const std::u16string journal_folder = folder_.Path("安装记录") + u"\\";
  const auto other_install_takes_the_lock = [&](std::chrono::milliseconds limit) {
    WaitLog log;
    const Result<InstallLock> taken =
        TakeInstallLock(folders_, *os_, &log, limit, journal_folder);
    return std::to_string(taken.error.code) + "|" + Utf8(taken.error.message) + "|" + log.events;
  };

  {  // root first, under umask 077
    const mode_t umask_before = ::umask(077);
    ASSERT_EQ(os_->CreateFolders(journal_folder).code, 0);
    Result<InstallLock> held = TakeInstallLock(folders_, *os_, nullptr, 0ms, journal_folder);
    ::umask(umask_before);
    ASSERT_TRUE(held.ok()) << Utf8(held.error.message);
    ::chmod(Utf8(folder_.Path("安装记录")).c_str(), 0755);
    OtherUser nobody(Outside("home-nobody"),
                     [&](OtherUser&) { return other_install_takes_the_lock(300ms); });
    EXPECT_EQ(nobody.Told(), "32|" + Utf8(AnotherInstallRunningMessage(300ms)) + "|waiting;over;");
  }
  OtherUser free_again(Outside("home-nobody"),
                       [&](OtherUser&) { return other_install_takes_the_lock(0ms); });
  EXPECT_EQ(free_again.Told(), "0||") << "root's install has ended";

  // nobody first: root's install waits in vain, then runs once it ends.
  OtherUser nobody(Outside("home-nobody"), [&](OtherUser& self) {
    Result<InstallLock> held = TakeInstallLock(folders_, *os_, nullptr, 0ms, journal_folder);
    self.Say(held.ok() ? "held" : Utf8(held.error.message));
    self.WaitForTest();
    return std::string("released");
  });
  ASSERT_EQ(nobody.Told(), "held");
  InstallRequest request;
  request.command = InstallCommand::kOrvane;
  request.folders = folders_;
  request.conversions = conversions_;
  request.location_path = folder_.Path("股软位置.ini");
  const auto install = [&](std::chrono::milliseconds limit, WaitLog& log) {
    request.progress = &log;
    request.wait_limit = limit;
    std::vector<CommandResult> outcomes;
    RunJournaledInstall(request, *os_, [&](const CommandResult& r) { outcomes.push_back(r); });
    return outcomes.at(0);
  };
  const auto before = folder_.Snapshot();
  WaitLog in_vain;
  const CommandResult refused = install(300ms, in_vain);
  EXPECT_EQ(Utf8(refused.error.message), Utf8(AnotherInstallRunningMessage(300ms)));
  EXPECT_EQ(in_vain.events, "waiting;over;");
  EXPECT_EQ(folder_.Snapshot(), before);

  std::thread first_ends([&] {
    std::this_thread::sleep_for(300ms);
    nobody.Tell();
  });
  WaitLog waited;
  const CommandResult installed = install(20s, waited);
  first_ends.join();
  EXPECT_EQ(installed.outcome, CommandOutcome::kInstalled) << Utf8(installed.error.message);
  EXPECT_EQ(waited.events, "waiting;over;");
  EXPECT_EQ(nobody.Told(), "released");
  EXPECT_TRUE(folder_.Exists(std::string(testing::kUser5) + "1_600000.dat"));
}

}  // namespace
}  // namespace velmora
