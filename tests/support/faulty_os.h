// An `Os` that wraps a real one and makes chosen calls fail, for proving
// that an import loses nothing when the disk or the system lets it down.
//
// Calls are counted per kind. A fault names a kind and the Nth call of it,
// and fails that call once or from then on; a write can also let a part of
// the data reach the disk first, or report such a short write as success.
// A simulated crash lets the Nth call of any kind go through and then fails
// every later call without touching the disk, as if the process had died
// there: the files stay exactly as they are. Files that are not faulted go
// to the real layer unchanged. A hook can also run just before a chosen call
// reaches the real layer, to play another program that changes a file
// between two of the engine's calls. Plain C++, so it runs natively and
// under Wine.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"

namespace velmora::testing {

// The kinds of calls that are counted and can fail.
enum class OsCall {
  kOpen,           // OpenForReading, OpenRecordFile, OpenRemovableRecordFile
  kCreate,         // CreateTextFile, CreateNewTextFile, CreateRecordFile
  kRead,           // Read of any file
  kWrite,          // WritableFile::Write, RecordFile::Append and WriteAt
  kSize,           // RecordFile::Size
  kTruncate,       // RecordFile::Truncate
  kClose,          // Close of a record file nothing was appended to
  kFlush,          // Close or Flush of a text file, Close of a record file appended to
  kCreateFolders,  // CreateFolders
  kList,           // ListFolder (counted; fails only after a crash)
  kExists,         // FileExists, FolderExists (counted; fail only after a crash)
  kRemove,         // RemoveFile, RemoveEmptyFolder, RecordFile::RemoveWhenClosed
  kReplace,        // ReplaceFile
};
inline constexpr size_t kOsCallKinds = 13;

const char* OsCallName(OsCall call);

// What a faulted call does.
enum class FaultEffect {
  kFail,                   // fails; nothing reaches the disk
  kFailAfterPart,          // write: a part reaches the disk, then it fails (the count is told)
  kShortWriteOk,           // Append: a part reaches the disk; success with the smaller count
  kShortWriteClaimingAll,  // Append: a part reaches the disk; success with the full count
  // Append: another program that takes no lock changes the file first, then
  // the whole write goes in.
  kForeignAppendFirst,    // it appends kForeignRecord
  kForeignTruncateFirst,  // it cuts the file's last 8 bytes off
};

// The record another program appends for kForeignAppendFirst: key 1, 0.0.
inline constexpr char kForeignRecord[8] = {1, 0, 0, 0, 0, 0, 0, 0};

// Which files a fault concerns; calls on other files go through uncounted.
enum class FileScope { kAll, kRecordFiles, kTextFiles };

struct Fault {
  OsCall call = OsCall::kOpen;
  int nth = 1;              // the Nth call of that kind, from 1
  bool persistent = false;  // false: only that call; true: it and every later one
  FaultEffect effect = FaultEffect::kFail;
  Error error;            // code 0: the usual error for the kind (DefaultError)
  FileScope files = FileScope::kAll;  // the calls that count and fail
};

// A realistic system error for a failing call of `call`'s kind.
Error DefaultError(OsCall call);
// The error every call gets after a simulated crash.
Error CrashError();

// One fault that struck: which call, on which path, with what error.
struct FiredFault {
  OsCall call = OsCall::kOpen;
  FaultEffect effect = FaultEffect::kFail;
  std::u16string path;  // the file or folder of the call
  bool record_file = false;  // the call concerned a day-record file
  Error error;             // what the call reported (code 0 for a short write told as success)
  uint64_t size_at_open = 0;  // a record file's length when this handle opened it
};

// One counted call, in the order the engine made it.
struct LoggedCall {
  OsCall call = OsCall::kOpen;
  std::u16string path;       // the file or folder of the call
  bool record_file = false;  // the call concerned a day-record file
};

// How much of `size` bytes a write lets through before it tears: never a
// whole number of 8-byte records, never all of it.
size_t TornPart(size_t size);

class FaultyOs : public Os {
 public:
  explicit FaultyOs(Os& real);
  ~FaultyOs() override;
  FaultyOs(const FaultyOs&) = delete;
  FaultyOs& operator=(const FaultyOs&) = delete;

