// Load: two and three velmora-install runs started at once on the same
// folders, many rounds, natively. The install lock makes them run one after
// the other, so every round ends with the tree a single clean run leaves:
// no value cut short, doubled, out of order or missing, whatever order the
// runs took, and every run either installed or said clearly that another
// install was still running. Also rounds in which one of the runs is killed
// (SIGKILL) at a random moment: the system drops its lock, the others go
// on, and a re-run gives the clean tree. Checked by bytes, never by time.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/disk_fixtures.h"

namespace velmora::faults {
namespace {

constexpr char kWaitedInVain[] = "另一个安装仍在进行";

std::string OrvaneLine(int stock, int day, int value) {
  char line[64];
  std::snprintf(line, sizeof line, "%d %06d 2017%02d%02d %d.%06d\r\n", stock % 2, 600000 + stock,
                1 + day / 28, 1 + day % 28, value / 1000, value % 1000 * 997 % 1000000);
  return line;
}

std::string DzhLine(int stock, int day, int value) {
  char line[64];
  std::snprintf(line, sizeof line, "sz%06d\t2018-%02d-%02d\t%d.%03d\r\n", stock, 1 + day / 28,
                1 + day % 28, value, value * 7 % 1000);
  return line;
}

// The source folder of every round: two numbered files that share stocks and
// days (the first value wins), a DZH file, and an old text copy to rewrite.
void LayOut(const fs::path& root) {
  std::string first, second, dzh;
  for (int day = 0; day < 12; ++day) {
    for (int stock = 0; stock < 250; ++stock) {
      first += OrvaneLine(stock, day, 996555 + stock + day);
      second += OrvaneLine(stock, 11 - day, 942040 + stock);
      dzh += DzhLine(stock, day, stock + day);
    }
  }
  WriteBytes(root / "src/5first.txt", first);
  WriteBytes(root / "src/5second.txt", second);
  WriteBytes(root / "src/资金流向.txt", dzh);
  WriteBytes(root / "src/DZH_5first.txt", "sh600000\t2016-01-01\t1\r\n");
  // The programs' own install folders, which an install requires.
  fs::create_directories(root / "orvane");
  fs::create_directories(root / "dzh");
  WriteBytes(root / "location.ini", "\n\n\n" + (root / "orvane").string() + "\n\n" +
                                        (root / "dzh").string() + "\n\n" +
                                        (root / "src").string() + "/\n");
}

class ConcurrentInstalls : public ::testing::Test {
 protected:
  ConcurrentInstalls() : work_(fs::path(std::getenv("VELMORA_FAULTS_ROOT") != nullptr
                                            ? std::getenv("VELMORA_FAULTS_ROOT")
                                            : fs::temp_directory_path()) /
                               ("concurrent-" + std::to_string(::getpid()))) {
    fs::remove_all(work_);
    LayOut(work_ / "clean");
    EXPECT_EQ(Install(work_ / "clean", "clean"), 0);
    fs::remove(work_ / "clean/location.ini");
    fs::remove_all(work_ / "clean/安装记录");  // the journal beside the location file
    clean_ = SnapshotTree(work_ / "clean");
  }
  ~ConcurrentInstalls() override { fs::remove_all(work_); }

  int Install(const fs::path& root, const std::string& tag) {
    ChildProcess run({VELMORA_INSTALL_PROGRAM, "all", "--location", (root / "location.ini").string()},
                     root.parent_path() / (tag + ".out"), root.parent_path() / (tag + ".err"));
    return run.Wait();
  }

