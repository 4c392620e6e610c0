// An in-memory `Os` for tests that need what a real disk cannot easily
// give: a listing with a chosen order and chosen entries (as the system's
// own wildcard match would return them), a file that exists but cannot be
// opened, short reads, or a read or write that fails midway. The ANSI code
// page is the real system's, so encodings match the build's own layer.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/os.h"

namespace velmora::testing {

class FakeOs : public Os {
 public:
  FakeOs();

  // Files are keyed by their full path exactly as the engine spells it.
  void AddFile(const std::u16string& path, std::string bytes);
  bool HasFile(const std::u16string& path) const;
  // The bytes of a file; empty when there is none.
  std::string FileBytes(const std::u16string& path) const;

  // Every open or create of `path` fails with `error` (the file still
  // exists for FileExists); a missing record file is not found by the
  // open, and its create fails.
  void FailOpen(const std::u16string& path, Error error);
  // Reading `path` fails with `error` once `after` bytes have been read.
  // A file open for reading reads what AddFile last gave and fails as
  // FailRead last said, also when they came after it was opened.
  void FailRead(const std::u16string& path, size_t after, Error error);
  // Every write to `path` fails with `error`, and nothing reaches the file.
  void FailWrite(const std::u16string& path, Error error);
  // Each read returns at most this many bytes (0: as many as asked).
  void SetMaxReadSize(size_t size) { max_read_size_ = size; }

  // What ListFolder returns for exactly this folder; any other folder gives
  // an empty list.
  void SetListing(const std::u16string& folder, std::vector<DirEntry> entries);
  // Every folder listed, in order.
  const std::vector<std::u16string>& listed_folders() const { return listed_folders_; }

  void SetExecutableFolder(std::u16string folder) { executable_folder_ = std::move(folder); }
  void SetDecimalSeparator(char16_t separator) { decimal_separator_ = separator; }
  void SetRecordFilesHeldAtOnce(size_t count) { held_at_once_ = count; }

  std::vector<DirEntry> ListFolder(const std::u16string& folder) override;
  bool FileExists(const std::u16string& path) override;
  Error CreateFolders(const std::u16string& path) override;
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path) override;
  Result<std::unique_ptr<WritableFile>> CreateTextFile(const std::u16string& path) override;
  // Fails with kErrorFileExists where a file is; FailOpen's error first.
  Result<std::unique_ptr<WritableFile>> CreateNewTextFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> OpenRecordFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> OpenRemovableRecordFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> CreateRecordFile(const std::u16string& path) override;
  Result<OpenedOrCreatedRecordFile> OpenOrCreateRecordFile(const std::u16string& path) override;
  std::u16string DecodeAnsi(std::string_view bytes) override;
  std::string EncodeAnsi(std::u16string_view text) override;
  char16_t DecimalSeparator() override { return decimal_separator_; }
  std::u16string ExecutableFolder() override { return executable_folder_; }
  size_t RecordFilesHeldAtOnce() override { return held_at_once_; }
  // A lock only this FakeOs sees, held until the returned object goes.
  Result<std::unique_ptr<HeldLock>> TryLock(const std::u16string& name) override;
  // The same, keyed by the path (no file is made).
  Result<std::unique_ptr<HeldLock>> TryLockFile(const std::u16string& path) override;
  // The folder spelt as a system would resolve it, from the text alone (no
  // links to follow, any folder exists): one kind of separator, "." parts
  // and doubled or trailing separators gone, ".." taking back the part
  // before it. An empty path is not found.
  Result<std::u16string> RealFolderPath(const std::u16string& folder) override;
  bool FolderExists(const std::u16string& path) override;
  Error RemoveFile(const std::u16string& path) override;
  Error RemoveEmptyFolder(const std::u16string& path) override;
  Error ReplaceFile(const std::u16string& from, const std::u16string& to) override;

  // The folders CreateFolders was asked for, in order.
  const std::vector<std::u16string>& created_folders() const { return created_folders_; }

  struct Faults {
    Error open;
    size_t read_after = static_cast<size_t>(-1);
    Error read;
    Error write;
  };

 private:
  const Faults* FaultsOf(const std::u16string& path) const;

  size_t held_at_once_ = 8192;
  std::unique_ptr<Os> system_;  // only for the ANSI code page
  std::map<std::u16string, std::string> files_;
  std::map<std::u16string, Faults> faults_;
  std::map<std::u16string, std::vector<DirEntry>> listings_;
  std::vector<std::u16string> listed_folders_;
  std::vector<std::u16string> created_folders_;
  std::set<std::u16string> held_locks_;
  std::u16string executable_folder_ = u"C:\\Velmora\\";
  char16_t decimal_separator_ = u'.';
  size_t max_read_size_ = 0;
};

}  // namespace velmora::testing
