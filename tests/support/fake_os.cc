/*
 * Keeps files, faults, folder listings and locks in memory, so that tests can run file code
 * without a disk and make a chosen step fail. A test fills the maps through calls such as AddFile
 * and FailRead; the open and create calls then look up the path and hand out a handle that works
 * directly on the stored bytes. Handles keep references into those maps, so the FakeOs must
 * outlive them and an entry must not be erased while a handle still uses it. Paths are compared as
 * plain strings, so two spellings of one path are two files. Only the ANSI conversions go to the
 * real system.
 */
#include "tests/support/fake_os.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace velmora::testing {
namespace {

Error NotFound() { return Error{kErrorFileNotFound, u"The system cannot find the file"}; }

// Reads what the file holds at each read, and fails as its faults say at
// that moment: a test may change both while the file is open.
class FakeReadable : public ReadableFile {
 public:
  // Takes the whole fault map rather than one entry, so a fault set after the open is still found.
  // The read limit is copied, so SetMaxReadSize affects only files opened after it.
  FakeReadable(const std::string& bytes, size_t max_read,
               const std::map<std::u16string, FakeOs::Faults>& faults, std::u16string path)
      : bytes_(bytes), max_read_(max_read), faults_(faults), path_(std::move(path)) {}

  Result<size_t> Read(void* buffer, size_t size) override {
    // The position moves by what was delivered, not by what was asked for, so a shortened read is
    // continued at the right byte.
    const Result<size_t> read = ReadAt(pos_, buffer, size);
    pos_ += read.value;
    return read;
  }
  // The same faults at the same offsets as Read.
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t size) override {
    Result<size_t> result;
    // Clamped before the cast, so an offset beyond the end can't be narrowed to a wrong one and
    // simply reads zero bytes.
    const size_t from = static_cast<size_t>(std::min<uint64_t>(offset, bytes_.size()));
    size_t limit = bytes_.size();
    const auto faults = faults_.find(path_);
    if (faults != faults_.end() && faults->second.read.code != 0) {
      // Bytes before read_after are still delivered. With read_after 45, a read of 4 at offset 44
      // gives one byte and the next read fails. If read_after equals the file's length, the error
      // takes the place of the end of the file.
      if (from >= faults->second.read_after) {
        result.error = faults->second.read;
        return result;
      }
      limit = std::min(limit, faults->second.read_after);
    }
    size_t count = std::min(size, limit - std::min(limit, from));
    // Zero stands for no limit; without this test an unset limit would turn each read into an end
    // of file.
    if (max_read_ != 0) count = std::min(count, max_read_);
    std::memcpy(buffer, bytes_.data() + from, count);
    result.value = count;
    return result;
  }

 private:
  const std::string& bytes_;
  size_t max_read_;
  const std::map<std::u16string, FakeOs::Faults>& faults_;
  std::u16string path_;
  size_t pos_ = 0;
};

// Appends straight to the stored bytes, so a test sees the data before Close. The fault pointer is
// taken when the file is created and is null if the path had no fault entry by then, so FailWrite
// has to come before the create.
class FakeWritable : public WritableFile {
 public:
  FakeWritable(std::string& bytes, const FakeOs::Faults* faults)
      : bytes_(bytes), faults_(faults) {}

  Error Write(const void* data, size_t size) override {
    // A failing write stores nothing, not even a part of its data.
    if (faults_ != nullptr && faults_->write.code != 0) return faults_->write;
    bytes_.append(static_cast<const char*>(data), size);
    return {};
  }
  Error Close() override { return {}; }
  Error Flush() override { return {}; }

 private:
  std::string& bytes_;
  const FakeOs::Faults* faults_;
};

// Shares the stored bytes with other handles on the same path, but has a read position of its own.
// Appends go to the end of the bytes and leave that position alone.
class FakeRecord : public RecordFile {
 public:
  FakeRecord(FakeOs& os, std::u16string path, std::string& bytes, const FakeOs::Faults* faults)
      : os_(os), path_(std::move(path)), bytes_(bytes), faults_(faults) {}
  // Removal is done here as well as in Close, so a handle dropped without Close still takes its
  // file away.
  ~FakeRecord() override { RemoveIfAsked(); }

