/*
 * Keeps what a command writes in memory as byte strings and consults the real Os for the rest.
 * files_ maps the exact path text to the bytes, and the Memory classes are handles holding a
 * reference to one of those strings, so bytes written through one are seen by others on the same
 * path. std::map keeps references to its values valid across inserts, which lets handles stay open
 * while files are added. Erasing an entry, as ReplaceFile does, ends the handles on it, so they
 * must not be used afterwards.
 */
#include "os/preview_os.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/text_helpers.h"
#include "os/whole_file.h"

namespace velmora {
namespace {


class MemoryReader : public ReadableFile {
 public:
  explicit MemoryReader(const std::string& bytes) : bytes_(bytes) {}
  Result<size_t> Read(void* buffer, size_t size) override {
    const Result<size_t> read = ReadAt(at_, buffer, size);
    at_ += read.value;
    return read;
  }
  // Leaves at_ alone, so positioned reads can be mixed with Read. Testing the offset first keeps
  // both the narrowing cast and the subtraction in range: with 10 bytes, offset 8 and size 4 the
  // count is 2, and offset 10 gives 0, the sign of the end.
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t size) override {
    if (offset >= bytes_.size()) return {0, {}};
    const size_t from = static_cast<size_t>(offset);
    const size_t count = std::min(size, bytes_.size() - from);
    std::memcpy(buffer, bytes_.data() + from, count);
    return {count, {}};
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

class MemoryWriter : public WritableFile {
 public:
  explicit MemoryWriter(std::string& bytes) : bytes_(bytes) {}
  Error Write(const void* data, size_t size) override {
    bytes_.append(static_cast<const char*>(data), size);
    return {};
  }
  Error Close() override { return {}; }
  Error Flush() override { return {}; }

 private:
  std::string& bytes_;
};

// Handles on one path share the bytes, but each has its own read position at_, which only Read
// moves; Append goes to the end wherever at_ stands.
class MemoryRecordFile : public RecordFile {
 public:
  MemoryRecordFile(std::string& bytes, Os& real, std::u16string path)
      : bytes_(bytes), real_(real), path_(std::move(path)) {}
  Result<uint64_t> Size() override { return {bytes_.size(), {}}; }
  Result<size_t> Read(void* buffer, size_t size) override {
    // The inner min stops the unsigned subtraction from wrapping when Truncate has cut the bytes
    // below at_: at_ 24 with 16 bytes left gives a count of 0.
    const size_t count = std::min(size, bytes_.size() - std::min(at_, bytes_.size()));
    std::memcpy(buffer, bytes_.data() + at_, count);
    at_ += count;
    return {count, {}};
  }
  Result<size_t> Append(const void* data, size_t size) override {
    bytes_.append(static_cast<const char*>(data), size);
    return {size, {}};
  }
  Result<uint64_t> LastAppendEnd() override { return {bytes_.size(), {}}; }
  // Only shortens; a size at or past the current length changes nothing and still succeeds.
  Error Truncate(uint64_t size) override {
    if (size < bytes_.size()) bytes_.resize(static_cast<size_t>(size));
    return {};
  }
  Error Close() override { return {}; }
  Error WriteAt(uint64_t offset, const void* data, size_t size) override {
    // Replaces as many bytes as it inserts, so overwriting 8 bytes at offset 8 of 24 keeps the
    // length at 24. The offset must not lie past the end, where std::string::replace throws.
    bytes_.replace(static_cast<size_t>(offset), size, static_cast<const char*>(data), size);
    return {};
  }
  // Where the file lies on the disk; one this run made lies nowhere yet.
  Result<std::u16string> FinalPath() override { return real_.RealFolderPath(path_); }
  // As PreviewOs::RemoveFile: a dry run removes nothing.
  Error RemoveWhenClosed() override {
    return {kErrorFileNotFound, u"The system cannot find the file specified"};
  }

 private:
  std::string& bytes_;
  Os& real_;
  std::u16string path_;
  size_t at_ = 0;
};

// Brings folder paths to one spelling, so that "a\b\" and "a\b" compare equal; folders_ holds only
// paths trimmed this way at their end.
std::u16string WithoutTrailingSeparators(std::u16string path) {
  while (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

}  // namespace

std::vector<DirEntry> PreviewOs::ListFolder(const std::u16string& folder_path) {
  std::vector<DirEntry> entries = real_.ListFolder(folder_path);
  // Files the command wrote in that folder (the text copies a one-click
  // install's DZH part lists).
  const std::u16string folder = WithoutTrailingSeparators(folder_path);
  for (const auto& [path, bytes] : files_) {
    const size_t name_at = path.find_last_of(u"\\/");
    // A path without a separator names no folder and is passed over. Comparing the whole parent
    // path leaves out files in deeper folders.
    if (name_at == std::u16string::npos ||
        WithoutTrailingSeparators(path.substr(0, name_at)) != folder) {
      continue;
    }
    const std::u16string name = path.substr(name_at + 1);
    // A record file opened from the disk is in files_ as well as in the real listing, so without
    // this check it would appear twice.
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const DirEntry& entry) { return entry.name == name; });
    if (!listed) entries.push_back(DirEntry{name, false});
  }
  return entries;
}

bool PreviewOs::FileExists(const std::u16string& path) {
  return files_.count(path) != 0 || real_.FileExists(path);
}

bool PreviewOs::FolderExists(const std::u16string& path) {
  return folders_.count(WithoutTrailingSeparators(path)) != 0 || real_.FolderExists(path);
}

// Climbs from the innermost folder to the first one that really exists, noting each missing level.
// With only "C:\a" on the disk, "C:\a\b\c" adds "C:\a\b\c" and then "C:\a\b", so FolderExists
// afterwards answers true for both.
Error PreviewOs::CreateFolders(const std::u16string& path) {
  std::u16string folder = WithoutTrailingSeparators(path);
  while (!folder.empty() && !real_.FolderExists(folder)) {
    folders_.insert(folder);
    const size_t cut = folder.find_last_of(u"\\/");
    if (cut == std::u16string::npos || cut == 0) break;
    folder.resize(cut);
  }
  return {};
}

Result<std::unique_ptr<ReadableFile>> PreviewOs::OpenForReading(const std::u16string& path) {
  const auto written = files_.find(path);
  if (written == files_.end()) return real_.OpenForReading(path);
  return {std::make_unique<MemoryReader>(written->second), {}};
}

Result<std::unique_ptr<WritableFile>> PreviewOs::CreateTextFile(const std::u16string& path) {
  // Makes the entry or reuses the one there; clearing it in place keeps its address, so handles
  // already open on the path stay attached.
  std::string& bytes = files_[path];
  bytes.clear();
  return {std::make_unique<MemoryWriter>(bytes), {}};
}

Result<std::unique_ptr<WritableFile>> PreviewOs::CreateNewTextFile(const std::u16string& path) {
  if (files_.count(path) != 0) return {nullptr, {kErrorFileExists, u"The file exists"}};
  return CreateTextFile(path);
}

Result<std::unique_ptr<RecordFile>> PreviewOs::OpenRecordFile(const std::u16string& path) {
  auto known = files_.find(path);
  if (known == files_.end()) {
    // The bytes enter files_ only after open, read and close have all succeeded. A failure leaves
    // no entry, and the next open tries the disk again.
    auto opened = real_.OpenRecordFile(path);
    if (!opened.ok()) return {nullptr, opened.error};
    Result<std::string> bytes = ReadToEnd(*opened.value);
    if (!bytes.ok()) return {nullptr, bytes.error};
    const Error closed = opened.value->Close();
    if (closed.failed()) return {nullptr, closed};
    known = files_.emplace(path, std::move(bytes.value)).first;
  }
  return {std::make_unique<MemoryRecordFile>(known->second, real_, path), {}};
}

Result<std::unique_ptr<RecordFile>> PreviewOs::OpenRemovableRecordFile(const std::u16string& path) {
  return OpenRecordFile(path);
}

// Refuses a path found in memory or on the disk, and needs the parent folder, which may be one
// that CreateFolders only noted.
Result<std::unique_ptr<RecordFile>> PreviewOs::CreateRecordFile(const std::u16string& path) {
  if (FileExists(path)) return {nullptr, {kErrorFileExists, u"The file exists"}};
  if (!FolderExists(path.substr(0, path.find_last_of(u"\\/")))) {
    return {nullptr, {kErrorPathNotFound, u"The system cannot find the path specified"}};
  }
  return {std::make_unique<MemoryRecordFile>(files_[path], real_, path), {}};
}

Result<OpenedOrCreatedRecordFile> PreviewOs::OpenOrCreateRecordFile(const std::u16string& path) {
  OpenedOrCreatedRecordFile opened;
  // Has to be asked before the file is made, since CreateRecordFile adds the path to files_ and
  // FileExists would then be true.
  opened.created = !FileExists(path);
  auto file = opened.created ? CreateRecordFile(path) : OpenRecordFile(path);
  if (!file.ok()) return {std::move(opened), file.error};
  opened.file = std::move(file.value);
  return {std::move(opened), {}};
}

Error PreviewOs::RemoveFile(const std::u16string&) {
  return {kErrorFileNotFound, u"The system cannot find the file specified"};
}

Error PreviewOs::RemoveEmptyFolder(const std::u16string&) {
  return {kErrorFileNotFound, u"The system cannot find the file specified"};
}

// A file this run wrote takes the other's place in memory.
Error PreviewOs::ReplaceFile(const std::u16string& from, const std::u16string& to) {
  const auto moved = files_.find(from);
  if (moved == files_.end()) return {kErrorFileNotFound, u"The system cannot find the file specified"};
  // The bytes are taken out before the erase destroys their string. Anything files_ held under
  // `to` is overwritten, and later opens of `to` find these bytes before the disk's.
  std::string bytes = std::move(moved->second);
  files_.erase(moved);
  files_[to] = std::move(bytes);
  return {};
}

}  // namespace velmora
