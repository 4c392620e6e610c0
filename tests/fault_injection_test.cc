// Every import driven through FaultyOs: each kind of call fails at its 1st,
// 2nd, ... call, once or from then on, until the import runs through
// without meeting the fault. After every faulted run one check proves that
// nothing was lost, doubled or torn, that the failure was told with the
// file and the system's reason, and that every file was closed; then the
// import runs again on the real layer and must leave exactly the tree of a
// clean run. FaultyOs lets one record file be held open at once, so each
// import holds the first record file of a source file from its first line
// to its append and closes and opens again the others: both ways are
// faulted.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "check/explanations.h"
#include "install/import_commands.h"
#include "install/install_run.h"
#include "os/os_texts.h"
#include "records/day_record_files.h"
#include "records/day_records.h"
#include "records/record_texts.h"
#include "source/source_files.h"
#include "tests/support/faulty_os.h"
#include "tests/support/test_folder.h"
#include "tests/support/tree_checks.h"
#include "undo/undo.h"

namespace velmora {
namespace {

using testing::CrashError;
using testing::Fault;
using testing::FaultEffect;
using testing::FaultyOs;
using testing::FileScope;
using testing::FiredFault;
using testing::OsCall;
using testing::OsCallName;
using testing::EndsWith;
using testing::ExpectNothingLost;
using testing::StartsWith;
using testing::Tree;

std::string Records(std::initializer_list<DayRecord> records) {
  std::string bytes;
  for (const DayRecord& record : records) AppendEncodedDayRecord(record, bytes);
  return bytes;
}

constexpr uint32_t kDzhDay7 = 1502064000u;  // 2017-08-07
constexpr uint32_t kDzhDay8 = kDzhDay7 + 86400u;

// Orvane lines: market (1), code (3-8), date (10-17), value (19-).
const char kOrvane5abc[] =
    "1 600000 20170807 1.25\r\n"  // day already in the old file
    "1 600000 20170808 1.5\r\n"
    "0 000001 20170807 2.5\r\n"
    "# a note the line gate skips\r\n"
    "1 600000 20170808 7\r\n"  // the same day again: the first value wins
    "0 000001 20170808\r\n";   // an empty value is stored as 0
const char kOrvane12a[] =
    "0 000002 20170807 5\r\n"
    "0 000002 20170808 6";  // no line end on the last line
// DZH lines: code (1-8), date (10-19), value (21-).
const char kDzhAlpha[] =
    "sh600000\t2017-08-07\t1.25\r\n"  // day already in the old file
    "sh600000\t2017-08-08\t1.5\r\n"
    "sz000001\t2017-08-07\t2.5\r\n";
const char kDzhBeta[] = "sz000001\t2017-08-09\t3\r\n";

// An import as the window runs it: every outcome it shows, in order.
struct Import {
  const char* name;
  std::function<std::vector<CommandResult>(const FolderSettings&, const ConversionSettings&,
                                           Os&)>
      run;
};

const Import kImports[] = {
    {"Orvane",
     [](const FolderSettings& f, const ConversionSettings& c, Os& os) {
       return std::vector<CommandResult>{RunOrvaneImport(f, c, os)};
     }},
    {"DZH",
     [](const FolderSettings& f, const ConversionSettings& c, Os& os) {
       return std::vector<CommandResult>{RunDzhImport(f, c, os)};
     }},
    {"one-click",
     [](const FolderSettings& f, const ConversionSettings& c, Os& os) {
       std::vector<CommandResult> outcomes;
       RunOneClickInstall(f, c, os, [&](const CommandResult& r) { outcomes.push_back(r); });
       return outcomes;
     }},
};

bool Contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}

// One way to set faults up for the Nth round of a loop.
using FaultPlan = std::function<void(FaultyOs&, int n)>;

class FaultInjection : public ::testing::Test {
 protected:
  // The starting tree: sources for folders that exist and hold an old
  // record file (5abc.txt, alpha.txt) and for new ones (12a.txt, beta.txt).
  void LayOut() const {
    folder_.Remove("case");
    folder_.MakeFolder("case/orvane");
    folder_.MakeFolder("case/dzh");
    folder_.WriteFile("case/src/5abc.txt", kOrvane5abc);
    folder_.WriteFile("case/src/12a.txt", kOrvane12a);
    folder_.WriteFile("case/src/alpha.txt", kDzhAlpha);
    folder_.WriteFile("case/src/beta.txt", kDzhBeta);
    folder_.WriteFile("case/orvane/t0002/signals/signals_user_5/1_600000.dat",
                      Records({{20170804u, 1.0f}, {20170807u, 9.0f}}));
    folder_.WriteFile("case/dzh/userdata/selfdata/alpha/sh600000.dat",
                      Records({{kDzhDay7 - 86400u, 1.0f}, {kDzhDay7, 9.0f}}));
  }

  FolderSettings Folders() const {
    FolderSettings folders;
    folders.OrvaneDir = folder_.Path("case/orvane");
    folders.DzhDir = folder_.Path("case/dzh");
    folders.SourceDir = folder_.Path("case/src") + folder_.Root().back();
    return folders;
  }