  Result<uint64_t> Size() override {
    Result<uint64_t> result;
    result.value = bytes_.size();
    return result;
  }
  Result<size_t> Read(void* buffer, size_t size) override {
    Result<size_t> result;
    // The fault is tested only against where the read starts; unlike in FakeReadable, a read that
    // begins before read_after is not cut off there.
    if (faults_ != nullptr && faults_->read.code != 0 && pos_ >= faults_->read_after) {
      result.error = faults_->read;
      return result;
    }
    const size_t count = std::min(size, bytes_.size() - std::min(bytes_.size(), pos_));
    std::memcpy(buffer, bytes_.data() + pos_, count);
    pos_ += count;
    result.value = count;
    return result;
  }
  Result<size_t> Append(const void* data, size_t size) override {
    Result<size_t> result;
    if (faults_ != nullptr && faults_->write.code != 0) {
      result.error = faults_->write;
      return result;
    }
    bytes_.append(static_cast<const char*>(data), size);
    result.value = size;
    return result;
  }
  Result<uint64_t> LastAppendEnd() override { return {bytes_.size(), {}}; }
  Error Truncate(uint64_t size) override {
    // Only shortens: a size at or above the current length leaves the bytes as they are.
    if (size < bytes_.size()) bytes_.resize(static_cast<size_t>(size));
    return {};
  }
  // A file to be removed goes here, and its bytes are not touched after.
  Error Close() override {
    RemoveIfAsked();
    return {};
  }
  Error WriteAt(uint64_t offset, const void* data, size_t size) override {
    if (faults_ != nullptr && faults_->write.code != 0) return faults_->write;
    // Overwrites in place and lengthens the file if the data runs past its end: 4 bytes at offset
    // 8 of a 10-byte file make it 12. The offset must not exceed the length, or replace throws
    // std::out_of_range.
    bytes_.replace(static_cast<size_t>(offset), size, static_cast<const char*>(data), size);
    return {};
  }
  // No links here: the path as RealFolderPath spells it.
  Result<std::u16string> FinalPath() override { return os_.RealFolderPath(path_); }
  // Only sets a mark; the file stays visible under its path until Close or the destructor.
  Error RemoveWhenClosed() override {
    remove_ = true;
    return {};
  }

 private:
  FakeOs& os_;
  std::u16string path_;
  std::string& bytes_;
  const FakeOs::Faults* faults_;
  size_t pos_ = 0;
  bool remove_ = false;

  void RemoveIfAsked() {
    if (remove_) os_.RemoveFile(path_);
    // Cleared so that the destructor after a Close does not remove a second time, which could hit
    // a new file created at the same path in between.
    remove_ = false;
  }
};

// Held while it lives; the name is free again when it is destroyed.
class FakeLock : public HeldLock {
 public:
  FakeLock(std::set<std::u16string>& held, std::u16string name)
      : held_(held), name_(std::move(name)) {}
  ~FakeLock() override { held_.erase(name_); }

 private:
  std::set<std::u16string>& held_;
  std::u16string name_;
};

}  // namespace

// Never waits: a name already in the set is refused at once, even if the same test holds it. The
// returned object is the lock, so dropping it frees the name.
Result<std::unique_ptr<HeldLock>> FakeOs::TryLock(const std::u16string& name) {
  if (!held_locks_.insert(name).second) {
    return {nullptr, Error{kErrorSharingViolation,
                           u"The process cannot access the file because it is being used "
                           u"by another process"}};
  }
  return {std::make_unique<FakeLock>(held_locks_, name), {}};
}

Result<std::unique_ptr<HeldLock>> FakeOs::TryLockFile(const std::u16string& path) {
  // The prefix keeps file locks apart from named locks, as both live in one set. The file itself
  // does not have to exist.
  return TryLock(u"file:" + path);
}

