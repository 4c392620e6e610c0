// The install lock: which installs share it (every spelling of a folder
// takes its one lock), a second install waiting for the first and then
// running, giving up after its limit having changed nothing, a lock refused
// for another reason told at once as that reason, and the check's look at
// it. Real OS layer, so the lock is the system's (a flock natively, a file
// without sharing under Wine); the lock folder's own refusals on POSIX are
// in lock_folder_test_posix.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "check/explanations.h"
#include "install/import_commands.h"
#include "install/install_lock.h"
#include "install/install_run.h"
#include "install/install_texts.h"
#include "tests/support/faulty_os.h"
#include "tests/support/install_fixture.h"
#include "tests/support/wait_log.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::Utf8;

using testing::WaitLog;

// The real system, but every lock is refused with `refusal`: a lock folder
// that cannot be used, as the OS layer words it.
class RefusingLockOs : public testing::FaultyOs {
 public:
  RefusingLockOs(Os& real, Error refusal) : FaultyOs(real), refusal_(std::move(refusal)) {}
  Result<std::unique_ptr<HeldLock>> TryLock(const std::u16string&) override {
    return {nullptr, refusal_};
  }

 private:
  Error refusal_;
};

class InstallLockTest : public testing::InstallFixture {
 protected:
  InstallLockTest() {
    Source("5abc.txt", {"1 600000 20170807 1.25"});
    Source("sig.txt", {"sh600000\t2017-08-07\t2.5"});
  }

  // Holds the lock of `folders_` as another install would.
  InstallLock HoldAsAnotherInstall() {
    Result<InstallLock> held = TakeInstallLock(folders_, *os_, nullptr, 0ms);
    EXPECT_TRUE(held.ok()) << Utf8(held.error.message);
    return std::move(held.value);
  }

  // The three commands through the one entry that locks (install_run),
  // each reduced to its first outcome.
  struct Command {
    const char* name;
    std::function<CommandResult(InstallLockTest&, ImportProgress*, std::chrono::milliseconds)> run;
  };
  static std::vector<Command> Commands() {
    const auto run = [](InstallCommand command) {
      return [command](InstallLockTest& t, ImportProgress* p, std::chrono::milliseconds limit) {
        InstallRequest request;
        request.command = command;
        request.folders = t.folders_;
        request.conversions = t.conversions_;
        request.location_path = t.folder_.Path("股软位置.ini");
        request.progress = p;
        request.wait_limit = limit;
        std::vector<CommandResult> outcomes;
        RunJournaledInstall(request, *t.os_,
                            [&](const CommandResult& result) { outcomes.push_back(result); });
        const size_t expected = command == InstallCommand::kAll &&
                                        outcomes[0].outcome != CommandOutcome::kFailed
                                    ? 2u
                                    : 1u;
        EXPECT_EQ(outcomes.size(), expected);
        return outcomes[0];
      };
    };
    return {{"orvane", run(InstallCommand::kOrvane)},
            {"dzh", run(InstallCommand::kDzh)},
            {"one-click", run(InstallCommand::kAll)}};
  }
};

TEST_F(InstallLockTest, InstallsShareTheLockExactlyWhenTheyShareAFolder) {
  const std::vector<std::u16string> mine = InstallLockNames(folders_, *os_);
  EXPECT_EQ(mine.size(), 3u);

  FolderSettings respelt = folders_;
  respelt.OrvaneDir += u"\\";
  respelt.SourceDir.pop_back();  // without its trailing separator
  EXPECT_EQ(InstallLockNames(respelt, *os_), mine);

  FolderSettings other;
  other.OrvaneDir = folder_.Path("other-orvane");
  other.DzhDir = folder_.Path("other-dzh");
  other.SourceDir = folder_.Path("other-src");
  const std::vector<std::u16string> theirs = InstallLockNames(other, *os_);
  for (const auto& name : theirs) {
    EXPECT_EQ(std::count(mine.begin(), mine.end(), name), 0) << Utf8(name);
  }

  {
    InstallLock held = HoldAsAnotherInstall();
    EXPECT_TRUE(InstallIsRunning(folders_, *os_));
    EXPECT_FALSE(InstallIsRunning(other, *os_));
    other.DzhDir = folders_.DzhDir;  // one folder in common is enough
    EXPECT_TRUE(InstallIsRunning(other, *os_));
  }
  EXPECT_FALSE(InstallIsRunning(folders_, *os_)) << "released with its holder";
}

