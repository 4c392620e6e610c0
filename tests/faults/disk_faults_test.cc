// Real faults on real disks, for the console installer natively and for
// velmora-install.exe under Wine: a full disk, a size limit that tears a
// write mid-record, no inodes left, a record file and a folder that cannot
// be written, a record file another process holds without sharing, a torn
// record file, and a kill -9 in the middle of a backfill. After each faulted
// run every record file is whole records with its old bytes first and no
// day twice, the failure names the file and the system's reason, and no
// completion is shown; once the fault is gone a second run leaves exactly
// the tree of a clean run.
//
// Needs root and mounts in the normal namespace (a wineserver does not see
// mounts made inside unshare); scripts/test-faults.sh runs it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "install/import_commands.h"
#include "install/install_texts.h"
#include "os/os.h"
#include "records/day_record_files.h"
#include "records/day_records.h"
#include "records/record_texts.h"
#include "tests/faults/disk_fixtures.h"
#include "tests/support/tree_checks.h"

namespace velmora::faults {
namespace {

using testing::EndsWith;
using testing::ExpectNothingLost;
using testing::StartsWith;
using testing::Tree;
using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

std::string Records(const std::vector<DayRecord>& records) {
  std::string bytes;
  for (const DayRecord& record : records) AppendEncodedDayRecord(record, bytes);
  return bytes;
}

// The old 1_600000.dat: 511 records, 4088 bytes, so that an append crosses
// into a new 4 KB page after 8 bytes. The last one is a day the source has.
std::string OldRecords() {
  std::vector<DayRecord> records;
  for (uint32_t i = 0; i < 510; ++i) records.push_back({19900101u + i, static_cast<float>(i)});
  records.push_back({20170807u, 9.0f});
  return Records(records);
}

// How one of the two builds runs the installer, spells paths and words the
// system's errors.
class Installer {
 public:
  explicit Installer(bool windows) : windows_(windows) {
    if (!windows_) {
      program_ = Env("VELMORA_INSTALL");
      if (program_.empty()) program_ = VELMORA_INSTALL_PROGRAM;
      if (!fs::exists(program_)) skip_ = "the native installer " + program_ + " is not built";
      return;
    }
    const std::string build = Env("VELMORA_WINDOWS_BUILD");
    program_ = build + "/cli/velmora-install.exe";
    helper_ = build + "/tests/faults/velmora_hold_file.exe";
    if (build.empty() || Env("WINEPREFIX").empty()) {
      skip_ = "VELMORA_WINDOWS_BUILD and WINEPREFIX are not set (scripts/test-faults.sh sets them)";
    } else if (!fs::exists(program_) || !fs::exists(helper_)) {
      skip_ = "the Windows build lacks " + program_ + " or " + helper_;
    }
  }

  const std::string& skip() const { return skip_; }
  bool windows() const { return windows_; }

  // What the installer wrote to a file, as UTF-8: the Windows build writes
  // the ANSI code page, 936 under the Chinese locale it runs in, which is
  // the GBK of the POSIX layer.
  std::string Text(const std::string& bytes) const {
    return windows_ ? Utf16ToUtf8(gbk_->DecodeAnsi(bytes)) : bytes;
  }

  std::vector<std::string> Command(const std::vector<std::string>& args) const {
    std::vector<std::string> command;
    if (windows_) command = Wine();
    command.push_back(program_);
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }

  // A native path as the installer's own build spells it.
  std::string Spell(const fs::path& path) const {
    if (!windows_) return path.string();
    std::string spelled = "Z:" + path.string();
    std::replace(spelled.begin(), spelled.end(), '/', '\\');
    return spelled;
  }

  // The system's text for a failure: the Windows code's text under Wine,
  // errno's natively (trimmed as each OS layer trims it).
  std::string Reason(int windows_code, int posix_errno, const fs::path& scratch) {
    if (!windows_) {
      std::string text = std::strerror(posix_errno);
      while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) {
        text.pop_back();
      }
      return text;
    }
    auto known = reasons_.find(windows_code);
    if (known != reasons_.end()) return known->second;
    std::vector<std::string> command = Wine();
    command.insert(command.end(), {helper_, "message", std::to_string(windows_code)});
    ChildProcess helper(command, scratch / "message.out", scratch / "message.err");
    helper.Wait();
    return reasons_[windows_code] = ReadBytes(scratch / "message.out");
  }