// Resolves the path by its text alone, without asking whether the folder exists. "C:/src/../a/"
// gives the parts "C:" and "src", drops "src" at "..", adds "a" and returns "C:\a": separators
// become backslashes and a trailing one is lost.
Result<std::u16string> FakeOs::RealFolderPath(const std::u16string& folder) {
  if (folder.empty()) return Failed<std::u16string>(NotFound());
  const bool rooted = folder[0] == u'\\' || folder[0] == u'/';
  std::vector<std::u16string> parts;
  std::u16string part;
  // Runs one step past the end, so that a last part without a separator behind it is also added.
  for (size_t i = 0; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != u'\\' && folder[i] != u'/') {
      part += folder[i];
      continue;
    }
    // A drive ("C:") is never taken back.
    if (part == u"..") {
      // A rooted path may lose all its parts, while a path without a root keeps its first one.
      if (parts.size() > (rooted ? 0u : 1u)) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    part.clear();
  }
  std::u16string real = rooted ? u"\\" : u"";
  for (size_t i = 0; i < parts.size(); ++i) real += (i == 0 ? u"" : u"\\") + parts[i];
  return Succeeded(std::move(real));
}

FakeOs::FakeOs() : system_(MakeSystemOs()) {}

void FakeOs::AddFile(const std::u16string& path, std::string bytes) {
  // Assigns to an existing entry in place, so a reader that is already open sees the new bytes at
  // its next read.
  files_[path] = std::move(bytes);
}

bool FakeOs::HasFile(const std::u16string& path) const { return files_.count(path) != 0; }

// A missing file and an empty one both give an empty string; HasFile tells them apart.
std::string FakeOs::FileBytes(const std::u16string& path) const {
  const auto found = files_.find(path);
  return found == files_.end() ? std::string() : found->second;
}

void FakeOs::FailOpen(const std::u16string& path, Error error) {
  // Indexing creates the entry if needed and leaves its other faults alone, so open, read and
  // write faults can be combined on one path. The file itself need not exist.
  faults_[path].open = std::move(error);
}

void FakeOs::FailRead(const std::u16string& path, size_t after, Error error) {
  faults_[path].read_after = after;
  faults_[path].read = std::move(error);
}

void FakeOs::FailWrite(const std::u16string& path, Error error) {
  faults_[path].write = std::move(error);
}

void FakeOs::SetListing(const std::u16string& folder, std::vector<DirEntry> entries) {
  listings_[folder] = std::move(entries);
}

const FakeOs::Faults* FakeOs::FaultsOf(const std::u16string& path) const {
  const auto found = faults_.find(path);
  return found == faults_.end() ? nullptr : &found->second;
}

std::vector<DirEntry> FakeOs::ListFolder(const std::u16string& folder) {
  // Recorded before the lookup, so folders without a listing show up in the record too.
  listed_folders_.push_back(folder);
  const auto found = listings_.find(folder);
  return found == listings_.end() ? std::vector<DirEntry>() : found->second;
}

bool FakeOs::FileExists(const std::u16string& path) { return HasFile(path); }



// Records the request and reports success; creating a file does not depend on it.
Error FakeOs::CreateFolders(const std::u16string& path) {
  created_folders_.push_back(path);
  return {};
}

Result<std::unique_ptr<ReadableFile>> FakeOs::OpenForReading(const std::u16string& path) {
  Result<std::unique_ptr<ReadableFile>> result;
  const Faults* faults = FaultsOf(path);
  // The fault goes first, so FailOpen also works for a path that was never added.
  if (faults != nullptr && faults->open.code != 0) {
    result.error = faults->open;
  } else if (!HasFile(path)) {
    result.error = NotFound();
  } else {
    result.value = std::make_unique<FakeReadable>(files_[path], max_read_size_, faults_, path);
  }
  return result;
}

Result<std::unique_ptr<WritableFile>> FakeOs::CreateTextFile(const std::u16string& path) {
  Result<std::unique_ptr<WritableFile>> result;
  const Faults* faults = FaultsOf(path);
  if (faults != nullptr && faults->open.code != 0) {
    result.error = faults->open;
    return result;
  }
  std::string& bytes = files_[path];
  // The old bytes are gone as soon as the create succeeds, before the first write. With an open
  // fault the method has already returned and they are kept.
  bytes.clear();
  result.value = std::make_unique<FakeWritable>(bytes, faults);
  return result;
}

