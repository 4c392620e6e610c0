// An `Os` that lets a command run to its end without changing anything, for
// the dry run of `correct`: reads go to the real system, and everything a
// command would write (folders, text copies, record files created, appended
// or overwritten) is kept in memory instead, where the same command's later
// reads see it. A record file is read whole from the real disk at its first
// open (so a held file fails as it would) and lives in memory from then on.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"

namespace velmora {

class PreviewOs : public Os {
 public:
  explicit PreviewOs(Os& real) : real_(real) {}

  std::vector<DirEntry> ListFolder(const std::u16string& folder) override;
  bool FileExists(const std::u16string& path) override;
  Error CreateFolders(const std::u16string& path) override;
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path) override;
  Result<std::unique_ptr<WritableFile>> CreateTextFile(const std::u16string& path) override;
  // New in memory unless this run wrote the path already; what the disk
  // holds there is not looked at (the real run refuses what is not a file).
  Result<std::unique_ptr<WritableFile>> CreateNewTextFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> OpenRecordFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> OpenRemovableRecordFile(const std::u16string& path) override;
  Result<std::unique_ptr<RecordFile>> CreateRecordFile(const std::u16string& path) override;
  Result<OpenedOrCreatedRecordFile> OpenOrCreateRecordFile(const std::u16string& path) override;
  std::u16string DecodeAnsi(std::string_view bytes) override { return real_.DecodeAnsi(bytes); }
  std::string EncodeAnsi(std::u16string_view text) override { return real_.EncodeAnsi(text); }
  char16_t DecimalSeparator() override { return real_.DecimalSeparator(); }
  std::u16string ExecutableFolder() override { return real_.ExecutableFolder(); }
  bool PathsIgnoreLetterCase() override { return real_.PathsIgnoreLetterCase(); }
  size_t RecordFilesHeldAtOnce() override { return real_.RecordFilesHeldAtOnce(); }
  Result<std::unique_ptr<HeldLock>> TryLock(const std::u16string& name) override {
    return real_.TryLock(name);
  }
  Result<std::unique_ptr<HeldLock>> TryLockFile(const std::u16string& path) override {
    return real_.TryLockFile(path);
  }
  Result<std::u16string> RealFolderPath(const std::u16string& folder) override {
    return real_.RealFolderPath(folder);
  }
  bool FolderExists(const std::u16string& path) override;
  Error RemoveFile(const std::u16string& path) override;
  Error RemoveEmptyFolder(const std::u16string& path) override;
  Error ReplaceFile(const std::u16string& from, const std::u16string& to) override;

 private:
  Os& real_;
  std::map<std::u16string, std::string> files_;  // what the command wrote, by path
  std::set<std::u16string> folders_;             // the folders it made
};

}  // namespace velmora