  // A process that holds `file` without sharing until its stdin ends, and
  // creates `marker` once it does.
  std::vector<std::string> HoldCommand(const fs::path& file, const fs::path& marker) const {
    if (windows_) {
      std::vector<std::string> command = Wine();
      command.insert(command.end(), {helper_, "hold", Spell(file), Spell(marker)});
      return command;
    }
    return {"flock", "-x", file.string(), "sh", "-c",
            "echo held > '" + marker.string() + "'; exec cat >/dev/null"};
  }

 private:
  // A Chinese Windows: code page 936 and its texts. WINEPREFIX comes from
  // the environment.
  static std::vector<std::string> Wine() {
    return {"env", "LC_ALL=zh_CN.UTF-8", "WINEDEBUG=-all", "wine"};
  }

  bool windows_;
  std::string program_;
  std::string helper_;
  std::string skip_;
  std::map<int, std::string> reasons_;
  std::unique_ptr<Os> gbk_ = MakeSystemOs();
};

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// One tree: the sources, the two install folders and the location file.
struct Layout {
  fs::path dir;
  fs::path src() const { return dir / "src"; }
  fs::path orvane() const { return dir / "orvane"; }
  fs::path dzh() const { return dir / "dzh"; }
  fs::path location() const { return dir.parent_path() / (dir.filename().string() + ".ini"); }
  fs::path user5() const { return orvane() / "t0002/signals/signals_user_5"; }
  fs::path record() const { return user5() / "1_600000.dat"; }
};

class DiskFaults : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, for mounts and chattr";
    installer_ = std::make_unique<Installer>(GetParam());
    if (!installer_->skip().empty()) GTEST_SKIP() << installer_->skip();
    const std::string base = Env("VELMORA_FAULTS_ROOT");
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    root_ = fs::path(base.empty() ? fs::temp_directory_path().string() : base) /
            ("disk-faults-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "out");
  }

  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  // The small source folder: 5abc.txt brings three new days to the old
  // 1_600000.dat in signals_user_5 and a new stock; 12a.txt a new folder;
  // alpha.txt and beta.txt the DZH side.
  Layout LayOut(const std::string& name, const std::string& old_record) const {
    Layout layout{root_ / name};
    WriteBytes(layout.src() / "5abc.txt",
               "1 600000 20170807 1.25\r\n"
               "1 600000 20170808 1.5\r\n"
               "0 000001 20170807 2.5\r\n"
               "1 600000 20170809 1.75\r\n"
               "1 600000 20170810 2\r\n"
               "0 000001 20170808\r\n");
    WriteBytes(layout.src() / "12a.txt", "0 000002 20170807 5\r\n0 000002 20170808 6\r\n");
    WriteBytes(layout.src() / "alpha.txt",
               "sh600000\t2017-08-07\t1.25\r\nsz000001\t2017-08-08\t2.5\r\n");
    WriteBytes(layout.src() / "beta.txt", "sz000001\t2017-08-09\t3\r\n");
    WriteBytes(layout.record(), old_record);
    WriteBytes(layout.dzh() / "userdata/selfdata/alpha/sh600000.dat",
               Records({{1501977600u, 1.0f}, {1502064000u, 9.0f}}));
    WriteLocation(layout);
    return layout;
  }

  Layout LayOutBackfill(const fs::path& dir) const;

  void WriteLocation(const Layout& layout) const {
    const std::string separator = installer_->windows() ? "\\" : "/";
    WriteBytes(layout.location(), "Velmora test\r\n\r\nOrvane\r\n" +
                                      installer_->Spell(layout.orvane()) + "\r\nDZH\r\n" +
                                      installer_->Spell(layout.dzh()) + "\r\nsource\r\n" +
                                      installer_->Spell(layout.src()) + separator + "\r\n");
  }

  std::vector<std::string> InstallCommand(const Layout& layout) const {
    return installer_->Command({"all", "--location", installer_->Spell(layout.location())});
  }

  RunResult Run(const Layout& layout, const std::vector<std::string>& wrapper = {}) {
    std::vector<std::string> command = wrapper;
    for (const std::string& word : InstallCommand(layout)) command.push_back(word);
    const fs::path out = root_ / "out" / ("run-" + std::to_string(++runs_));
    ChildProcess child(command, out.string() + ".out", out.string() + ".err");
    RunResult result;
    result.exit_code = child.Wait();
    result.out = installer_->Text(ReadBytes(out.string() + ".out"));
    result.err = installer_->Text(ReadBytes(out.string() + ".err"));
    // What each run told, for the log of the fault run.
    std::printf("    exit %d%s%s", result.exit_code, result.err.empty() ? "\n" : ", stderr: ",
                result.err.c_str());
    return result;
  }

