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
// `pending_keys` are their keys, sorted; `existing` the file's, sorted.
std::string NewRecords(const std::string& pending, const std::vector<uint32_t>& pending_keys,
                       const std::vector<uint32_t>& existing) {
  if (existing.empty()) return pending;
  // An install run again finds every day there already.
  if (std::includes(existing.begin(), existing.end(), pending_keys.begin(), pending_keys.end())) {
    return std::string();
  }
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
  // Room for one record more than expected, so that the read which finds
  // the end is the second one, also when the file grew.
  std::string content(static_cast<size_t>(expected) + kDayRecordSize, '\0');
  size_t done = 0;
  for (;;) {
    if (done == content.size()) content.resize(2 * content.size());
    auto read = file.Read(content.data() + done, content.size() - done);
    if (!read.ok()) {
      return Failed<std::vector<uint32_t>>(FileError(FileVerb::kOpen, path, read.error));
    }
    if (read.value == 0) break;
    done += read.value;
  }
  content.resize(done);
  if (content.size() != expected) {
    return Failed<std::vector<uint32_t>>(Error{0, ChangedRecordFileMessage(path)});
  }
  std::vector<uint32_t> keys = RecordKeys(content);
  // Days are mostly in order already.
  if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
  return Succeeded(std::move(keys));
}

}  // namespace

Result<OpenedRecordFile> OpenRecordFileAsInstall(Os& os, const std::u16string& path,
                                                 MissingRecordFile missing) {
  OpenedRecordFile opened;
  Result<std::unique_ptr<RecordFile>> file;
  FileVerb verb = FileVerb::kOpen;
  if (missing == MissingRecordFile::kCreate) {
    Result<OpenedOrCreatedRecordFile> made = os.OpenOrCreateRecordFile(path);
    opened.look.exists = !made.value.created;
    if (made.value.created) verb = FileVerb::kCreate;
    file = Result<std::unique_ptr<RecordFile>>{std::move(made.value.file), std::move(made.error)};
  } else {
    file = os.OpenRecordFile(path);
    opened.look.exists = true;
    const int code = file.error.code;
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) {
      opened.look.exists = false;
      return Succeeded(std::move(opened));
    }
  }
  if (!file.ok()) return Failed<OpenedRecordFile>(FileError(verb, path, file.error));
  const Result<uint64_t> size = file.value->Size();
  if (!size.ok()) return Failed<OpenedRecordFile>(FileError(FileVerb::kOpen, path, size.error));
  opened.file = std::move(file.value);
  opened.look.length = size.value;
  return Succeeded(std::move(opened));
}

Result<RecordFileLook> InspectRecordFile(Os& os, const std::u16string& path,
                                         MissingRecordFile missing) {
  Result<OpenedRecordFile> opened = OpenRecordFileAsInstall(os, path, missing);
  if (!opened.ok()) return Failed<RecordFileLook>(std::move(opened.error));
  const RecordFileLook look = opened.value.look;
  // A broken file is the news; closing it is left to the handle.
  if (opened.value.file == nullptr || look.broken()) return Succeeded(look);
  const Error closed = opened.value.file->Close();
  if (closed.failed()) return Failed<RecordFileLook>(FileError(FileVerb::kOpen, path, closed));
  return Succeeded(look);
}

struct DayRecordFiles::File {
  std::u16string name;                 // as the line that took it on named it
  std::u16string path;
  std::unique_ptr<RecordFile> open;    // held from the first look to the append
  uint64_t size = 0;                   // length when first looked at
  std::vector<uint32_t> pending_keys;  // sorted keys of `pending`
  std::string pending;                 // encoded new records, in line order
  File* next = nullptr;                // the file of the line after this one's, last time
};

