#include "import/day_record_files.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "import/record_append.h"
#include "import/source_names.h"
#include "import/system_texts.h"
#include "os/unicode.h"

namespace velmora {
namespace {

// The pending records whose days the file does not hold yet, in line order.
std::string NewRecords(const std::string& pending, const std::vector<uint32_t>& existing) {
  if (existing.empty()) return pending;
  std::string fresh;
  fresh.reserve(pending.size());
  for (size_t at = 0; at < pending.size(); at += kDayRecordSize) {
    const auto* record = reinterpret_cast<const unsigned char*>(pending.data() + at);
    if (!std::binary_search(existing.begin(), existing.end(), DecodeDayRecord(record).key)) {
      fresh.append(pending, at, kDayRecordSize);
    }
  }
  return fresh;
}

// The sorted keys of the whole file. Another program may have written since
// the file was first looked at; appending then could double a day, so a
// length other than `expected` fails.
Result<std::vector<uint32_t>> ReadKeys(RecordFile& file, const std::u16string& path,
                                       uint64_t expected) {
  std::string content;
  content.reserve(static_cast<size_t>(expected));
  char buffer[1 << 16];
  for (;;) {
    auto read = file.Read(buffer, sizeof(buffer));
    if (!read.ok()) {
      return Failed<std::vector<uint32_t>>(FileError(FileVerb::kOpen, path, read.error));
    }
    if (read.value == 0) break;
    content.append(buffer, read.value);
  }
  if (content.size() != expected) {
    return Failed<std::vector<uint32_t>>(Error{0, ChangedRecordFileMessage(path)});
  }
  std::vector<uint32_t> keys = RecordKeys(content);
  std::sort(keys.begin(), keys.end());
  return Succeeded(std::move(keys));
}

}  // namespace

Result<RecordFileLook> InspectRecordFile(Os& os, const std::u16string& path,
                                         MissingRecordFile missing) {
  RecordFileLook look;
  look.exists = os.FileExists(path);
  if (!look.exists && missing == MissingRecordFile::kLeave) {
    // The install would create it: a folder (or another entry that is no
    // file) in its place makes that fail, which a look for reading shows
    // without making anything.
    const auto opened = os.OpenForReading(path);
    if (opened.error.code == kErrorNotRegularFile) {
      return Failed<RecordFileLook>(FileError(FileVerb::kCreate, path, opened.error));
    }
    return Succeeded(look);
  }
  auto opened = look.exists ? os.OpenRecordFile(path) : os.CreateRecordFile(path);
  if (!opened.ok()) {
    return Failed<RecordFileLook>(
        FileError(look.exists ? FileVerb::kOpen : FileVerb::kCreate, path, opened.error));
  }
  RecordFile& file = *opened.value;
  const auto size = file.Size();
  if (!size.ok()) return Failed<RecordFileLook>(FileError(FileVerb::kOpen, path, size.error));
  look.length = size.value;
  // A broken file is the news; closing it is left to the handle.
  if (look.broken()) return Succeeded(look);
  // The handle is not kept: a source file can name thousands of stocks, more
  // than a process may hold open.
  const Error closed = file.Close();
  if (closed.failed()) return Failed<RecordFileLook>(FileError(FileVerb::kOpen, path, closed));
  return Succeeded(look);
}

struct DayRecordFiles::File {
  std::u16string path;
  uint64_t size = 0;                   // length when first looked at
  std::vector<uint32_t> pending_keys;  // sorted keys of `pending`
  std::string pending;                 // encoded new records, in line order
};

DayRecordFiles::DayRecordFiles(Os& os, std::u16string folder)
    : os_(os), folder_(std::move(folder)), fold_case_(os.PathsIgnoreLetterCase()) {}

DayRecordFiles::~DayRecordFiles() = default;

std::u16string DayRecordFiles::PathOf(std::u16string_view name) const {
  std::u16string path = folder_;
  path += name;
  return path;
}

const std::u16string& DayRecordFiles::FoldedName(std::u16string_view name) {
  folded_.assign(name);
  if (fold_case_) FoldAsciiCase(folded_);
  return folded_;
}

DayRecordFiles::File* DayRecordFiles::Find(std::u16string_view name) {
  if (last_file_ != nullptr && name == last_name_) return last_file_;
  const auto found = index_.find(FoldedName(name));
  if (found == index_.end()) return nullptr;
  last_name_.assign(name);
  last_file_ = files_[found->second].get();
  return last_file_;
}

DayRecordFiles::File& DayRecordFiles::TakeOn(std::u16string_view name, uint64_t length) {
  auto file = std::make_unique<File>();
  file->path = PathOf(name);
  file->size = length;
  index_.emplace(FoldedName(name), files_.size());
  files_.push_back(std::move(file));
  last_name_.assign(name);
  last_file_ = files_.back().get();
  return *last_file_;
}

void DayRecordFiles::Keep(File& file, const DayRecord& record) {
  // The first value of a day wins: among this source file's lines here, and
  // against the days the file already holds when it is appended to.
  auto at = std::lower_bound(file.pending_keys.begin(), file.pending_keys.end(), record.key);
  if (at != file.pending_keys.end() && *at == record.key) return;
  file.pending_keys.insert(at, record.key);
  AppendEncodedDayRecord(record, file.pending);
}

Error DayRecordFiles::Flush(File& target) {
  auto opened = os_.OpenRecordFile(target.path);
  if (!opened.ok()) return FileError(FileVerb::kOpen, target.path, opened.error);
  RecordFile& file = *opened.value;
  const Result<std::vector<uint32_t>> existing = ReadKeys(file, target.path, target.size);
  if (!existing.ok()) return existing.error;
  const std::string records = NewRecords(target.pending, existing.value);
  if (!records.empty()) {
    const Error appended = AppendNewRecords(file, target.path, target.size, records);
    if (appended.failed()) return appended;
  }
  const Error closed = file.Close();
  if (closed.failed()) {
    // Only a close after an append puts the new records in doubt.
    if (records.empty()) return FileError(FileVerb::kOpen, target.path, closed);
    return Error{0, UnclosedRecordFileMessage(target.path, closed)};
  }
  return Error{};
}

Error AddDayRecord(Os& os, DayRecordFiles& files, std::u16string_view name,
                   const Result<uint32_t>& key, const Result<float>& value) {
  DayRecordFiles::File* file = files.Find(name);
  if (file == nullptr) {
    const std::u16string path = files.PathOf(name);
    const std::u16string folder = files.PathOf(u"");
    if (!IsInsideFolder(folder, path)) return Error{0, OutsideFolderMessage(path, folder)};
    const Result<RecordFileLook> look = InspectRecordFile(os, path, MissingRecordFile::kCreate);
    if (!look.ok()) return look.error;
    if (look.value.broken()) return Error{0, BrokenRecordFileMessage(path, look.value.length)};
    file = &files.TakeOn(name, look.value.length);
  }
  if (!key.ok()) return key.error;
  if (!value.ok()) return value.error;
  files.Keep(*file, DayRecord{key.value, value.value});
  return Error{};
}

Error DayRecordFiles::Finish(std::u16string* failed_path) {
  Error error;
  for (const auto& file : files_) {
    if (file->pending.empty()) continue;
    error = Flush(*file);
    if (error.failed()) {
      if (failed_path != nullptr) *failed_path = file->path;
      break;
    }
  }
  files_.clear();
  index_.clear();
  last_file_ = nullptr;
  return error;
}

}  // namespace velmora