  Tree CleanTree(const std::string& old_record) {
    auto known = clean_.find(old_record);
    if (known != clean_.end()) return known->second;
    const Layout layout = LayOut("clean-" + std::to_string(clean_.size()), old_record);
    const RunResult run = Run(layout);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return clean_[old_record] = SnapshotTree(layout.dir);
  }

  // The engine's spelling of a record file of signals_user_5.
  std::u16string RecordPath(const Layout& layout, const char* name) const {
    return Utf8ToUtf16(installer_->Spell(layout.orvane())) +
           u"\\t0002\\signals\\signals_user_5\\" + Utf8ToUtf16(name);
  }

  std::string Reason(int windows_code, int posix_errno) {
    return installer_->Reason(windows_code, posix_errno, root_ / "out");
  }

  // A failed run: exit status 1, `message` on stderr, no completion shown.
  static void ExpectFailed(const RunResult& run, const std::u16string& message) {
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(Utf8(message)), std::string::npos)
        << "expected: " << Utf8(message) << "\nstderr: " << run.err;
    EXPECT_EQ(run.out.find(Utf8(kInstalledText)), std::string::npos) << run.out;
  }

  // The run once the fault is gone: installed, and the clean run's tree.
  void ExpectRerunClean(const Layout& layout, const Tree& clean) {
    const RunResult run = Run(layout);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find(Utf8(kInstalledText)), std::string::npos) << run.out;
    EXPECT_EQ(SnapshotTree(layout.dir), clean) << "the run after the fault differs from a clean run";
  }

  // The whole story of one fault: run with it, check, remove it, run again.
  // `old_record` is what 1_600000.dat holds before the run, `grown` how
  // many of its records the faulted run may add: those of the lines before
  // the failing one, when the failure is not its own.
  // With `undo`, the faulted install is taken back first, the fault still
  // there: every file as before it. (The layout needs a journal of its own:
  // a folder below root_, as "undo/case".)
  template <typename RemoveFault>
  void ExpectSurvives(const Layout& layout, const std::u16string& message,
                      const std::string& old_record, size_t grown, RemoveFault remove_fault,
                      bool undo = false) {
    const Tree clean = CleanTree(old_record);
    const Tree before = SnapshotTree(layout.dir);
    const RunResult run = Run(layout);
    ExpectFailed(run, message);
    ExpectNothingLost(before, SnapshotTree(layout.dir), clean, "src/");
    EXPECT_EQ(ReadBytes(layout.record()).size(), old_record.size() + grown * kDayRecordSize);
    if (undo) ExpectUndoneToBefore(layout, before);
    ASSERT_TRUE(remove_fault());
    ExpectRerunClean(layout, clean);
  }

  // velmora-install undo of the layout's last install: done, and the tree
  // as `before`.
  void ExpectUndoneToBefore(const Layout& layout, const Tree& before) {
    const fs::path out = root_ / "out" / ("undo-" + std::to_string(++runs_));
    ChildProcess undo(installer_->Command({"undo", "--location", installer_->Spell(layout.location())}),
                      out.string() + ".out", out.string() + ".err");
    EXPECT_EQ(undo.Wait(), 0) << ReadBytes(out.string() + ".err");
    EXPECT_EQ(SnapshotTree(layout.dir), before) << ReadBytes(out.string() + ".out");
  }

  std::unique_ptr<Installer> installer_;
  fs::path root_;
  int runs_ = 0;
  std::map<std::string, Tree> clean_;
};

// Folder M of a small file system shown as signals_user_5, so that only
// 5abc.txt meets the fault, whatever order the folder lists in.
void MoveIntoMount(const Layout& layout, const fs::path& mounted) {
  fs::create_directories(mounted / "signals_user_5");
  fs::copy(layout.record(), mounted / "signals_user_5/1_600000.dat");
}