  // `runs` installs started a few milliseconds apart at most; with `kill`,
  // the last is killed a random moment after it started.
  void Round(int round, int runs, bool kill, std::mt19937& random) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path root = work_ / "tree";
    fs::remove_all(root);
    LayOut(root);
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < runs; ++i) {
      children.push_back(std::make_unique<ChildProcess>(
          std::vector<std::string>{VELMORA_INSTALL_PROGRAM, "all", "--location",
                                   (root / "location.ini").string()},
          work_ / ("run" + std::to_string(i) + ".out"), work_ / ("run" + std::to_string(i) + ".err")));
      ASSERT_TRUE(children.back()->started());
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    if (kill) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
      children.back()->Kill(SIGKILL);
    }
    int installed = 0;
    for (int i = 0; i < runs; ++i) {
      const int status = children[static_cast<size_t>(i)]->Wait();
      const std::string err = ReadBytes(work_ / ("run" + std::to_string(i) + ".err"));
      if (kill && i == runs - 1) continue;  // killed, or done before the signal
      if (status == 0) {
        ++installed;
      } else {
        // Only the lock's own refusal is a fair end for a run.
        EXPECT_NE(err.find(kWaitedInVain), std::string::npos) << "run " << i << ": " << err;
      }
    }
    EXPECT_GE(installed, 1);
    if (!kill) {
      fs::remove(root / "location.ini");
      fs::remove_all(root / "安装记录");
      EXPECT_TRUE(SnapshotTree(root) == clean_) << "the tree differs from a clean run's";
    }
    // A sequential re-run, after a killed run too, gives the clean tree.
    LayOut(root);
    EXPECT_EQ(Install(root, "rerun"), 0) << ReadBytes(work_ / "rerun.err");
    fs::remove(root / "location.ini");
    fs::remove_all(root / "安装记录");
    EXPECT_TRUE(SnapshotTree(root) == clean_) << "the re-run left another tree than a clean run";
  }

  fs::path work_;
  std::map<std::string, std::string> clean_;
};

TEST_F(ConcurrentInstalls, TwoAndThreeAtOnceLeaveTheCleanTree) {
  std::mt19937 random(20261223);
  for (int round = 0; round < 60; ++round) {
    Round(round, round % 2 == 0 ? 2 : 3, false, random);
    if (HasFailure()) return;
  }
}

TEST_F(ConcurrentInstalls, OneOfThemKilledLeavesNoLockBehind) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    Round(round, 2 + round % 2, true, random);
    if (HasFailure()) return;
  }
}

// Two users, root and nobody, install at once beside one location file
// whose folders both may write (umask 000, as a shared group would have
// it). Their own install locks lie in their own lock folders; the lock in
// the journal folder that every user's installs share makes them run one
// after the other, whichever starts first, and every round ends with the
// clean tree. In /tmp, which every user may enter.
TEST_F(ConcurrentInstalls, TwoUsersAtOnceLeaveTheCleanTree) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start an install as another user";
  const fs::path shared = fs::path("/tmp") / ("velmora-two-users-" + std::to_string(::getpid()));
  fs::remove_all(shared);
  fs::create_directories(shared / "home-nobody");
  fs::permissions(shared, fs::perms::all);
  ASSERT_EQ(::chown((shared / "home-nobody").c_str(), 65534, 65534), 0);
  const fs::path root = shared / "tree";
  const auto start = [&](bool as_nobody, const std::string& tag) {
    std::vector<std::string> argv{"/bin/sh", "-c", "umask 000; exec \"$@\"", "sh"};
    if (as_nobody) {
      for (const char* word : {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                               "--clear-groups", "/usr/bin/env"}) {
        argv.push_back(word);
      }
      argv.push_back("HOME=" + (shared / "home-nobody").string());
      argv.push_back("XDG_RUNTIME_DIR=");
    }
    for (const std::string& word :
         {std::string(VELMORA_INSTALL_PROGRAM), std::string("all"), std::string("--location"),
          (root / "location.ini").string()}) {
      argv.push_back(word);
    }
    return std::make_unique<ChildProcess>(argv, shared / (tag + ".out"), shared / (tag + ".err"));
  };
  std::mt19937 random(20270102);
  for (int round = 0; round < 20 && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(root);
    LayOut(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all
                                                         : fs::perms(0666));
    }
    fs::permissions(root, fs::perms::all);
    const bool nobody_first = round % 2 == 1;
    std::vector<std::unique_ptr<ChildProcess>> children;
    children.push_back(start(nobody_first, "first"));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    children.push_back(start(!nobody_first, "second"));
    for (size_t i = 0; i < children.size(); ++i) {
      const std::string tag = i == 0 ? "first" : "second";
      EXPECT_EQ(children[i]->Wait(), 0)
          << tag << (nobody_first == (i == 0) ? " (nobody): " : " (root): ")
          << ReadBytes(shared / (tag + ".err"));
    }
    fs::remove(root / "location.ini");
    fs::remove_all(root / "安装记录");
    EXPECT_TRUE(SnapshotTree(root) == clean_) << "the tree differs from a clean run's";
  }
  fs::remove_all(shared);
}

}  // namespace
}  // namespace velmora::faults