  void AddFault(const Fault& fault);
  // The Nth call of any kind goes through; every call after it fails.
  void CrashAfter(int total_calls);
  // Runs `hook` with the path just before each call of `call`'s kind that
  // goes on to the real layer (one a fault strikes does not), until the
  // hook returns true: another program changing a file between two of the
  // engine's calls.
  using Hook = std::function<bool(const std::u16string& path)>;
  void RunBefore(OsCall call, Hook hook);

  int calls(OsCall call) const { return counts_[static_cast<size_t>(call)]; }
  int total_calls() const { return total_; }
  bool crashed() const { return crashed_; }
  // Every counted call, in order, faulted or not: what a test reads to
  // check the order of an install's steps.
  const std::vector<LoggedCall>& call_log() const { return call_log_; }
  // Every fault that struck, in order (a crash is not listed).
  const std::vector<FiredFault>& fired() const { return fired_; }
  // Files opened or created through this layer and not yet destroyed.
  int open_files() const { return open_files_; }
  // How often a real path was asked for: of a folder (or a file) by its
  // path, and of an open record file by its handle. Counted apart from the
  // calls above, never faulted.
  int real_folder_paths() const { return real_folder_paths_; }
  int final_paths() const { return final_paths_; }

  std::vector<DirEntry> ListFolder(const std::u16string& folder) override;
  bool FileExists(const std::u16string& path) override;
  Error CreateFolders(const std::u16string& path) override;
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path) override;
  Result<std::unique_ptr<WritableFile>> CreateTextFile(const std::u16string& path) override;
  Result<std::unique_ptr<WritableFile>> CreateNewTextFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> OpenRecordFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> OpenRemovableRecordFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> CreateRecordFile(const std::u16string& path) override;
  // Counted and faulted as the open or the create it turns out to be.
  Result<OpenedOrCreatedRecordFile> OpenOrCreateRecordFile(const std::u16string& path) override;
  std::u16string DecodeAnsi(std::string_view bytes) override;
  std::string EncodeAnsi(std::u16string_view text) override;
  char16_t DecimalSeparator() override;
  std::u16string ExecutableFolder() override;
  bool PathsIgnoreLetterCase() override;
  // What SetRecordFilesHeldAtOnce set: by default 1, so an import holds its
  // first record file from its first line to its append and closes and
  // opens again every other.
  size_t RecordFilesHeldAtOnce() override { return held_at_once_; }
  void SetRecordFilesHeldAtOnce(size_t count) { held_at_once_ = count; }
  // These go to the real layer; never faulted or counted (RealFolderPath
  // only in real_folder_paths()).
  Result<std::unique_ptr<HeldLock>> TryLock(const std::u16string& name) override;
  Result<std::unique_ptr<HeldLock>> TryLockFile(const std::u16string& path) override;
  Result<std::u16string> RealFolderPath(const std::u16string& folder) override;
  bool FolderExists(const std::u16string& path) override;
  Error RemoveFile(const std::u16string& path) override;
  Error RemoveEmptyFolder(const std::u16string& path) override;
  Error ReplaceFile(const std::u16string& from, const std::u16string& to) override;

  // Used by the file wrappers. Counts the call and returns the fault that
  // strikes it (recorded in fired()), the crash's own fault after a crash,
  // or nullptr.
  const Fault* Enter(OsCall call, const std::u16string& path, bool record_file,
                     uint64_t size_at_open = 0);
  void FileOpened() { ++open_files_; }
  void FileDestroyed() { --open_files_; }
  void CountFinalPath() { ++final_paths_; }

 private:
  Os& real_;
  struct Rule {
    Fault fault;
    int seen = 0;  // calls this rule applies to, so far
  };
  std::vector<Rule> rules_;
  struct PendingHook {
    OsCall call;
    Hook hook;
    bool done = false;
  };
  std::vector<PendingHook> hooks_;
  std::array<int, kOsCallKinds> counts_{};
  int total_ = 0;
  int crash_after_ = 0;  // 0: no crash
  bool crashed_ = false;
  Fault crash_fault_;
  std::vector<FiredFault> fired_;
  std::vector<LoggedCall> call_log_;
  size_t held_at_once_ = 1;
  int open_files_ = 0;
  int real_folder_paths_ = 0;
  int final_paths_ = 0;
};

}  // namespace velmora::testing