TEST_P(DiskFaults, FullDiskTearsNoRecord) {
  const std::string old = OldRecords();
  const Layout layout = LayOut("undo/case", old);
  TmpfsMount tmpfs(root_ / "tmpfs", 64 * 1024);
  ASSERT_TRUE(tmpfs.ok());
  MoveIntoMount(layout, root_ / "tmpfs");
  BindMount bind(root_ / "tmpfs/signals_user_5", layout.user5(), false);
  ASSERT_TRUE(bind.ok());
  UseUpSpace(root_ / "tmpfs/fill");
  // 24 new bytes for 1_600000.dat: 8 fit its last page, then the disk is
  // full; those 8 are cut back again. (A page holds whole records, so a
  // full disk never tears one; the size limit below does.)
  ExpectSurvives(layout,
                 IncompleteWriteMessage(RecordPath(layout, "1_600000.dat"),
                                        Error{kErrorDiskFull, Utf8ToUtf16(Reason(kErrorDiskFull, ENOSPC))}),
                 old, 0, [&] { return fs::remove(root_ / "tmpfs/fill/filler"); }, true);
  EXPECT_EQ(ReadBytes(layout.record()).size(), old.size() + 24);
}

TEST_P(DiskFaults, SizeLimitTearsAWriteMidRecordAndIsCutBack) {
  const std::string old = OldRecords();
  const Layout layout = LayOut("undo/case", old);
  const Tree clean = CleanTree(old);
  const Tree before = SnapshotTree(layout.dir);
  // Any file may grow to 11 bytes past the old one's length; the shell
  // ignores SIGXFSZ, and the installer inherits that, so the write fails
  // with EFBIG instead of killing it.
  const std::string limit = std::to_string(old.size() + 11);
  const RunResult run =
      Run(layout, {"bash", "-c", "trap '' XFSZ; exec prlimit --fsize=" + limit + " -- \"$@\"",
                   "bash"});
  const std::u16string path = RecordPath(layout, "1_600000.dat");
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  const std::string head = Utf8(IncompleteWriteMessage(path, Error{kErrorDiskFull, u""}));
  // Up to the reason: what Wine calls EFBIG is its own affair.
  EXPECT_NE(run.err.find(head.substr(0, head.find(Utf8(u"（")))), std::string::npos) << run.err;
  if (!installer_->windows()) {
    EXPECT_NE(run.err.find(Utf8(IncompleteWriteMessage(path, Error{kErrorDiskFull, Utf8ToUtf16(Reason(0, EFBIG))}))),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(ReadBytes(layout.record()), old) << "the torn part was not cut back";
  ExpectNothingLost(before, SnapshotTree(layout.dir), clean, "src/");
  ExpectUndoneToBefore(layout, before);
  ExpectRerunClean(layout, clean);
}

TEST_P(DiskFaults, NoInodesLeftFailsAtTheNewFile) {
  const std::string old = OldRecords();
  const Layout layout = LayOut("case", old);
  Ext4ImageMount ext4(root_ / "ext4.img", root_ / "ext4", 16);
  ASSERT_TRUE(ext4.ok());
  MoveIntoMount(layout, root_ / "ext4");
  BindMount bind(root_ / "ext4/signals_user_5", layout.user5(), false);
  ASSERT_TRUE(bind.ok());
  ASSERT_GT(UseUpInodes(root_ / "ext4/fill"), 0);
  // Line 3 cannot create 0_000001.dat; the record of line 2 goes out.
  ExpectSurvives(layout,
                 u"Cannot create file \"" + RecordPath(layout, "0_000001.dat") + u"\". " +
                     Utf8ToUtf16(Reason(kErrorDiskFull, ENOSPC)),
                 old, 1, [&] { return fs::remove_all(root_ / "ext4/fill") > 0; });
}

TEST_P(DiskFaults, ImmutableRecordFileCannotBeOpened) {
  const std::string old = OldRecords();
  const Layout layout = LayOut("case", old);
  Immutable immutable(layout.record());
  ASSERT_TRUE(immutable.ok());
  ExpectSurvives(layout,
                 u"Cannot open file \"" + RecordPath(layout, "1_600000.dat") + u"\". " +
                     Utf8ToUtf16(Reason(kErrorAccessDenied, EPERM)),
                 old, 0, [&] { return immutable.Remove(); });
}

TEST_P(DiskFaults, ImmutableFolderTakesNoNewFile) {
  const std::string old = OldRecords();
  const Layout layout = LayOut("case", old);
  Immutable immutable(layout.user5());
  ASSERT_TRUE(immutable.ok());
  ExpectSurvives(layout,
                 u"Cannot create file \"" + RecordPath(layout, "0_000001.dat") + u"\". " +
                     Utf8ToUtf16(Reason(kErrorAccessDenied, EPERM)),
                 old, 1, [&] { return immutable.Remove(); });
}

TEST_P(DiskFaults, ReadOnlyFolderCannotBeWritten) {
  const std::string old = OldRecords();
  const Layout layout = LayOut("case", old);
  BindMount read_only(layout.user5(), layout.user5(), true);
  ASSERT_TRUE(read_only.ok());
  ExpectSurvives(layout,
                 u"Cannot open file \"" + RecordPath(layout, "1_600000.dat") + u"\". " +
                     Utf8ToUtf16(Reason(kErrorAccessDenied, EROFS)),
                 old, 0, [&] { return read_only.Remove(); });
}

TEST_P(DiskFaults, RecordFileHeldByAnotherProcess) {
  const std::string old = OldRecords();
  const Layout layout = LayOut("case", old);
  const fs::path marker = root_ / "out/held";
  ChildProcess holder(installer_->HoldCommand(layout.record(), marker), root_ / "out/holder.out",
                      root_ / "out/holder.err");
  ASSERT_TRUE(holder.started());
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  while (!fs::exists(marker) && !holder.Ended() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(marker)) << "the holder never held the file";
  ExpectSurvives(layout,
                 u"Cannot open file \"" + RecordPath(layout, "1_600000.dat") + u"\". " +
                     Utf8ToUtf16(Reason(kErrorSharingViolation, EWOULDBLOCK)),
                 old, 0, [&] {
                   holder.CloseInput();
                   return holder.Wait() == 0;
                 });
}

TEST_P(DiskFaults, TornRecordFileIsRefusedAndLeftAlone) {
  const std::string whole = Records({{20170806u, 1.0f}});
  const std::string torn = whole + "\x01\x02\x03\x04\x05";  // 13 bytes
  const Layout layout = LayOut("case", torn);
  const Tree clean = CleanTree(whole);
  const RunResult run = Run(layout);
  ExpectFailed(run, BrokenRecordFileMessage(RecordPath(layout, "1_600000.dat"), 13));
  EXPECT_EQ(ReadBytes(layout.record()), torn) << "a broken file was touched";
  // The user cuts the file back to its whole records.
  WriteBytes(layout.record(), whole);
  ExpectRerunClean(layout, clean);
}

// A backfill of 20 source files in the folder `dir`.
Layout DiskFaults::LayOutBackfill(const fs::path& dir) const {
  Layout layout{dir};
  for (int file = 0; file < 20; ++file) {
    std::string text;
    for (int stock = 0; stock < 200; ++stock) {
      for (int day = 0; day < 120; ++day) {
        // Real dates, so that the DZH side takes the copies too.
        const int date = (2000 + file) * 10000 + (day / 28 + 1) * 100 + day % 28 + 1;
        char line[64];
        std::snprintf(line, sizeof line, "%d %06d %d %d.%02d\r\n", stock % 2, 600000 + stock,
                      date, file, day % 100);
        text += line;
      }
    }
    WriteBytes(layout.src() / (std::to_string(file % 4 + 1) + "f" + std::to_string(file) + ".txt"),
               text);
  }
  fs::create_directories(layout.orvane());
  fs::create_directories(layout.dzh());
  WriteLocation(layout);
  return layout;
}

int TextCopies(const Layout& layout) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(layout.src())) {
    count += StartsWith(entry.path().filename().string(), "DZH_");
  }
  return count;
}