  Tree CleanTree(const Import& import) {
    auto cached = clean_.find(import.name);
    if (cached != clean_.end()) return cached->second;
    LayOut();
    const std::vector<CommandResult> outcomes = import.run(Folders(), conversions_, *real_);
    for (const CommandResult& outcome : outcomes) {
      EXPECT_EQ(outcome.outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(outcome.error.message);
    }
    clean_[import.name] = ReadTree();
    // The quick reader sees what the fixture's own snapshot sees.
    EXPECT_EQ(clean_[import.name], folder_.Snapshot());
    return clean_[import.name];
  }

  // The tree below "case/" in the form of TestFolder::Snapshot(), read
  // through the real layer: under Wine several times faster than
  // std::filesystem, which matters for a thousand rounds.
  Tree ReadTree() const {
    Tree tree;
    ReadFolder("case", tree);
    return tree;
  }

  void ReadFolder(const std::string& relative, Tree& tree) const {
    tree[relative + "/"] = "";
    for (const DirEntry& entry : real_->ListFolder(folder_.Path(relative))) {
      const std::string child = relative + "/" + Utf16ToUtf8(entry.name);
      if (entry.is_directory) {
        ReadFolder(child, tree);
        continue;
      }
      auto file = real_->OpenForReading(folder_.Path(child));
      if (!file.ok()) {
        ADD_FAILURE() << "cannot read " << child << ": " << Utf16ToUtf8(file.error.message);
        continue;
      }
      std::string& bytes = tree[child];
      char buffer[4096];
      for (;;) {
        const Result<size_t> read = file.value->Read(buffer, sizeof buffer);
        if (!read.ok() || read.value == 0) break;
        bytes.append(buffer, read.value);
      }
    }
  }

  // Brings the disk from tree `from` back to tree `to`, touching only what
  // differs.
  void Restore(const Tree& from, const Tree& to) const {
    for (const auto& [path, bytes] : from) {
      if (to.count(path)) continue;
      folder_.Remove(EndsWith(path, "/") ? path.substr(0, path.size() - 1) : path);
    }
    for (const auto& [path, bytes] : to) {
      const auto was = from.find(path);
      if (was != from.end() && was->second == bytes) continue;
      if (EndsWith(path, "/")) {
        folder_.MakeFolder(path.substr(0, path.size() - 1));
      } else {
        folder_.WriteFile(path, bytes);
      }
    }
  }

  // Runs `import` with the faults of `plan` for N = 1, 2, ... until the
  // fault that N moves (`varied`; none: the crash) no longer strikes,
  // checking each faulted run and the run after it.
  void ExpectSurvives(const Import& import, const std::string& what, const FaultPlan& plan,
                      std::optional<OsCall> varied) {
    const Tree clean = CleanTree(import);
    LayOut();
    const Tree before = ReadTree();
    for (int n = 1; n < 10000; ++n) {
      SCOPED_TRACE(std::string(import.name) + " import, " + what + ", N = " + std::to_string(n));
      FaultyOs faulty(*real_);
      plan(faulty, n);
      const std::vector<CommandResult> outcomes = import.run(Folders(), conversions_, faulty);
      const auto& fired = faulty.fired();
      const bool struck =
          varied ? std::any_of(fired.begin(), fired.end(),
                               [&](const FiredFault& f) { return f.call == *varied; })
                 : faulty.crashed();
      if (!struck) {
        ASSERT_GT(n, 1) << "the fault never struck";
      }
      if (fired.empty() && !faulty.crashed()) {
        ASSERT_FALSE(outcomes.empty());
        for (const CommandResult& outcome : outcomes) {
          EXPECT_EQ(outcome.outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(outcome.error.message);
        }
        EXPECT_EQ(ReadTree(), clean);
        return;
      }
      const Tree after = ReadTree();
      ExpectNothingLost(before, after, clean, "case/src/");
      EXPECT_EQ(faulty.open_files(), 0);
      ExpectEveryFileClosed(after);
      if (!faulty.crashed()) {
        ExpectFailureTold(outcomes, faulty.fired(), after, clean);
        ExpectNoEmptyNewRecordFile(before, after, faulty.fired());
      }

      const std::vector<CommandResult> again = import.run(Folders(), conversions_, *real_);
      for (const CommandResult& outcome : again) {
        EXPECT_EQ(outcome.outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(outcome.error.message);
      }
      const Tree again_tree = ReadTree();
      EXPECT_EQ(again_tree, clean) << "the run after the fault differs from a clean run";
      if (::testing::Test::HasFailure() || !struck) return;  // one broken round tells enough
      Restore(again_tree, before);
    }
    FAIL() << "the faults never stopped striking";
  }

  // A record file the import made and then could not fill is gone again,
  // unless a fault struck that very file (its own append failed).
  static void ExpectNoEmptyNewRecordFile(const Tree& before, const Tree& after,
                                         const std::vector<FiredFault>& fired) {
    for (const auto& [path, bytes] : after) {
      if (!EndsWith(path, ".dat") || !bytes.empty() || before.count(path) != 0) continue;
      const bool struck_here = std::any_of(fired.begin(), fired.end(), [&](const FiredFault& f) {
        return RelativeRecordPath(f.path) == path;
      });
      EXPECT_TRUE(struck_here) << path << " was made and left empty";
    }
  }

  // Nothing is still held: each file opens again without sharing.
  void ExpectEveryFileClosed(const Tree& after) const {
    for (const auto& entry : after) {
      if (EndsWith(entry.first, "/")) continue;
      auto reopened = real_->OpenRecordFile(folder_.Path(entry.first));
      EXPECT_TRUE(reopened.ok()) << entry.first << " is still held: "
                                 << Utf16ToUtf8(reopened.error.message);
    }
  }

  // The window shows a failure naming the file and the system's reason.
  static void ExpectFailureTold(const std::vector<CommandResult>& outcomes,
                                const std::vector<FiredFault>& fired,
                                const Tree& after, const Tree& clean) {
    ASSERT_FALSE(outcomes.empty());
    const CommandResult& shown = outcomes.back();
    const bool only_folders = std::all_of(fired.begin(), fired.end(), [](const FiredFault& f) {
      return f.call == OsCall::kCreateFolders;
    });
    if (shown.outcome != CommandOutcome::kFailed) {
      // A folder that could not be made but was there already does no harm.
      EXPECT_TRUE(only_folders && after == clean)
          << "a fault struck and the import reported " << static_cast<int>(shown.outcome);
      return;
    }
    for (size_t i = 0; i + 1 < outcomes.size(); ++i) {
      EXPECT_EQ(outcomes[i].outcome, CommandOutcome::kInstalled) << "ran on after a failure";
    }
    const std::u16string& message = shown.error.message;
    SCOPED_TRACE("message: " + Utf16ToUtf8(message));
    // The message tells one of the faults that struck (line by line, a
    // later call can come first: the records go out before a copy closes).
    const bool told = std::any_of(fired.begin(), fired.end(), [&](const FiredFault& f) {
      return TellsFault(shown, f);
    });
    EXPECT_TRUE(told) << "tells none of the faults that struck";
    // A message that says the file was put back must be true.
    for (const FiredFault& f : fired) {
      const auto file = after.find(RelativeRecordPath(f.path));
      if (ClaimsPutBack(message, f.path) && file != after.end()) {
        EXPECT_EQ(file->second.size(), f.size_at_open) << "said restored, but is not";
      }
    }
  }

  // True for the message of an append cut back to the file's old length,
  // whatever reason it gives.
  static bool ClaimsPutBack(const std::u16string& message, const std::u16string& path) {
    const std::u16string pattern = IncompleteWriteMessage(path, Error{1, u"\x01"});
    const size_t reason = pattern.find(u'\x01');
    const std::u16string head = pattern.substr(0, reason);
    const std::u16string tail = pattern.substr(reason + 1);
    return message.size() >= head.size() + tail.size() && message.compare(0, head.size(), head) == 0 &&
           message.compare(message.size() - tail.size(), tail.size(), tail) == 0;
  }

  static bool TellsFault(const CommandResult& shown, const FiredFault& f) {
    const std::u16string& message = shown.error.message;
    if (f.call == OsCall::kCreateFolders) {
      // The folder shows at the first record file that cannot be made in it.
      return Contains(message, u"Cannot create file \"" + PathForDisplay(f.path));
    }
    if (!f.record_file) {
      // Text files fail with the platform's input/output error of the code.
      return message == InOutErrorMessage(f.error.code) && !shown.source_file.empty();
    }
    // A short write told as success brings no reason of the system's.
    return Contains(message, PathForDisplay(f.path)) && (f.error.code == 0 || Contains(message, f.error.message));
  }

  // "case/..." of an engine path, for looking it up in a tree.
  static std::string RelativeRecordPath(const std::u16string& path) {
    std::string utf8 = Utf16ToUtf8(path);
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    const size_t at = utf8.rfind("/case/");
    return at == std::string::npos ? utf8 : utf8.substr(at + 1);
  }

  // One fault of `call` at the Nth call, once and then from then on, in
  // every import.
  void ExpectEveryImportSurvives(OsCall call, FaultEffect effect = FaultEffect::kFail,
                                 FileScope files = FileScope::kAll,
                                 std::vector<const Import*> imports = {
                                     &kImports[0], &kImports[1], &kImports[2]}) {
    for (const Import* import_ptr : imports) {
      const Import& import = *import_ptr;
      for (const bool persistent : {false, true}) {
        const std::string what = std::string(persistent ? "every " : "one ") + OsCallName(call) +
                                 " failing (effect " + std::to_string(static_cast<int>(effect)) +
                                 ")";
        ExpectSurvives(import, what, [&](FaultyOs& os, int n) {
          Fault fault;
          fault.call = call;
          fault.nth = n;
          fault.persistent = persistent;
          fault.effect = effect;
          fault.files = files;
          os.AddFault(fault);
        }, call);
        if (HasFailure()) return;
      }
    }
  }

  testing::TestFolder folder_;
  std::unique_ptr<Os> real_ = MakeSystemOs();
  ConversionSettings conversions_;
  std::map<std::string, Tree> clean_;
};

TEST_F(FaultInjection, FailedOpens) { ExpectEveryImportSurvives(OsCall::kOpen); }

TEST_F(FaultInjection, FailedCreates) { ExpectEveryImportSurvives(OsCall::kCreate); }

TEST_F(FaultInjection, FailedReads) { ExpectEveryImportSurvives(OsCall::kRead); }

TEST_F(FaultInjection, FailedWrites) {
  ExpectEveryImportSurvives(OsCall::kWrite);
  ExpectEveryImportSurvives(OsCall::kWrite, FaultEffect::kFailAfterPart);
}

// A full disk that takes part of an append and says so by its count only.
TEST_F(FaultInjection, ShortWritesToldByTheirCount) {
  ExpectEveryImportSurvives(OsCall::kWrite, FaultEffect::kShortWriteOk, FileScope::kRecordFiles);
}

// A system that takes part of an append and reports all of it written.
TEST_F(FaultInjection, ShortWritesToldAsComplete) {
  ExpectEveryImportSurvives(OsCall::kWrite, FaultEffect::kShortWriteClaimingAll,
                            FileScope::kRecordFiles);
}

TEST_F(FaultInjection, FailedSizes) { ExpectEveryImportSurvives(OsCall::kSize); }

TEST_F(FaultInjection, FailedCloses) { ExpectEveryImportSurvives(OsCall::kClose); }

// Closing a text copy fails (the DZH import writes none).
TEST_F(FaultInjection, FailedFlushes) {
  ExpectEveryImportSurvives(OsCall::kFlush, FaultEffect::kFail, FileScope::kTextFiles,
                            {&kImports[0], &kImports[2]});
}

// Closing a record file after its records went out fails.
TEST_F(FaultInjection, FailedRecordFileFlushes) {
  ExpectEveryImportSurvives(OsCall::kFlush, FaultEffect::kFail, FileScope::kRecordFiles);
}

TEST_F(FaultInjection, FailedFolderCreation) { ExpectEveryImportSurvives(OsCall::kCreateFolders); }

// A record append that the system refuses: the failure keeps the system's
// code, and the explanation tells the cause and what mends it (free space,
// close the program, check the rights), never to correct the data.
TEST_F(FaultInjection, RecordAppendFaultsAreExplainedByTheirCause) {
  const Error held{kErrorSharingViolation,
                   u"The process cannot access the file because it is being used by another process"};
  const Error denied{kErrorAccessDenied, u"Access is denied"};
  const Error disk_full{kErrorDiskFull, u"There is not enough space on the disk"};
  const auto append = [](FaultEffect effect, Error error = {}) {
    Fault fault;
    fault.call = OsCall::kWrite;
    fault.effect = effect;
    fault.error = std::move(error);
    fault.files = FileScope::kRecordFiles;
    return fault;
  };
  Fault denied_cut;
  denied_cut.call = OsCall::kTruncate;
  denied_cut.error = denied;
  Fault full_close;
  full_close.call = OsCall::kFlush;
  full_close.error = disk_full;
  full_close.files = FileScope::kRecordFiles;
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"the disk is full", {append(FaultEffect::kFail)}, kErrorDiskFull,
       "腾出磁盘空间后再安装一次即可"},
      {"the disk takes a part, then is full", {append(FaultEffect::kFailAfterPart)}, kErrorDiskFull,
       "腾出磁盘空间后再安装一次即可"},
      {"a short write told by its count", {append(FaultEffect::kShortWriteOk)}, kErrorDiskFull,
       "磁盘已满"},
      {"a short write told as complete", {append(FaultEffect::kShortWriteClaimingAll)},
       kErrorDiskFull, "腾出磁盘空间后再安装一次即可"},
      {"another program holds the file", {append(FaultEffect::kFail, held)},
       kErrorSharingViolation, "请先关闭看盘软件"},
      {"the file is denied", {append(FaultEffect::kFail, denied)}, kErrorAccessDenied,
       "确认有访问这个文件和它所在文件夹的权限"},
      {"the cut back after a full disk is denied",
       {append(FaultEffect::kFailAfterPart), denied_cut}, kErrorAccessDenied, "没有写入记录文件"},
      {"the close after the append finds the disk full", {full_close}, kErrorDiskFull,
       "腾出磁盘空间后再安装一次即可"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayOut();
    FaultyOs faulty(*real_);
    for (const Fault& fault : c.faults) faulty.AddFault(fault);
    const CommandResult result = RunOrvaneImport(Folders(), conversions_, faulty);
    ASSERT_EQ(faulty.fired().size(), c.faults.size());
    ASSERT_EQ(result.outcome, CommandOutcome::kFailed);
    EXPECT_EQ(result.failed_part, FailedPart::kRecordWrite);
    EXPECT_EQ(result.error.code, c.code) << Utf16ToUtf8(result.error.message);
    EXPECT_EQ(result.path, faulty.fired().front().path);
    const std::string text = Utf16ToUtf8(ExplainFailure(result, u'.', Audience::kConsole));
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("改正后再安装一次即可"), std::string::npos) << text;
    EXPECT_EQ(faulty.open_files(), 0);
  }
}

// Each record file is opened once per command while it can be held; past
// the limit it is opened again to append. 5abc.txt names 1_600000.dat
// (there already), then 0_000001.dat; 12a.txt names 0_000002.dat.
TEST_F(FaultInjection, EachRecordFileIsOpenedOnceUnlessPastTheLimit) {
  const Tree clean = CleanTree(kImports[0]);
  const std::string user5 = "case/orvane/t0002/signals/signals_user_5/";
  const std::string user12 = "case/orvane/t0002/signals/signals_user_12/";
  for (const size_t held : {size_t{8}, size_t{1}}) {
    SCOPED_TRACE("held at once: " + std::to_string(held));
    LayOut();
    FaultyOs faulty(*real_);
    faulty.SetRecordFilesHeldAtOnce(held);
    std::map<std::string, int> opens;  // opens and creates
    for (const OsCall call : {OsCall::kOpen, OsCall::kCreate}) {
      faulty.RunBefore(call, [&](const std::u16string& path) {
        ++opens[RelativeRecordPath(path)];
        return false;
      });
    }
    const std::vector<CommandResult> outcomes = kImports[0].run(Folders(), conversions_, faulty);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(outcomes[0].error.message);
    EXPECT_EQ(opens[user5 + "1_600000.dat"], 1);
    EXPECT_EQ(opens[user5 + "0_000001.dat"], held > 1 ? 1 : 2);
    EXPECT_EQ(opens[user12 + "0_000002.dat"], 1);
    EXPECT_EQ(faulty.open_files(), 0);
    EXPECT_EQ(ReadTree(), clean);
  }
}

// A system that runs out of open files before the limit it told: the held
// files are closed, to be opened again for their append, and the install
// goes on; when the open still fails, the failure is told.
TEST_F(FaultInjection, TooManyOpenFilesClosesTheHeldFilesAndGoesOn) {
  const Error too_many{kErrorTooManyOpenFiles, u"Too many open files"};
  for (const Import& import : kImports) {
    SCOPED_TRACE(import.name);
    const Tree clean = CleanTree(import);
    // The record files' opens and creates in order, to find one while
    // another file of the same source file (the same folder) is held.
    struct Look {
      std::string folder;
      OsCall call;
    };
    std::vector<Look> looks;
    {
      LayOut();
      FaultyOs counting(*real_);
      counting.SetRecordFilesHeldAtOnce(8);
      for (const OsCall call : {OsCall::kOpen, OsCall::kCreate}) {
        counting.RunBefore(call, [&, call](const std::u16string& path) {
          const std::string relative = RelativeRecordPath(path);
          if (EndsWith(relative, ".dat")) {
            looks.push_back(Look{relative.substr(0, relative.rfind('/')), call});
          }
          return false;
        });
      }
      import.run(Folders(), conversions_, counting);
    }
    size_t second = 1;
    while (second < looks.size() && looks[second].folder != looks[second - 1].folder) ++second;
    ASSERT_LT(second, looks.size());
    LayOut();
    FaultyOs faulty(*real_);
    faulty.SetRecordFilesHeldAtOnce(8);
    Fault fault;
    fault.call = looks[second].call;
    fault.nth = static_cast<int>(std::count_if(looks.begin(), looks.begin() + second + 1,
                                               [&](const Look& l) { return l.call == fault.call; }));
    fault.error = too_many;
    fault.files = FileScope::kRecordFiles;
    faulty.AddFault(fault);
    const std::vector<CommandResult> outcomes = import.run(Folders(), conversions_, faulty);
    ASSERT_EQ(faulty.fired().size(), 1u);
    for (const CommandResult& outcome : outcomes) {
      EXPECT_EQ(outcome.outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(outcome.error.message);
    }
    EXPECT_EQ(faulty.open_files(), 0);
    EXPECT_EQ(ReadTree(), clean);
  }
  for (const Import& import : kImports) {
    for (const OsCall call : {OsCall::kOpen, OsCall::kCreate}) {
      const std::string what = std::string("every ") + OsCallName(call) +
                               " of a record file from the Nth on finding too many open files";
      ExpectSurvives(import, what, [&](FaultyOs& os, int n) {
        os.SetRecordFilesHeldAtOnce(8);
        Fault fault;
        fault.call = call;
        fault.nth = n;
        fault.persistent = true;
        fault.error = too_many;
        fault.files = FileScope::kRecordFiles;
        os.AddFault(fault);
      }, call);
      if (HasFailure()) return;
    }
  }
}

// The cut back after a failed append is only ever called on a failure, so
// each append fails (with nothing written) while the Nth cut fails too.
TEST_F(FaultInjection, FailedCutBackAfterAFailedWrite) {
  for (const Import& import : kImports) {
    ExpectSurvives(import, "every append failing, Nth cut back failing", [](FaultyOs& os, int n) {
      Fault write;
      write.call = OsCall::kWrite;
      write.persistent = true;
      write.files = FileScope::kRecordFiles;
      os.AddFault(write);
      Fault cut;
      cut.call = OsCall::kTruncate;
      cut.nth = n;
      os.AddFault(cut);
    }, OsCall::kTruncate);
    if (HasFailure()) return;
  }
}

TEST_F(FaultInjection, CrashAfterAnyCall) {
  for (const Import& import : kImports) {
    ExpectSurvives(import, "crash", [](FaultyOs& os, int n) { os.CrashAfter(n); }, std::nullopt);
    if (HasFailure()) return;
  }
}

// When the disk tears an append and then refuses the cut back too, the
// file cannot be mended by the import: it says so, and the next run
// refuses the torn file instead of appending behind the torn bytes.
TEST_F(FaultInjection, TornAppendThatCannotBeCutBackIsRefusedNextTime) {
  const Tree clean = CleanTree(kImports[0]);
  LayOut();
  const Tree before = folder_.Snapshot();
  FaultyOs faulty(*real_);
  Fault write;
  write.call = OsCall::kWrite;
  write.effect = FaultEffect::kFailAfterPart;
  write.files = FileScope::kRecordFiles;
  faulty.AddFault(write);
  Fault cut;
  cut.call = OsCall::kTruncate;
  faulty.AddFault(cut);

  const CommandResult torn = RunOrvaneImport(Folders(), conversions_, faulty);
  ASSERT_EQ(faulty.fired().size(), 2u);
  const FiredFault& struck = faulty.fired().front();
  EXPECT_EQ(torn.outcome, CommandOutcome::kFailed);
  EXPECT_EQ(torn.error.message,
            TornRecordFileMessage(struck.path, testing::DefaultError(OsCall::kTruncate)));
  // The first append of the run: what the file held before it is what it
  // held before the run (nothing, for a file the run created).
  const std::string relative = RelativeRecordPath(struck.path);
  const std::string old_bytes = before.count(relative) ? before.at(relative) : std::string();
  const std::string torn_bytes = folder_.ReadFile(relative);
  ASSERT_NE(torn_bytes.size() % kDayRecordSize, 0u);
  EXPECT_EQ(struck.size_at_open, old_bytes.size());
  EXPECT_GT(torn_bytes.size(), old_bytes.size()) << "no part of the append reached the file";
  EXPECT_TRUE(StartsWith(torn_bytes, old_bytes));
  EXPECT_EQ(faulty.open_files(), 0);

  const CommandResult refused = RunOrvaneImport(Folders(), conversions_, *real_);
  EXPECT_EQ(refused.outcome, CommandOutcome::kFailed);
  EXPECT_EQ(refused.error.message, BrokenRecordFileMessage(struck.path, torn_bytes.size()));
  EXPECT_EQ(folder_.ReadFile(relative), torn_bytes) << "a broken file was touched";

  // Once the user has cut the file back, the import completes as usual.
  folder_.WriteFile(relative, old_bytes);
  const CommandResult mended = RunOrvaneImport(Folders(), conversions_, *real_);
  EXPECT_EQ(mended.outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(mended.error.message);
  EXPECT_EQ(folder_.Snapshot(), clean);
}

// Another program writes to a record file, or cuts it, after the import
// first looked at it and before it appends: the import refuses that file,
// names it, and leaves it exactly as the other program left it. The next
// run takes the file as it then is, first value of a day winning.
TEST_F(FaultInjection, RecordFileChangedByAnotherProgramIsRefusedAndLeftAsItIs) {
  const std::string orvane_file = "case/orvane/t0002/signals/signals_user_5/1_600000.dat";
  const std::string dzh_file = "case/dzh/userdata/selfdata/alpha/sh600000.dat";
  struct Case {
    const char* what;
    const Import& import;
    std::string relative;
    std::string changed;       // what the other program leaves
    std::string after_rerun;   // the file after the next import
  };
  const Case cases[] = {
      {"Orvane, a day appended", kImports[0], orvane_file,
       Records({{20170804u, 1.0f}, {20170807u, 9.0f}, {20170808u, 4.0f}}),
       Records({{20170804u, 1.0f}, {20170807u, 9.0f}, {20170808u, 4.0f}})},
      {"Orvane, a day cut away", kImports[0], orvane_file, Records({{20170804u, 1.0f}}),
       Records({{20170804u, 1.0f}, {20170807u, 1.25f}, {20170808u, 1.5f}})},
      {"DZH, a day appended", kImports[1], dzh_file,
       Records({{kDzhDay7 - 86400u, 1.0f}, {kDzhDay7, 9.0f}, {kDzhDay8, 4.0f}}),
       Records({{kDzhDay7 - 86400u, 1.0f}, {kDzhDay7, 9.0f}, {kDzhDay8, 4.0f}})},
      {"DZH, a day cut away", kImports[1], dzh_file, Records({{kDzhDay7 - 86400u, 1.0f}}),
       Records({{kDzhDay7 - 86400u, 1.0f}, {kDzhDay7, 1.25f}, {kDzhDay8, 1.5f}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayOut();
    FaultyOs faulty(*real_);
    // A held file no other program can open on Windows; one closed after
    // its look and opened again to append it can change in between.
    faulty.SetRecordFilesHeldAtOnce(0);
    std::u16string changed_path;
    int opens = 0;
    // The first open looks at the file; the second is the one to append.
    faulty.RunBefore(OsCall::kOpen, [&](const std::u16string& path) {
      if (RelativeRecordPath(path) != c.relative || ++opens < 2) return false;
      changed_path = path;
      folder_.WriteFile(c.relative, c.changed);
      return true;
    });
    const std::vector<CommandResult> outcomes = c.import.run(Folders(), conversions_, faulty);
    ASSERT_FALSE(changed_path.empty()) << "the file was never opened a second time";
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].outcome, CommandOutcome::kFailed);
    EXPECT_EQ(outcomes[0].error.message, ChangedRecordFileMessage(changed_path));
    EXPECT_EQ(folder_.ReadFile(c.relative), c.changed) << "the changed file was touched";
    EXPECT_EQ(faulty.open_files(), 0);

    const std::vector<CommandResult> again = c.import.run(Folders(), conversions_, *real_);
    EXPECT_EQ(again[0].outcome, CommandOutcome::kInstalled) << Utf16ToUtf8(again[0].error.message);
    EXPECT_EQ(folder_.ReadFile(c.relative), c.after_rerun);
  }
}

// The wrapper itself, called directly: what the loops rely on.
TEST_F(FaultInjection, LayerCountsEachKindAndKeepsToItsFiles) {
  folder_.MakeFolder("layer");
  FaultyOs os(*real_);
  Fault text_close;
  text_close.call = OsCall::kFlush;
  text_close.files = FileScope::kTextFiles;
  os.AddFault(text_close);
  Fault second_append;
  second_append.call = OsCall::kWrite;
  second_append.nth = 2;
  second_append.files = FileScope::kRecordFiles;
  os.AddFault(second_append);

  {
    auto text = os.CreateTextFile(folder_.Path("layer/copy.txt"));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value->Write("line\r\n", 6).code, 0);  // not a record file: not counted
    EXPECT_EQ(text.value->Close().code, 1117);
    EXPECT_EQ(os.open_files(), 1);
  }
  EXPECT_EQ(os.open_files(), 0);
  const std::string record = Records({{1u, 1.0f}});
  {
    auto file = os.CreateRecordFile(folder_.Path("layer/a.dat"));
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file.value->Append(record.data(), record.size()).ok());
    EXPECT_EQ(file.value->Append(record.data(), record.size()).error.code, kErrorDiskFull);
    EXPECT_EQ(file.value->Close().code, 0);  // a flush, and the flush rule is for text files
  }
  {
    auto file = os.OpenRecordFile(folder_.Path("layer/a.dat"));
    ASSERT_TRUE(file.ok());
    char buffer[64];
    EXPECT_EQ(file.value->Read(buffer, sizeof buffer).value, record.size());
    EXPECT_EQ(file.value->Close().code, 0);
  }
  EXPECT_EQ(os.calls(OsCall::kCreate), 2);
  EXPECT_EQ(os.calls(OsCall::kOpen), 1);
  EXPECT_EQ(os.calls(OsCall::kWrite), 3);
  EXPECT_EQ(os.calls(OsCall::kFlush), 2);
  EXPECT_EQ(os.calls(OsCall::kClose), 1);
  EXPECT_EQ(os.calls(OsCall::kRead), 1);
  EXPECT_EQ(os.total_calls(), 10);
  ASSERT_EQ(os.fired().size(), 2u);
  EXPECT_EQ(os.fired()[0].call, OsCall::kFlush);
  EXPECT_FALSE(os.fired()[0].record_file);
  EXPECT_EQ(os.fired()[1].call, OsCall::kWrite);
  EXPECT_TRUE(os.fired()[1].record_file);
  EXPECT_EQ(os.fired()[1].path, folder_.Path("layer/a.dat"));
  EXPECT_EQ(folder_.ReadFile("layer/a.dat"), record) << "a failed append wrote";
}

TEST_F(FaultInjection, LayerTearsAppendsAsTold) {
  struct Case {
    FaultEffect effect;
    size_t told;  // the count Append returns
    int code;     // its error code
    size_t on_disk;
  };
  const std::string records = Records({{1u, 1.0f}, {2u, 2.0f}});  // 16 bytes
  const size_t part = testing::TornPart(records.size());
  ASSERT_EQ(part, 11u);
  const Case cases[] = {
      {FaultEffect::kFail, 0, kErrorDiskFull, 0},
      {FaultEffect::kFailAfterPart, part, kErrorDiskFull, part},
      {FaultEffect::kShortWriteOk, part, 0, part},
      {FaultEffect::kShortWriteClaimingAll, records.size(), 0, part},
  };
  folder_.MakeFolder("layer");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.effect));
    folder_.Remove("layer/a.dat");
    FaultyOs os(*real_);
    Fault fault;
    fault.call = OsCall::kWrite;
    fault.effect = c.effect;
    os.AddFault(fault);
    auto file = os.CreateRecordFile(folder_.Path("layer/a.dat"));
    ASSERT_TRUE(file.ok());
    const auto written = file.value->Append(records.data(), records.size());
    EXPECT_EQ(written.value, c.told);
    EXPECT_EQ(written.error.code, c.code);
    file.value.reset();
    EXPECT_EQ(folder_.ReadFile("layer/a.dat"), records.substr(0, c.on_disk));
    ASSERT_EQ(os.fired().size(), 1u);
    EXPECT_EQ(os.fired()[0].error.code, c.code);
  }
  for (size_t size : {8u, 16u, 24u, 800u}) {
    SCOPED_TRACE(size);
    EXPECT_NE(testing::TornPart(size) % kDayRecordSize, 0u);
    EXPECT_LT(testing::TornPart(size), size);
  }
}

