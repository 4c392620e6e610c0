// velmora-install natively against what only a POSIX disk can hold: FIFOs,
// links to devices, device nodes and folders where a source file, a record
// file or a text copy should be, and source file names that hold a "\" or
// bytes that are not UTF-8. Every run has a deadline, so a hang fails its
// case instead of stopping the whole test run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "tests/cli/run_program.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace velmora {
namespace {

using testing::Lines;
using testing::TestFolder;

constexpr char kUser5[] = "orvane/t0002/signals/signals_user_5/";
constexpr char kSelfData[] = "dzh/userdata/selfdata/";

struct TimedRun {
  int exit_code = -1;
  bool timed_out = false;
  std::string out;
  std::string err;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Runs velmora-install with `args`; killed after `deadline`.
TimedRun RunInstaller(const std::vector<std::string>& args, const std::string& scratch,
                 std::chrono::seconds deadline = std::chrono::seconds(20)) {
  std::vector<std::string> words{testing::Utf8(testing::InstallerProgram())};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string out_path = scratch + "/stdout", err_path = scratch + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TimedRun run;
  if (spawned != 0) return run;
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadWhole(out_path);
  run.err = ReadWhole(err_path);
  return run;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The message of a "FILE:LINE: message" or "FILE: message" line.
std::string MessageOf(const std::string& line) {
  const size_t cut = line.find(": ");
  return cut == std::string::npos ? line : line.substr(cut + 2);
}

enum class Kind { kFifo, kLinkToZero, kFolder, kDevice };

struct KindCase {
  Kind kind;
  const char* name;
  const char* refusal;  // what the message says the entry is
};

// The folders of one install, the location file beside them.
class SpecialFilesTest : public ::testing::Test {
 protected:
  SpecialFilesTest() {
    folder_.MakeFolder("src");
    folder_.MakeFolder("scratch");
    MakeInstallFolders();
    const std::string root = Native("");
    folder_.WriteFile("location.ini", Lines({"", "", "", root + "orvane", "", root + "dzh", "",
                                             root + "src/"}));
  }
  // The programs' own install folders, which an install requires.
  void MakeInstallFolders() const {
    folder_.MakeFolder("orvane/t0002");
    folder_.MakeFolder("dzh/userdata");
  }
  std::string Native(const std::string& relative) const {
    return testing::Utf8(folder_.Root()) + relative;
  }
  TimedRun Installer(const char* command) {
    return RunInstaller({command, "--location", Native("location.ini")}, Native("scratch"));
  }

  void ExpectRefusedInEveryRole(const KindCase& kind);

  TestFolder folder_;
};


// Makes `path` an entry of `kind`; false when the system does not let it.
bool MakeEntry(Kind kind, const std::string& path) {
  switch (kind) {
    case Kind::kFifo: return mkfifo(path.c_str(), 0666) == 0;
    case Kind::kLinkToZero: return symlink("/dev/zero", path.c_str()) == 0;
    case Kind::kFolder: return mkdir(path.c_str(), 0777) == 0;
    case Kind::kDevice: return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  }
  return false;
}

bool StillOfKind(Kind kind, const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  switch (kind) {
    case Kind::kFifo: return S_ISFIFO(info.st_mode);
    case Kind::kLinkToZero: return S_ISLNK(info.st_mode);
    case Kind::kFolder: return S_ISDIR(info.st_mode);
    case Kind::kDevice: return S_ISCHR(info.st_mode);
  }
  return false;
}

// Each kind of special entry in each of the three roles: `all` fails at it
// with the path and what it is, never hangs and never reads without end,
// and `check` reports it with the very message of the install.
void SpecialFilesTest::ExpectRefusedInEveryRole(const KindCase& kind) {
  const struct {
    const char* name;
    std::string special;       // below the test folder
    std::string source;        // the one source file, "" for none
    std::string source_line;
  } roles[] = {
      {"source file", "src/5abc.txt", "", ""},
      {"Orvane record file", std::string(kUser5) + "1_600000.dat", "5abc.txt",
       "1 600000 20170807 1.25"},
      {"DZH record file", std::string(kSelfData) + "sig/sh600000.dat", "sig.txt",
       "sh600000\t2017-08-07\t1.25"},
      {"text copy", "src/DZH_5abc.txt", "5abc.txt", "1 600000 20170807 1.25"},
  };
  for (const auto& role : roles) {
    SCOPED_TRACE(std::string(kind.name) + " as " + role.name);
    folder_.Remove("src");
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    folder_.MakeFolder("src");
    MakeInstallFolders();
    if (!role.source.empty()) folder_.WriteFile("src/" + role.source, Lines({role.source_line}));
    const std::string special = Native(role.special);
    folder_.MakeFolder(role.special.substr(0, role.special.rfind('/')));
    ASSERT_TRUE(MakeEntry(kind.kind, special)) << "cannot make " << special;
    const std::string base = role.special.substr(role.special.rfind('/') + 1);

    const TimedRun all = Installer("all");
    const TimedRun check = Installer("check");
    ASSERT_FALSE(all.timed_out) << "all hangs";
    ASSERT_FALSE(check.timed_out) << "check hangs";
    EXPECT_TRUE(StillOfKind(kind.kind, special)) << "left as it was";

    if (kind.kind == Kind::kFolder && role.source.empty()) {
      // A folder named *.txt is no source file: not listed, not refused.
      EXPECT_EQ(all.exit_code, 0) << all.err;
      EXPECT_EQ(check.exit_code, 0) << check.out;
      continue;
    }
    EXPECT_EQ(all.exit_code, 1);
    EXPECT_TRUE(Contains(all.err, base + "\". " + kind.refusal)) << all.err;
    EXPECT_EQ(check.exit_code, 1);
    const std::string message = MessageOf(all.err.substr(0, all.err.find('\n')));
    EXPECT_TRUE(Contains(check.out, ": " + message + "\n")) << check.out << "\nwanted: " << message;
  }
}

TEST_F(SpecialFilesTest, EverySpecialEntryIsRefusedByInstallAndCheckAlike) {
  const KindCase kinds[] = {
      {Kind::kFifo, "FIFO", "不是普通文件，而是命名管道（FIFO）"},
      {Kind::kLinkToZero, "link to /dev/zero", "不是普通文件，而是字符设备"},
      {Kind::kFolder, "folder", "不是普通文件，而是文件夹"},
  };
  for (const KindCase& kind : kinds) ExpectRefusedInEveryRole(kind);
}

// A device node itself, where the user may make one (root).
TEST_F(SpecialFilesTest, ADeviceNodeIsRefusedByInstallAndCheckAlike) {
  const std::string probe = Native("probe-device");
  if (!MakeEntry(Kind::kDevice, probe)) {
    GTEST_SKIP() << "this user cannot make device nodes (they need root): " << std::strerror(errno);
  }
  folder_.Remove("probe-device");
  ExpectRefusedInEveryRole({Kind::kDevice, "device node", "不是普通文件，而是字符设备"});
}

// Names that would lead outside the configured folders, and a name that is
// not UTF-8: refused at their file with the name, before anything is made
// for them, by the install and by the check.
TEST_F(SpecialFilesTest, NamesThatLeaveTheirFolderOrAreNoTextAreRefused) {
  const struct {
    const char* name;
    std::string file;  // as the disk holds it
    std::string line;
    const char* refusal;
    std::string shown;
  } cases[] = {
      {"backslashes out of selfdata", "..\\..\\..\\somewhere\\evil.txt",
       "sh600000\t2017-08-07\t1.25", "含有路径分隔符", "..\\..\\..\\somewhere\\evil.txt"},
      {"backslashes out of the source folder", "5\\..\\..\\victim.txt", "1 600000 20170807 1.25",
       "含有路径分隔符", "5\\..\\..\\victim.txt"},
      {"series ..", "...txt", "sh600000\t2017-08-07\t1.25", "不能用作大智慧的数据文件夹名",
       "...txt"},
      {"GBK bytes", "\xC4\xE3\xBA\xC3.txt", "sh600000\t2017-08-07\t1.25", "不是可以显示的文字",
       "\\xC4\\xE3\\xBA\\xC3.txt"},
      {"line ends and a tab", "9a\n文本副本\tvictim5.txt\n.txt", "1 600000 20170807 1.25",
       "含有换行符、制表符等控制字符", "9a\\n文本副本\\tvictim5.txt\\n.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Remove("src");
    folder_.Remove("orvane");
    folder_.Remove("dzh");
    folder_.Remove("somewhere");
    MakeInstallFolders();
    // Folders that let "5\..\..\victim.txt" and its copy "DZH_5\..\..\victim.txt"
    // reach the test folder.
    folder_.MakeFolder("src/5");
    folder_.MakeFolder("src/DZH_5");
    folder_.WriteFile("victim.txt", "keep me");
    {
      std::ofstream(Native("src/") + c.file, std::ios::binary) << c.line << "\r\n";
    }
    const TimedRun all =
        RunInstaller({"all", "--verbose", "--location", Native("location.ini")}, Native("scratch"));
    const TimedRun check = Installer("check");
    ASSERT_FALSE(all.timed_out || check.timed_out);
    EXPECT_EQ(all.exit_code, 1);
    EXPECT_TRUE(Contains(all.err, "\"" + c.shown + "\"")) << all.err;
    // The listing and the check name the file as the refusal does.
    EXPECT_TRUE(Contains(all.out, "\n" + c.shown + "\n")) << all.out;
    EXPECT_TRUE(Contains(check.out, c.shown + ": ")) << check.out;
    EXPECT_TRUE(Contains(all.err, c.refusal)) << all.err;
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_TRUE(Contains(check.out, c.refusal)) << check.out;
    EXPECT_EQ(folder_.ReadFile("victim.txt"), "keep me");
    EXPECT_FALSE(folder_.Exists("somewhere"));
    EXPECT_FALSE(folder_.Exists("dzh/userdata/selfdata")) << "nothing made for the refused file";
    EXPECT_FALSE(folder_.Exists("orvane/t0002/signals"));
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whatever stands at the name a text copy is first written under (its
// ".part"), by another user's hand or an earlier install's: a link is never
// written through, and neither a link, a folder nor a FIFO is removed or
// put in the copy's place; the install of that source file stops, naming
// the entry and what to do. A regular file an earlier install left there is
// replaced, and a link at the copy's own name (where an earlier version
// moved a planted one) is replaced by the copy, its target left alone.
TEST_F(SpecialFilesTest, NothingAtTheStagedNameOfATextCopyIsWrittenThrough) {
  const std::string victim = Native("victim");
  const std::string part = Native("src/DZH_1s0.txt.part");
  const std::string copy = Native("src/DZH_1s0.txt");
  const std::string copy_line = "sh600000\t2017-08-07\t1.25\r\n";
  const struct {
    const char* name;
    std::function<bool()> plant;
    const char* refusal;  // "" where the install goes through
    std::function<bool()> still_there;
  } cases[] = {
      {"a link to another file at the staged name", [&] { return symlink(victim.c_str(), part.c_str()) == 0; },
       "不是普通文件，而是链接（指向别处的文件或文件夹）", [&] { return StillOfKind(Kind::kLinkToZero, part); }},
      {"a dangling link at the staged name",
       [&] { return symlink(Native("made-through-the-link").c_str(), part.c_str()) == 0; },
       "不是普通文件，而是链接（指向别处的文件或文件夹）", [&] { return StillOfKind(Kind::kLinkToZero, part); }},
      {"a folder at the staged name", [&] { return MakeEntry(Kind::kFolder, part); },
       "不是普通文件，而是文件夹", [&] { return StillOfKind(Kind::kFolder, part); }},
      {"a FIFO at the staged name", [&] { return MakeEntry(Kind::kFifo, part); },
       "不是普通文件，而是命名管道（FIFO）", [&] { return StillOfKind(Kind::kFifo, part); }},
      {"a staged copy an earlier install left",
       [&] { folder_.WriteFile("src/DZH_1s0.txt.part", "half a copy"); return true; }, "",
       [] { return true; }},
      {"a link to another file at the copy's name",
       [&] { return symlink(victim.c_str(), copy.c_str()) == 0; }, "", [] { return true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Remove("src");
    folder_.Remove("orvane");
    MakeInstallFolders();
    folder_.WriteFile("src/1s0.txt", Lines({"1 600000 20170807 1.25"}));
    folder_.WriteFile("victim", "keep me");
    ASSERT_TRUE(c.plant()) << std::strerror(errno);

    const TimedRun orvane = Installer("orvane");
    ASSERT_FALSE(orvane.timed_out) << "orvane hangs";
    EXPECT_EQ(folder_.ReadFile("victim"), "keep me");
    EXPECT_FALSE(folder_.Exists("made-through-the-link"));
    if (*c.refusal == '\0') {
      EXPECT_EQ(orvane.exit_code, 0) << orvane.err;
      EXPECT_TRUE(IsRegularFile(copy));
      EXPECT_EQ(folder_.ReadFile("src/DZH_1s0.txt"), copy_line);
      EXPECT_FALSE(folder_.Exists("src/DZH_1s0.txt.part"));
      continue;
    }
    EXPECT_EQ(orvane.exit_code, 1);
    EXPECT_EQ(orvane.err.rfind("1s0.txt: Cannot create file \"" + part + "\". " + c.refusal +
                                   "。文本副本先写在这个名字下，写完再换到 \"" + copy +
                                   "\" 的位置；这里原有的东西没有被打开、写入或删除。"
                                   "请删除或移走它后重新安装\n",
                               0),
              0u)
        << orvane.err;
    EXPECT_TRUE(c.still_there()) << "left as it was";
    EXPECT_FALSE(folder_.Exists("src/DZH_1s0.txt")) << "nothing put in the copy's place";
    EXPECT_FALSE(folder_.Exists(std::string(kUser5) + "1_600000.dat"));

    folder_.Remove("src/DZH_1s0.txt.part");
    const TimedRun again = Installer("orvane");
    EXPECT_EQ(again.exit_code, 0) << "once it is removed: " << again.err;
    EXPECT_EQ(folder_.ReadFile("src/DZH_1s0.txt"), copy_line);
    EXPECT_EQ(folder_.ReadFile("victim"), "keep me");
  }
}

}  // namespace
}  // namespace velmora