// The backfill, killed with SIGKILL as soon as the second text copy
// appears, then run again to its end.
TEST_P(DiskFaults, KilledMidBackfillThenRerun) {
  const Layout clean_layout = LayOutBackfill(root_ / "clean");
  const RunResult clean_run = Run(clean_layout);
  ASSERT_EQ(clean_run.exit_code, 0) << clean_run.err;
  const Tree clean = SnapshotTree(clean_layout.dir);

  const Layout layout = LayOutBackfill(root_ / "case");
  const Tree before = SnapshotTree(layout.dir);
  ChildProcess child(InstallCommand(layout), root_ / "out/killed.out", root_ / "out/killed.err");
  ASSERT_TRUE(child.started());
  while (TextCopies(layout) < 2 && !child.Ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  child.Kill(SIGKILL);
  ASSERT_EQ(child.Wait(), 128 + SIGKILL) << "the backfill ended before it could be killed";
  const Tree after = SnapshotTree(layout.dir);
  ExpectNothingLost(before, after, clean, "src/");
  EXPECT_LT(after.size(), clean.size()) << "the kill came too late to test anything";
  ExpectRerunClean(layout, clean);
}

// The same kill at a few moments, then undo: the journal the killed install
// left takes every folder, record file and text copy back to before it.
TEST_P(DiskFaults, KilledMidBackfillThenUndoGivesBackTheTree) {
  for (const int copies : {1, 3, 6}) {
    SCOPED_TRACE(copies);
    // Each case beside its own journal, so that undo finds only its install.
    const Layout layout = LayOutBackfill(root_ / ("undo-" + std::to_string(copies)) / "case");
    const Tree before = SnapshotTree(layout.dir);
    ChildProcess child(InstallCommand(layout), root_ / "out/killed.out", root_ / "out/killed.err");
    ASSERT_TRUE(child.started());
    while (TextCopies(layout) < copies && !child.Ended()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    child.Kill(SIGKILL);
    ASSERT_EQ(child.Wait(), 128 + SIGKILL) << "the backfill ended before it could be killed";
    ASSERT_NE(SnapshotTree(layout.dir), before) << "the kill came too early to test anything";

    const fs::path out = root_ / "out/undo";
    ChildProcess undo(installer_->Command({"undo", "--location", installer_->Spell(layout.location())}),
                      out.string() + ".out", out.string() + ".err");
    EXPECT_EQ(undo.Wait(), 0) << ReadBytes(out.string() + ".err");
    EXPECT_EQ(SnapshotTree(layout.dir), before) << ReadBytes(out.string() + ".out");
  }
}

// A link another user planted at the name a text copy is first written
// under, to a file outside the folders: the copy is not written through it,
// neither is it removed (under Wine a delete or a rename through it would
// act on the target) nor put in the copy's place; the install stops at that
// source file with the link named, and once the link is gone a re-run gives
// the clean tree. Natively and under Wine, whose Win32 layer does not see a
// Unix link to a file as a reparse point.
TEST_P(DiskFaults, LinkAtAStagedTextCopyIsNeitherFollowedNorRemoved) {
  const std::string old = OldRecords();
  const Layout layout = LayOut("case", old);
  const Tree clean = CleanTree(old);
  const fs::path victim = root_ / "victim";
  WriteBytes(victim, "keep me");
  const fs::path staged = layout.src() / "DZH_5abc.txt.part";
  fs::create_symlink(victim, staged);
  const RunResult run = Run(layout);
  const std::string copy = installer_->Spell(layout.src() / "DZH_5abc.txt");
  ExpectFailed(run, u"Cannot create file \"" + Utf8ToUtf16(copy) +
                        u".part\". 不是普通文件，而是链接（指向别处的文件或文件夹）。文本副本先写在这个名字下，写完再换到 \"" +
                        Utf8ToUtf16(copy) + u"\" 的位置；这里原有的东西没有被打开、写入或删除。请删除或移走它后重新安装");
  EXPECT_EQ(ReadBytes(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(staged)) << "the link is left where it was";
  EXPECT_FALSE(fs::exists(layout.src() / "DZH_5abc.txt")) << "nothing put in the copy's place";
  fs::remove(staged);
  ExpectRerunClean(layout, clean);
  EXPECT_EQ(ReadBytes(victim), "keep me");
}

// A link planted where the lock that every user's installs share lies (the
// journal folder may be written by others): to a file, or to nothing. The
// install does not start, saying why, and no link is followed: the target
// is neither made nor changed. Natively and under Wine.
TEST_P(DiskFaults, LinkAtTheSharedLockFileIsNotFollowed) {
  const Layout layout = LayOut("case", OldRecords());
  const fs::path lock = layout.dir.parent_path() / "安装记录" / "安装锁.lock";
  const fs::path victim = root_ / "victim";
  const fs::path nothing = root_ / "made-through-the-link";
  for (const fs::path& target : {victim, nothing}) {
    SCOPED_TRACE(target.filename().string());
    WriteBytes(victim, "keep me");
    fs::create_directories(lock.parent_path());
    fs::remove(lock);
    fs::create_symlink(target, lock);
    const Tree before = SnapshotTree(layout.dir);
    const RunResult run = Run(layout);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("无法取得安装锁：锁文件 \"" + installer_->Spell(lock) + "\" 无法打开（"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("另一个安装"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(victim), "keep me");
    EXPECT_FALSE(fs::exists(nothing));
    EXPECT_TRUE(fs::is_symlink(lock));
    EXPECT_EQ(SnapshotTree(layout.dir), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, DiskFaults, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Wine" : "Native";
                         });

}  // namespace
}  // namespace velmora::faults
