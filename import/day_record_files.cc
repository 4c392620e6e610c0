#include "import/day_record_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "import/record_append.h"
#include "import/sha256.h"
#include "import/source_names.h"
#include "import/system_texts.h"
#include "os/unicode.h"

namespace velmora {
namespace {

// How many skipped days with another value one source file keeps for the
// journal; the counts take every one of them.
constexpr size_t kListedDifferentDays = 300;


// The first record of each day in a file's content: key, value bits and
// offset, sorted by key.
struct StoredDay {
  uint32_t key;
  uint32_t bits;
  uint64_t offset;
};

std::vector<StoredDay> StoredDays(const std::string& content) {
  std::vector<StoredDay> days;
  days.reserve(content.size() / kDayRecordSize);
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
  for (size_t at = 0; at + kDayRecordSize <= content.size(); at += kDayRecordSize) {
    days.push_back(StoredDay{GetFixed32(bytes + at), GetFixed32(bytes + at + 4), at});
  }
  const auto by_key = [](const StoredDay& a, const StoredDay& b) { return a.key < b.key; };
  // Days are mostly in order already.
  if (!std::is_sorted(days.begin(), days.end(), by_key)) {
    std::stable_sort(days.begin(), days.end(), by_key);
  }
  days.erase(std::unique(days.begin(), days.end(),
                         [](const StoredDay& a, const StoredDay& b) { return a.key == b.key; }),
             days.end());
  return days;
}

// The whole file. Another program may have written since the file was
// first looked at; appending then could double a day, so a length other
// than `expected` fails.
Result<std::string> ReadContent(RecordFile& file, const std::u16string& path, uint64_t expected) {
  // Room for one record more than expected, so that the read which finds
  // the end is the second one, also when the file grew.
  std::string content(static_cast<size_t>(expected) + kDayRecordSize, '\0');
  size_t done = 0;
  for (;;) {
    if (done == content.size()) content.resize(2 * content.size());
    auto read = file.Read(content.data() + done, content.size() - done);
    if (!read.ok()) return Failed<std::string>(FileError(FileVerb::kOpen, path, read.error));
    if (read.value == 0) break;
    done += read.value;
  }
  content.resize(done);
  if (content.size() != expected) {
    return Failed<std::string>(Error{0, ChangedRecordFileMessage(path)});
  }
  return Succeeded(std::move(content));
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
  bool created = false;                // made by this command at its first line
  std::vector<uint32_t> pending_keys;  // sorted keys of `pending`
  std::vector<uint32_t> pending_bits;  // their values, in the same order
  std::vector<uint32_t> empty_keys;    // sorted keys whose value field was empty
  std::string pending;                 // encoded new records, in line order
  std::vector<SkippedValue> skipped_different;  // among this source file's own lines
  uint64_t days_present = 0;                   // the same, counted
  uint64_t days_different = 0;
  File* next = nullptr;                // the file of the line after this one's, last time
};

// One file between its plan and its append.
struct DayRecordFiles::Work {
  File* file = nullptr;
  std::unique_ptr<RecordFile> open;  // the handle the plan read through, kept for the append
  RecordFilePlan plan;
  std::string fresh;  // the bytes to append
  InstallCounts counts;
};

DayRecordFiles::DayRecordFiles(Os& os, std::u16string folder, DayConflict conflict)
    : os_(os),
      folder_(std::move(folder)),
      conflict_(conflict),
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
  file->created = !opened.look.exists;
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

void DayRecordFiles::Keep(File& file, const DayRecord& record, bool value_empty) {
  // The first value of a day wins: among this source file's lines here, and
  // against the days the file already holds when it is appended to.
  std::vector<uint32_t>& keys = file.pending_keys;
  const uint32_t bits = FloatBits(record.value);
  if (keys.empty() || record.key > keys.back()) {
    keys.push_back(record.key);  // days mostly come in order
    file.pending_bits.push_back(bits);
  } else {
    const auto at = std::lower_bound(keys.begin(), keys.end(), record.key);
    const auto index = at - keys.begin();
    if (*at == record.key) {
      ++file.days_present;
      const uint32_t kept = file.pending_bits[static_cast<size_t>(index)];
      if (kept != bits) {
        ++file.days_different;
        if (listed_different_ < kListedDifferentDays) {
          ++listed_different_;
          file.skipped_different.push_back(SkippedValue{record.key, kept, bits});
        }
      }
      return;
    }
    keys.insert(at, record.key);
    file.pending_bits.insert(file.pending_bits.begin() + index, bits);
  }
  if (value_empty) {
    file.empty_keys.insert(
        std::lower_bound(file.empty_keys.begin(), file.empty_keys.end(), record.key), record.key);
  }
  AppendEncodedDayRecord(record, file.pending);
}

// Splits the pending records into those the file lacks (appended) and those
// whose day it already holds (skipped, or overwritten when correcting).
Error DayRecordFiles::Plan(File& file, Work& work) {
  work.file = &file;
  work.plan.path = file.path;
  work.plan.created = file.created;
  work.plan.old_size = file.size;
  work.plan.skipped_different = std::move(file.skipped_different);
  work.counts.days_present = file.days_present;
  work.counts.days_different = file.days_different;
  if (file.open != nullptr) {
    work.open = std::move(file.open);
    --held_;
  }
  if (file.size == 0) {
    work.fresh = std::move(file.pending);
  } else {
    if (work.open == nullptr) {
      auto opened = os_.OpenRecordFile(file.path);
      if (!opened.ok()) return FileError(FileVerb::kOpen, file.path, opened.error);
      work.open = std::move(opened.value);
    }
    const Result<std::string> content = ReadContent(*work.open, file.path, file.size);
    if (!content.ok()) return content.error;
    const std::vector<StoredDay> stored = StoredDays(content.value);
    // The pending keys and the stored days are both sorted: one walk
    // through both finds the days the file lacks and compares the rest.
    std::vector<uint32_t> new_keys;
    size_t day = 0;
    for (size_t i = 0; i < file.pending_keys.size(); ++i) {
      const uint32_t key = file.pending_keys[i];
      while (day < stored.size() && stored[day].key < key) ++day;
      if (day == stored.size() || stored[day].key != key) {
        new_keys.push_back(key);
        continue;
      }
      const uint32_t bits = file.pending_bits[i];
      if (bits == stored[day].bits) {
        ++work.counts.days_present;
      } else if (conflict_ == DayConflict::kOverwriteDifferent) {
        work.plan.overwrites.push_back(
            ValueOverwrite{stored[day].offset, key, stored[day].bits, bits});
        ++work.counts.values_corrected;
      } else {
        ++work.counts.days_present;
        ++work.counts.days_different;
        if (listed_different_ < kListedDifferentDays) {
          ++listed_different_;
          work.plan.skipped_different.push_back(SkippedValue{key, stored[day].bits, bits});
        }
      }
    }
    // The new records go in line order.
    if (new_keys.size() == file.pending_keys.size()) {
      work.fresh = std::move(file.pending);
    } else if (!new_keys.empty()) {
      work.fresh.reserve(new_keys.size() * kDayRecordSize);
      const auto* pending = reinterpret_cast<const unsigned char*>(file.pending.data());
      for (size_t at = 0; at < file.pending.size(); at += kDayRecordSize) {
        if (std::binary_search(new_keys.begin(), new_keys.end(), GetFixed32(pending + at))) {
          work.fresh.append(file.pending, at, kDayRecordSize);
        }
      }
    }
    std::string().swap(file.pending);
  }
  // A handle held past the limit of files open at once goes; the append
  // opens the file again.
  if (work.open != nullptr && held_ >= hold_limit_) {
    const Error closed = work.open->Close();
    work.open.reset();
    if (closed.failed()) return FileError(FileVerb::kOpen, file.path, closed);
  } else if (work.open != nullptr) {
    ++held_;
  }
  work.plan.new_size = file.size + work.fresh.size();
  work.plan.appended_sha256 = Sha256Hex(work.fresh);
  const auto* fresh = reinterpret_cast<const unsigned char*>(work.fresh.data());
  for (size_t at = 0; at < work.fresh.size() && !file.empty_keys.empty(); at += kDayRecordSize) {
    if (std::binary_search(file.empty_keys.begin(), file.empty_keys.end(),
                           GetFixed32(fresh + at))) {
      ++work.counts.empty_as_zero;
    }
  }
  work.counts.records_added = work.fresh.size() / kDayRecordSize;
  work.counts.files_added_to = work.fresh.empty() ? 0 : 1;
  return Error{};
}

Error DayRecordFiles::Apply(Work& work) {
  File& target = *work.file;
  const std::string& records = work.fresh;
  std::unique_ptr<RecordFile> held = std::move(work.open);
  if (held != nullptr) --held_;
  if (records.empty() && work.plan.overwrites.empty()) {
    if (held == nullptr) return Error{};
    const Error closed = held->Close();
    return closed.failed() ? FileError(FileVerb::kOpen, target.path, closed) : Error{};
  }
  if (held == nullptr) {
    auto opened = os_.OpenRecordFile(target.path);
    if (!opened.ok()) return FileError(FileVerb::kOpen, target.path, opened.error);
    held = std::move(opened.value);
  }
  RecordFile& file = *held;
  // Another program may have written since the file was looked at.
  const auto size = file.Size();
  if (!size.ok()) return FileError(FileVerb::kOpen, target.path, size.error);
  if (size.value != target.size) return Error{0, ChangedRecordFileMessage(target.path)};
  if (!records.empty()) {
    const Error appended = AppendNewRecords(file, target.path, target.size, records);
    if (appended.failed()) return appended;
  }
  for (const ValueOverwrite& overwrite : work.plan.overwrites) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(overwrite.new_bits >> (8 * i));
    const Error put = file.WriteAt(overwrite.offset + 4, bytes, sizeof(bytes));
    if (put.failed()) return Error{0, UnclosedRecordFileMessage(target.path, put)};
  }
  const Error closed = file.Close();
  if (closed.failed()) return Error{0, UnclosedRecordFileMessage(target.path, closed)};
  return Error{};
}

Error DayRecordFiles::AppendPlanned(std::vector<Work>& works, const BeforeAppend& before_append,
                                    std::u16string* failed_path) {
  if (works.empty()) return Error{};
  if (before_append) {
    std::vector<RecordFilePlan> plans;
    plans.reserve(works.size());
    for (const Work& work : works) plans.push_back(work.plan);
    const Error refused = before_append(plans);
    if (refused.failed()) return refused;
  }
  for (Work& work : works) {
    const Error error = Apply(work);
    if (error.failed()) {
      if (failed_path != nullptr) *failed_path = work.plan.path;
      return error;
    }
    counts_.Add(work.counts);
  }
  return Error{};
}

Error AddDayRecord(Os& os, DayRecordFiles& files, std::u16string_view name,
                   const Result<uint32_t>& key, const Result<float>& value, bool value_empty) {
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
  files.Keep(*file, DayRecord{key.value, value.value}, value_empty);
  return Error{};
}

Error DayRecordFiles::Finish(std::u16string* failed_path, const BeforeAppend& before_append) {
  std::vector<Work> works;
  works.reserve(files_.size());
  Error plan_error;
  for (const auto& file : files_) {
    // A file made here is planned (and journaled) even if it gets no record.
    if (file->pending.empty() && !file->created && file->days_present == 0) continue;
    works.emplace_back();
    plan_error = Plan(*file, works.back());
    if (plan_error.failed()) {
      works.pop_back();
      if (failed_path != nullptr) *failed_path = file->path;
      break;
    }
  }
  const Error append_error = AppendPlanned(works, before_append, failed_path);
  works.clear();   // closes what the plans still hold
  files_.clear();  // and what is still held here
  index_.clear();
  last_file_ = nullptr;
  held_ = 0;
  // A failure to append came first, line by line.
  return append_error.failed() ? append_error : plan_error;
}

}  // namespace velmora