// However a setting spells a folder, it takes the folder's one lock: "."
// and ".." parts, separators doubled or at the end, and letter case where
// the system ignores it (a letter beyond ASCII too). Shown by the lock
// names and by a held lock that every spelling meets.
TEST_F(InstallLockTest, EverySpellingOfAFolderTakesItsOneLock) {
  folder_.MakeFolder("Ärger/信号");
  const std::u16string folder = folder_.Path("Ärger");
  FolderSettings plain;
  plain.SourceDir = folder;
  const std::vector<std::u16string> names = InstallLockNames(plain, *os_);
  ASSERT_EQ(names.size(), 1u);

  std::vector<std::pair<const char*, std::u16string>> spellings = {
      {"trailing separator", folder + u"\\"},
      {"a \".\" part", folder + u"\\."},
      {"a \"..\" part", folder + u"\\信号\\.."},
      {"separators doubled and mixed", folder + u"\\\\信号/..//"},
  };
  if (os_->PathsIgnoreLetterCase()) {
    spellings.push_back({"other letter case", folder_.Path("äRGER")});
    spellings.push_back({"other letter case and \".\"", folder_.Path("ärger") + u"\\."});
  }
  Result<InstallLock> held = TakeInstallLock(plain, *os_, nullptr, 0ms);
  ASSERT_TRUE(held.ok()) << Utf8(held.error.message);
  for (const auto& [what, spelling] : spellings) {
    SCOPED_TRACE(what);
    FolderSettings respelt;
    respelt.DzhDir = spelling;
    EXPECT_EQ(InstallLockNames(respelt, *os_), names);
    EXPECT_TRUE(InstallIsRunning(respelt, *os_));
  }
}

// A link to a folder takes the folder's lock (where the system makes links).
TEST_F(InstallLockTest, ALinkToAFolderTakesTheFoldersLock) {
  std::string why;
  if (!folder_.MakeFolderLink("link-to-orvane", "orvane", why)) {
    GTEST_SKIP() << "this system makes no folder links here: " << why;
  }
  FolderSettings linked;
  linked.OrvaneDir = folder_.Path("link-to-orvane");
  FolderSettings plain;
  plain.OrvaneDir = folders_.OrvaneDir;
  EXPECT_EQ(InstallLockNames(linked, *os_), InstallLockNames(plain, *os_));
  InstallLock held = HoldAsAnotherInstall();
  EXPECT_TRUE(InstallIsRunning(linked, *os_));
}

// Three settings that name one folder take its lock once, and the install
// does not wait for itself.
TEST_F(InstallLockTest, SettingsThatNameOneFolderTakeOneLockWithoutWaitingForThemselves) {
  FolderSettings same;
  same.OrvaneDir = folders_.OrvaneDir;
  same.DzhDir = folders_.OrvaneDir + u"\\.";
  same.SourceDir = folders_.OrvaneDir + u"\\t0002\\..\\";
  EXPECT_EQ(InstallLockNames(same, *os_).size(), 1u);
  WaitLog log;
  Result<InstallLock> taken = TakeInstallLock(same, *os_, &log, 20s);
  EXPECT_TRUE(taken.ok()) << Utf8(taken.error.message);
  EXPECT_EQ(log.events, "") << "it waited for itself";
  EXPECT_TRUE(InstallIsRunning(folders_, *os_)) << "the Orvane folder's lock is held";
}

// A folder that is not there has no real path: its lock is named after the
// setting's text, as the system compares it, and is still taken.
TEST_F(InstallLockTest, AMissingFolderIsNamedAfterItsSetting) {
  FolderSettings missing;
  missing.SourceDir = folder_.Path("没有");
  FolderSettings respelt;
  respelt.SourceDir = folder_.Path("没有") + u"\\";
  const std::vector<std::u16string> names = InstallLockNames(missing, *os_);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(InstallLockNames(respelt, *os_), names);
  const std::vector<std::u16string> mine = InstallLockNames(folders_, *os_);
  EXPECT_EQ(std::count(mine.begin(), mine.end(), names[0]), 0);
  EXPECT_TRUE(TakeInstallLock(missing, *os_, nullptr, 0ms).ok());
}