TEST_F(FaultInjection, LayerCrashLeavesTheDiskAsItIs) {
  const std::string records = Records({{1u, 1.0f}});
  folder_.WriteFile("layer/a.dat", records);
  FaultyOs os(*real_);
  os.CrashAfter(2);
  EXPECT_TRUE(os.FileExists(folder_.Path("layer/a.dat")));  // call 1
  auto file = os.OpenRecordFile(folder_.Path("layer/a.dat"));  // call 2 goes through
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(os.crashed());
  EXPECT_EQ(file.value->Append(records.data(), records.size()).error.code, CrashError().code);
  EXPECT_EQ(file.value->Truncate(0).code, CrashError().code);
  EXPECT_EQ(file.value->Close().code, CrashError().code);
  EXPECT_FALSE(os.FileExists(folder_.Path("layer/a.dat")));
  EXPECT_TRUE(os.ListFolder(folder_.Path("layer")).empty());
  EXPECT_EQ(os.CreateFolders(folder_.Path("layer/b")).code, CrashError().code);
  file.value.reset();
  EXPECT_EQ(os.open_files(), 0);
  EXPECT_TRUE(os.fired().empty());
  EXPECT_EQ(os.total_calls(), 8);
  EXPECT_EQ(folder_.ReadFile("layer/a.dat"), records);
  EXPECT_FALSE(folder_.Exists("layer/b"));
  EXPECT_TRUE(real_->OpenRecordFile(folder_.Path("layer/a.dat")).ok()) << "still held";
}