Result<std::unique_ptr<WritableFile>> FakeOs::CreateNewTextFile(const std::u16string& path) {
  const Faults* faults = FaultsOf(path);
  // An open fault takes precedence over an existing file and is reported by CreateTextFile below.
  // Otherwise an existing file is refused with its bytes untouched.
  if ((faults == nullptr || faults->open.code == 0) && HasFile(path)) {
    return {nullptr, Error{kErrorFileExists, u"The file exists"}};
  }
  return CreateTextFile(path);
}

Result<std::unique_ptr<RecordFile>> FakeOs::OpenRecordFile(const std::u16string& path) {
  Result<std::unique_ptr<RecordFile>> result;
  const Faults* faults = FaultsOf(path);
  // A missing file is not found whatever else is wrong with its path; the
  // create that follows meets the fault.
  if (!HasFile(path)) {
    result.error = NotFound();
  } else if (faults != nullptr && faults->open.code != 0) {
    result.error = faults->open;
  } else {
    result.value = std::make_unique<FakeRecord>(*this, path, files_[path], faults);
  }
  return result;
}

Result<std::unique_ptr<RecordFile>> FakeOs::OpenRemovableRecordFile(const std::u16string& path) {
  return OpenRecordFile(path);
}

Result<std::unique_ptr<RecordFile>> FakeOs::CreateRecordFile(const std::u16string& path) {
  Result<std::unique_ptr<RecordFile>> result;
  const Faults* faults = FaultsOf(path);
  if (faults != nullptr && faults->open.code != 0) {
    result.error = faults->open;
  } else if (HasFile(path)) {
    result.error = Error{kErrorFileExists, u"The file exists"};
  } else {
    // Indexing adds the empty entry, so the file exists from here on even if nothing is ever
    // written.
    result.value = std::make_unique<FakeRecord>(*this, path, files_[path], faults);
  }
  return result;
}

Result<OpenedOrCreatedRecordFile> FakeOs::OpenOrCreateRecordFile(const std::u16string& path) {
  // Must be decided before the call, since a successful create makes HasFile true. It tells which
  // call was made even when that call fails, so the error has to be checked first.
  const bool created = !HasFile(path);
  auto file = created ? CreateRecordFile(path) : OpenRecordFile(path);
  return {OpenedOrCreatedRecordFile{std::move(file.value), created}, file.error};
}

std::u16string FakeOs::DecodeAnsi(std::string_view bytes) { return system_->DecodeAnsi(bytes); }

std::string FakeOs::EncodeAnsi(std::u16string_view text) { return system_->EncodeAnsi(text); }

// Folders are what CreateFolders was asked for and the folders of files.
bool FakeOs::FolderExists(const std::u16string& path) {
  std::u16string folder = path;
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  for (const auto& made : created_folders_) {
    if (made == folder || made == folder + u"\\") return true;
  }
  for (const auto& [file, bytes] : files_) {
    // The character after the prefix must be a separator, otherwise "C:\src" would be found
    // through a file in "C:\srcx".
    if (file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
        (file[folder.size()] == u'\\' || file[folder.size()] == u'/')) {
      return true;
    }
  }
  return false;
}

Error FakeOs::RemoveFile(const std::u16string& path) {
  if (files_.erase(path) == 0) return {2, u"The system cannot find the file specified"};
  return {};
}

// Never removes anything: a folder that exists is always reported as not empty, even when no file
// lies in it.
Error FakeOs::RemoveEmptyFolder(const std::u16string& path) {
  if (!FolderExists(path)) return {2, u"The system cannot find the file specified"};
  return {145, u"The directory is not empty"};
}

Error FakeOs::ReplaceFile(const std::u16string& from, const std::u16string& to) {
  const auto moved = files_.find(from);
  if (moved == files_.end()) return {2, u"The system cannot find the file specified"};
  // A fault on opening the target makes the replacement fail before anything is moved, so both
  // files stay as they were.
  if (const Faults* faults = FaultsOf(to); faults != nullptr && faults->open.code != 0) {
    return faults->open;
  }
  // The bytes are moved out before the erase destroys their entry. Faults belong to the path and
  // do not travel with the bytes.
  std::string bytes = std::move(moved->second);
  files_.erase(moved);
  files_[to] = std::move(bytes);
  return {};
}

}  // namespace velmora::testing