// A lock the system refuses for a reason other than another install holding
// it ends the command at once with that reason and its code, having changed
// nothing; neither the message nor the explanation speaks of another
// install, and the check does not say that one runs.
TEST_F(InstallLockTest, ALockRefusedForAnotherReasonIsToldAtOnceWithItsCode) {
  const Error refusals[] = {
      {kErrorAccessDenied,
       u"安装锁文件夹 \"/home/u/.cache/velmora\" 属于另一个用户（用户号 1001），不是当前用户自己的文件夹"},
      {kErrorPosixBase + 40,
       u"锁文件 \"/home/u/.cache/velmora/velmora-install-0123456789abcdef.lock\" 无法打开"
       u"（Too many levels of symbolic links）"},
      {kErrorDiskFull, u"锁文件 \"C:\\Users\\u\\AppData\\Local\\Velmora\\x.lock\" 无法打开（磁盘空间不足）"},
  };
  std::unique_ptr<Os> real = std::move(os_);
  const auto before = folder_.Snapshot();
  for (const Error& refusal : refusals) {
    SCOPED_TRACE(Utf8(refusal.message));
    os_ = std::make_unique<RefusingLockOs>(*real, refusal);
    EXPECT_FALSE(InstallIsRunning(folders_, *os_));
    for (const Command& command : Commands()) {
      SCOPED_TRACE(command.name);
      WaitLog log;
      const CommandResult result = command.run(*this, &log, 20s);
      EXPECT_EQ(result.outcome, CommandOutcome::kFailed);
      EXPECT_EQ(result.failed_part, FailedPart::kNotStarted);
      EXPECT_EQ(result.error.code, refusal.code);
      EXPECT_EQ(Utf8(result.error.message), Utf8(InstallLockFailedMessage(refusal)));
      EXPECT_EQ(log.events, "") << "no wait for a lock nobody holds";
      for (const Audience audience : {Audience::kWindow, Audience::kConsole}) {
        const std::string told = Utf8(result.error.message + ExplainFailure(result, u'.', audience));
        EXPECT_EQ(told.find("另一个安装"), std::string::npos) << told;
        EXPECT_NE(told.find("安装锁文件夹"), std::string::npos) << told;
      }
      EXPECT_EQ(folder_.Snapshot(), before);
    }
  }
  os_ = std::move(real);
  EXPECT_EQ(Utf8(InstallLockFailedMessage(refusals[0])),
            "无法取得安装锁：安装锁文件夹 \"/home/u/.cache/velmora\" 属于另一个用户（用户号 1001），"
            "不是当前用户自己的文件夹。本次安装没有开始，没有改动任何文件。请排除这个原因后重新安装");
}

TEST_F(InstallLockTest, ASecondInstallWaitsForTheFirstThenRuns) {
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.name);
    InstallLock held = HoldAsAnotherInstall();
    std::thread first_ends([&] {
      std::this_thread::sleep_for(300ms);
      held = InstallLock();
    });
    WaitLog log;
    const CommandResult result = command.run(*this, &log, 20s);
    first_ends.join();
    EXPECT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf8(result.error.message);
    EXPECT_EQ(log.events, "waiting;over;");
    EXPECT_FALSE(InstallIsRunning(folders_, *os_)) << "the lock ends with the command";
  }
  EXPECT_TRUE(folder_.Exists(std::string(testing::kUser5) + "1_600000.dat"));
  EXPECT_TRUE(folder_.Exists(std::string(testing::kSelfData) + "sig/sh600000.dat"));
}

TEST_F(InstallLockTest, AnInstallThatWaitedInVainChangesNothing) {
  InstallLock held = HoldAsAnotherInstall();
  const auto before = folder_.Snapshot();
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.name);
    WaitLog log;
    const CommandResult result = command.run(*this, &log, 300ms);
    EXPECT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(Utf8(result.error.message), Utf8(AnotherInstallRunningMessage(300ms)));
    EXPECT_EQ(result.failed_part, FailedPart::kNotStarted);
    EXPECT_EQ(log.events, "waiting;over;");
    EXPECT_EQ(folder_.Snapshot(), before);
  }
  EXPECT_EQ(Utf8(AnotherInstallRunningMessage(kInstallWaitLimit)),
            "另一个安装仍在进行（已等待 3 分钟），本次安装没有开始，没有改动任何文件。"
            "请等另一个安装结束后重新安装");
}

TEST_F(InstallLockTest, AFreeLockIsTakenWithoutWaiting) {
  WaitLog log;
  Result<InstallLock> taken = TakeInstallLock(folders_, *os_, &log, 0ms);
  EXPECT_TRUE(taken.ok()) << Utf8(taken.error.message);
  EXPECT_EQ(log.events, "");
  EXPECT_TRUE(InstallIsRunning(folders_, *os_));
}