// ---- undo after a stop, with another program's bytes in a record file -----

// What another program may append to a record file after an install
// stopped: one record, many, bytes that are no records, zeros, a torn
// tail.
struct ForeignBytes {
  const char* what;
  std::string bytes;
};

std::vector<ForeignBytes> ForeignKinds() {
  std::string nineteen;
  for (uint32_t i = 0; i < 19; ++i) nineteen += Records({{20180101u + i, 7.0f + i}});
  std::string random;
  uint32_t state = 2463534242u;
  for (int i = 0; i < 37; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    random += static_cast<char>(state & 0xFF);
  }
  return {{"one record", Records({{20180101u, 3.5f}})},
          {"19 records", nineteen},
          {"37 random bytes", random},
          {"24 zero bytes", std::string(24, '\0')},
          {"a torn tail of 5 bytes", std::string("\x11\x22\x33\x44\x55", 5)}};
}

class UndoAfterAStop : public FaultInjection {
 protected:
  std::u16string LocationPath() const { return folder_.Path("股软位置.ini"); }

  void Install(const Import& import, Os& os) {
    InstallRequest request;
    request.command = import.name == std::string("Orvane") ? InstallCommand::kOrvane
                      : import.name == std::string("DZH") ? InstallCommand::kDzh
                                                          : InstallCommand::kAll;
    request.folders = Folders();
    request.conversions = conversions_;
    request.location_path = LocationPath();
    RunJournaledInstall(request, os, [](const CommandResult&) {});
  }

