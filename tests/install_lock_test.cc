// The install lock: which installs share it, a second install waiting for
// the first and then running, giving up after its limit having changed
// nothing, and the check's look at it. Real OS layer, so the lock is the
// system's (a flock natively, a file without sharing under Wine).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "install/import_commands.h"
#include "install/install_lock.h"
#include "install/install_texts.h"
#include "tests/support/install_fixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::Utf8;

// Records the wait as the window and the console see it.
class WaitLog : public ImportProgress {
 public:
  void OnProgress(size_t, size_t, uint64_t) override {}
  void OnWaitingForInstall() override { events += "waiting;"; }
  void OnWaitOver() override { events += "over;"; }
  std::string events;
};

class InstallLockTest : public testing::InstallFixture {
 protected:
  InstallLockTest() {
    Source("5abc.txt", {"1 600000 20170807 1.25"});
    Source("sig.txt", {"sh600000\t2017-08-07\t2.5"});
  }

  // Holds the lock of `folders_` as another install would.
  InstallLock HoldAsAnotherInstall() {
    InstallLockResult held = TakeInstallLock(folders_, *os_, nullptr, 0ms);
    EXPECT_TRUE(held.ok()) << Utf8(held.message);
    return std::move(held.lock);
  }

  // The three commands, each reduced to its first outcome.
  struct Command {
    const char* name;
    std::function<CommandResult(InstallLockTest&, ImportProgress*, std::chrono::milliseconds)> run;
  };
  static std::vector<Command> Commands() {
    return {
        {"orvane",
         [](InstallLockTest& t, ImportProgress* p, std::chrono::milliseconds limit) {
           return RunOrvaneImport(t.folders_, t.conversions_, *t.os_, p, limit);
         }},
        {"dzh",
         [](InstallLockTest& t, ImportProgress* p, std::chrono::milliseconds limit) {
           return RunDzhImport(t.folders_, t.conversions_, *t.os_, p, limit);
         }},
        {"one-click",
         [](InstallLockTest& t, ImportProgress* p, std::chrono::milliseconds limit) {
           std::vector<CommandResult> outcomes;
           RunOneClickInstall(
               t.folders_, t.conversions_, *t.os_,
               [&](const CommandResult& result) { outcomes.push_back(result); }, p, limit);
           EXPECT_EQ(outcomes.size(), outcomes[0].outcome == CommandOutcome::kFailed ? 1u : 2u);
           return outcomes[0];
         }},
    };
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
    EXPECT_EQ(result.outcome, CommandOutcome::kInstalled) << Utf8(result.message);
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
    EXPECT_EQ(Utf8(result.message), Utf8(AnotherInstallRunningMessage(300ms)));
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
  InstallLockResult taken = TakeInstallLock(folders_, *os_, &log, 0ms);
  EXPECT_TRUE(taken.ok()) << Utf8(taken.message);
  EXPECT_EQ(log.events, "");
  EXPECT_TRUE(InstallIsRunning(folders_, *os_));
}

}  // namespace
}  // namespace velmora