// Undo changes record files as an install does and takes the same lock
// through the one entry that locks: it waits for a running install, and
// after its wait limit it gives up, having changed nothing.
TEST_F(InstallLockTest, UndoWaitsForARunningInstall) {
  ASSERT_EQ(Commands()[0].run(*this, nullptr, 0ms).outcome, CommandOutcome::kInstalled);
  const std::string record = std::string(testing::kUser5) + "1_600000.dat";
  ASSERT_TRUE(folder_.Exists(record));
  UndoRequest request;
  request.location_path = folder_.Path("股软位置.ini");
  request.folders = folders_;
  {
    InstallLock held = HoldAsAnotherInstall();
    const auto before = folder_.Snapshot();
    WaitLog log;
    request.progress = &log;
    request.wait_limit = 300ms;
    const UndoResult refused = RunLockedUndo(request, *os_);
    EXPECT_EQ(refused.status, UndoStatus::kFailed);
    EXPECT_EQ(Utf8(refused.message), Utf8(AnotherInstallRunningMessage(300ms)));
    EXPECT_EQ(log.events, "waiting;over;");
    EXPECT_EQ(folder_.Snapshot(), before);
  }
  InstallLock held = HoldAsAnotherInstall();
  std::thread first_ends([&] {
    std::this_thread::sleep_for(300ms);
    held = InstallLock();
  });
  WaitLog log;
  request.progress = &log;
  request.wait_limit = 20s;
  const UndoResult undone = RunLockedUndo(request, *os_);
  first_ends.join();
  EXPECT_EQ(undone.status, UndoStatus::kUndone) << Utf8(undone.message);
  EXPECT_EQ(log.events, "waiting;over;");
  EXPECT_FALSE(folder_.Exists(record)) << "the install was not taken back";
}

// Another user's install beside the same location file holds none of this
// user's own locks, only the one in the journal folder that every user's
// installs share; holding that one alone plays it. Every command waits for
// it and then runs, or after its limit says that another install still
// runs, having changed nothing; the check sees it, and a dry run does not
// make the journal folder to look for it.
TEST_F(InstallLockTest, AnInstallOfAnotherUserBesideTheSameLocationFileIsWaitedFor) {
  const std::u16string journal_folder = folder_.Path("安装记录") + u"\\";
  ASSERT_EQ(os_->CreateFolders(journal_folder).code, 0);
  const std::u16string shared_file = journal_folder + kSharedLockFileName;
  const auto hold = [&] {
    auto held = os_->TryLockFile(shared_file);
    EXPECT_TRUE(held.ok()) << Utf8(held.error.message);
    return std::move(held.value);
  };
  // The tree, the held lock file by its name only: Windows lets nobody else
  // read it.
  const auto tree = [&] {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    const fs::path root(folder_.Root());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string relative = Utf8(fs::relative(entry.path(), root).generic_u16string());
      const bool readable = !entry.is_directory() && entry.path().filename() != kSharedLockFileName;
      files[relative] = readable ? folder_.ReadFile(relative) : "";
    }
    return files;
  };
  {
    std::unique_ptr<HeldLock> held = hold();
    EXPECT_FALSE(InstallIsRunning(folders_, *os_)) << "none of this user's own locks is held";
    EXPECT_TRUE(InstallIsRunning(folders_, *os_, journal_folder));
    const auto before = tree();
    for (const Command& command : Commands()) {
      SCOPED_TRACE(command.name);
      WaitLog log;
      const CommandResult result = command.run(*this, &log, 300ms);
      EXPECT_EQ(result.outcome, CommandOutcome::kFailed);
      EXPECT_EQ(Utf8(result.error.message), Utf8(AnotherInstallRunningMessage(300ms)));
      EXPECT_EQ(result.error.code, kErrorSharingViolation);
      EXPECT_EQ(log.events, "waiting;over;");
      EXPECT_EQ(tree(), before);
    }
  }
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.name);
    std::unique_ptr<HeldLock> held = hold();
    std::thread first_ends([&] {
      std::this_thread::sleep_for(300ms);
      held.reset();
    });
    WaitLog log;
    const CommandResult result = command.run(*this, &log, 20s);
    first_ends.join();
    EXPECT_NE(result.outcome, CommandOutcome::kFailed) << Utf8(result.error.message);
    EXPECT_EQ(log.events, "waiting;over;");
    EXPECT_FALSE(InstallIsRunning(folders_, *os_, journal_folder));
  }
  EXPECT_TRUE(folder_.Exists(std::string(testing::kUser5) + "1_600000.dat"));

  const std::u16string no_journal = folder_.Path("别处") + u"\\安装记录\\";
  EXPECT_TRUE(TakeInstallLock(folders_, *os_, nullptr, 0ms, no_journal).ok());
  EXPECT_FALSE(folder_.Exists("别处")) << "looked for, not made";
}

}  // namespace
}  // namespace velmora