  UndoResult Undo() { return RunUndo(*real_, LocationPath(), Folders(), false); }

  // The calls a whole journaled install makes.
  int CallsOfAWholeInstall(const Import& import) {
    LayOut();
    folder_.Remove("安装记录");
    FaultyOs counting(*real_);
    Install(import, counting);
    return counting.total_calls();
  }

  // The install's entry names the record file `relative` ("case/...").
  bool Names(const std::string& relative) {
    const std::vector<JournalEntry> entries = ReadJournal(*real_, JournalFolderFor(LocationPath()));
    if (entries.empty()) return false;
    for (const auto& file : entries.front().record_files) {
      if (RelativeRecordPath(file.path) == relative) return true;
    }
    for (const auto& path : entries.front().made_files) {
      if (RelativeRecordPath(path) == relative) return true;
    }
    return false;
  }

  // The tree `before` with `foreign` appended to `file` (made with its
  // folders where it was not there).
  static Tree WithForeign(Tree tree, const std::string& file, const std::string& foreign) {
    tree[file] += foreign;
    for (size_t cut = file.find('/'); cut != std::string::npos; cut = file.find('/', cut + 1)) {
      tree.emplace(file.substr(0, cut + 1), "");
    }
    return tree;
  }
};

// Killed after any call of a journaled install, then another program
// appends to one of the record files, then undo: every foreign byte is
// still there, byte for byte where the other program put it. A file the
// install had not reached is left with the other program's bytes and
// everything else is taken back; a file that holds the install's records
// under the other program's bytes makes undo refuse, changing nothing.
TEST_F(UndoAfterAStop, EveryForeignByteSurvivesAStopAtAnyCall) {
  const std::vector<ForeignBytes> kinds = ForeignKinds();
  for (const Import* import : {&kImports[0], &kImports[1]}) {
    const int total = CallsOfAWholeInstall(*import);
    LayOut();
    folder_.Remove("安装记录");
    const Tree before = ReadTree();
    size_t rounds = 0;
    for (int n = 1; n <= total; ++n) {
      // The record files the stopped install left: each in turn gets the
      // foreign bytes (another kind each time).
      std::vector<std::string> files;
      {
        LayOut();
        folder_.Remove("安装记录");
        FaultyOs killed(*real_);
        killed.CrashAfter(n);
        Install(*import, killed);
        for (const auto& [path, bytes] : ReadTree()) {
          if (EndsWith(path, ".dat")) files.push_back(path);
        }
      }
      for (size_t f = 0; f < files.size(); ++f) {
        const ForeignBytes& foreign = kinds[(static_cast<size_t>(n) + f) % kinds.size()];
        SCOPED_TRACE(std::string(import->name) + ", killed after call " + std::to_string(n) +
                     " of " + std::to_string(total) + ", " + foreign.what + " appended to " +
                     files[f]);
        if (f > 0) {
          LayOut();
          folder_.Remove("安装记录");
          FaultyOs killed(*real_);
          killed.CrashAfter(n);
          Install(*import, killed);
        }
        const Tree stopped = ReadTree();
        ASSERT_TRUE(stopped.count(files[f]));
        ASSERT_TRUE(folder_.AppendToFile(files[f], foreign.bytes));
        const std::string old = before.count(files[f]) ? before.at(files[f]) : std::string();
        const bool reached = stopped.at(files[f]) != old;

        const UndoResult undone = Undo();
        SCOPED_TRACE("undo: " + Utf16ToUtf8(undone.message));
        const Tree after = ReadTree();
        ASSERT_TRUE(after.count(files[f]));
        EXPECT_TRUE(EndsWith(after.at(files[f]), foreign.bytes)) << "foreign bytes lost";
        if (reached) {
          // The install's records lie under the other program's bytes.
          EXPECT_EQ(undone.status, UndoStatus::kRefused);
          EXPECT_EQ(after, WithForeign(stopped, files[f], foreign.bytes));
        } else if (undone.status == UndoStatus::kNothingToUndo) {
          EXPECT_EQ(after, WithForeign(stopped, files[f], foreign.bytes));
          EXPECT_EQ(stopped, before);
        } else {
          // Everything the install did is taken back; the other program's
          // bytes stay behind the file's old records, and are named.
          EXPECT_EQ(undone.status, UndoStatus::kUndone);
          EXPECT_EQ(after, WithForeign(before, files[f], foreign.bytes));
          if (Names(files[f])) {
            EXPECT_TRUE(Contains(undone.message,
                                 Utf8ToUtf16(std::to_string(foreign.bytes.size()) + " 字节")));
          }
        }
        ++rounds;
        if (HasFailure()) return;
      }
    }
    EXPECT_GT(rounds, static_cast<size_t>(total)) << "too few stops left record files";
  }
}

}  // namespace
}  // namespace velmora