DayRecordFiles::DayRecordFiles(Os& os, std::u16string folder)
    : os_(os),
      folder_(std::move(folder)),
      fold_case_(os.PathsIgnoreLetterCase()),
      hold_limit_(os.RecordFilesHeldAtOnce()) {}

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
  // Lines come grouped by stock, or day by day with the stocks in the same
  // order each day: the file is mostly the last line's, or the one that
  // followed it last time.
  if (last_file_ != nullptr) {
    if (name == last_file_->name) return last_file_;
    File* next = last_file_->next;
    if (next != nullptr && name == next->name) {
      last_file_ = next;
      return next;
    }
  }
  const auto found = index_.find(FoldedName(name));
  if (found == index_.end()) return nullptr;
  File* file = files_[found->second].get();
  Follow(file);
  return file;
}

void DayRecordFiles::Follow(File* file) {
  if (last_file_ != nullptr) last_file_->next = file;
  last_file_ = file;
}

Result<DayRecordFiles::File*> DayRecordFiles::TakeOn(std::u16string_view name,
                                                     OpenedRecordFile opened) {
  auto file = std::make_unique<File>();
  file->name.assign(name);
  file->path = PathOf(name);
  file->size = opened.look.length;
  if (held_ < hold_limit_) {
    file->open = std::move(opened.file);
    ++held_;
  } else {
    const Error closed = opened.file->Close();
    if (closed.failed()) return Failed<File*>(FileError(FileVerb::kOpen, file->path, closed));
  }
  index_.emplace(FoldedName(name), files_.size());
  files_.push_back(std::move(file));
  Follow(files_.back().get());
  return Succeeded(files_.back().get());
}

Error DayRecordFiles::CloseHeld() {
  hold_limit_ = 0;
  for (const auto& file : files_) {
    if (file->open == nullptr) continue;
    const Error closed = file->open->Close();
    file->open.reset();
    --held_;
    if (closed.failed()) return FileError(FileVerb::kOpen, file->path, closed);
  }
  return Error{};
}

void DayRecordFiles::Keep(File& file, const DayRecord& record) {
  // The first value of a day wins: among this source file's lines here, and
  // against the days the file already holds when it is appended to.
  std::vector<uint32_t>& keys = file.pending_keys;
  if (keys.empty() || record.key > keys.back()) {
    keys.push_back(record.key);  // days mostly come in order
  } else {
    const auto at = std::lower_bound(keys.begin(), keys.end(), record.key);
    if (*at == record.key) return;
    keys.insert(at, record.key);
  }
  AppendEncodedDayRecord(record, file.pending);
}

Error DayRecordFiles::Flush(File& target) {
  std::unique_ptr<RecordFile> held = std::move(target.open);
  if (held != nullptr) {
    --held_;
  } else {
    auto opened = os_.OpenRecordFile(target.path);
    if (!opened.ok()) return FileError(FileVerb::kOpen, target.path, opened.error);
    held = std::move(opened.value);
  }
  RecordFile& file = *held;
  const Result<std::vector<uint32_t>> existing = ReadKeys(file, target.path, target.size);
  if (!existing.ok()) return existing.error;
  const std::string records = NewRecords(target.pending, target.pending_keys, existing.value);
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
    Result<OpenedRecordFile> opened = OpenRecordFileAsInstall(os, path, MissingRecordFile::kCreate);
    if (opened.error.code == kErrorTooManyOpenFiles && files.held() > 0) {
      // The system lets fewer files be open than it said (under Wine the
      // prefix's server has its own limit): what is held is closed, to be
      // opened again for its append, and this file is opened once more.
      const Error closed = files.CloseHeld();
      if (closed.failed()) return closed;
      opened = OpenRecordFileAsInstall(os, path, MissingRecordFile::kCreate);
    }
    if (!opened.ok()) return opened.error;
    if (opened.value.look.broken()) {
      return Error{0, BrokenRecordFileMessage(path, opened.value.look.length)};
    }
    Result<DayRecordFiles::File*> taken = files.TakeOn(name, std::move(opened.value));
    if (!taken.ok()) return taken.error;
    file = taken.value;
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
  files_.clear();  // closes what is still held
  index_.clear();
  last_file_ = nullptr;
  held_ = 0;
  return error;
}

}  // namespace velmora
