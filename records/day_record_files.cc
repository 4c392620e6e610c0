#include "records/day_record_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "os/os_texts.h"
#include "records/record_append.h"
#include "records/record_texts.h"
#include "source/source_names.h"
#include "source/source_texts.h"

namespace velmora {
namespace {

// One day a record file holds: key, value bits and the offset of its
// first record.
struct StoredDay {
  uint32_t key;
  uint32_t bits;
  uint64_t offset;
};

// A record file's days by rising key, each with its first record. The file
// as installs leave it has its keys rising already, and is then read in
// place; otherwise its first record of each day is copied out and sorted.
class StoredDays {
 public:
  explicit StoredDays(const std::string& content)
      : bytes_(reinterpret_cast<const unsigned char*>(content.data())),
        count_(content.size() / kDayRecordSize) {
    for (size_t i = 1; i < count_; ++i) {
      if (KeyAt(i) <= KeyAt(i - 1)) {
        SortCopy();
        return;
      }
    }
  }

  size_t size() const { return count_; }
  StoredDay operator[](size_t index) const {
    if (!sorted_.empty()) return sorted_[index];
    const unsigned char* record = bytes_ + index * kDayRecordSize;
    return StoredDay{GetFixed32(record), GetFixed32(record + 4), index * kDayRecordSize};
  }

 private:
  uint32_t KeyAt(size_t index) const { return GetFixed32(bytes_ + index * kDayRecordSize); }

  void SortCopy() {
    sorted_.reserve(count_);
    for (size_t i = 0; i < count_; ++i) {
      const unsigned char* record = bytes_ + i * kDayRecordSize;
      sorted_.push_back(StoredDay{GetFixed32(record), GetFixed32(record + 4), i * kDayRecordSize});
    }
    const auto by_key = [](const StoredDay& a, const StoredDay& b) { return a.key < b.key; };
    std::stable_sort(sorted_.begin(), sorted_.end(), by_key);
    sorted_.erase(std::unique(sorted_.begin(), sorted_.end(),
                              [](const StoredDay& a, const StoredDay& b) { return a.key == b.key; }),
                  sorted_.end());
    count_ = sorted_.size();
  }

  const unsigned char* bytes_;
  size_t count_;
  std::vector<StoredDay> sorted_;  // empty while the content's keys rise
};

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

// A day kept for a file: its key and its value's bits.
struct DayRecordFiles::PendingDay {
  uint32_t key;
  uint32_t bits;
};

struct DayRecordFiles::File {
  std::u16string name;                 // as the line that took it on named it
  std::u16string path;
  std::unique_ptr<RecordFile> open;    // held from the first look to the append
  uint64_t size = 0;                   // length when first looked at
  bool created = false;                // made by this command at its first line
  bool append_begun = false;           // its append was tried (it may have failed)
  // The encoded new records, one per day, in line order. While the days
  // came in rising order, as they mostly do, this is also their order by
  // key and `sorted` stays empty; from the first day out of order on,
  // `sorted` holds every pending day by key.
  std::string pending;
  std::vector<PendingDay> sorted;
  std::vector<uint32_t> empty_keys;    // sorted keys whose value field was empty
  // Days the source file gave the stock again: for the journal, those with
  // another value; for the summary, the first few by name; and counted.
  std::vector<SkippedValue> skipped_different;
  std::vector<NamedDay> repeated_named;
  uint64_t days_repeated = 0;
  uint64_t days_repeated_different = 0;
  File* next = nullptr;                // the file of the line after this one's, last time

  size_t pending_count() const { return pending.size() / kDayRecordSize; }
  PendingDay PendingAt(size_t index) const {
    const auto* record = reinterpret_cast<const unsigned char*>(pending.data()) +
                         index * kDayRecordSize;
    return PendingDay{GetFixed32(record), GetFixed32(record + 4)};
  }
  // The first pending record whose key is not below `key`, while the
  // records are in key order (`sorted` empty).
  size_t LowerBound(uint32_t key) const {
    size_t low = 0;
    size_t high = pending_count();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (PendingAt(middle).key < key) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }
  // Calls `visit(day)` for each pending day by rising key.
  template <typename Visit>
  void ForEachByKey(Visit&& visit) const {
    if (!sorted.empty()) {
      for (const PendingDay& day : sorted) visit(day);
      return;
    }
    for (size_t i = 0; i < pending_count(); ++i) visit(PendingAt(i));
  }
};

// One file between its plan and its append.
struct DayRecordFiles::Work {
  File* file = nullptr;
  std::unique_ptr<RecordFile> open;  // the handle the plan read through, kept for the append
  RecordFilePlan plan;
  std::string fresh;  // the bytes to append
  InstallCounts counts;
  NamedDays named;
};

const std::vector<uint32_t>* DaysWrittenByCommand::Find(const std::u16string& file_key) const {
  const auto found = days_.find(file_key);
  return found == days_.end() ? nullptr : &found->second;
}

void DaysWrittenByCommand::Add(const std::u16string& file_key, std::vector<uint32_t> keys) {
  std::vector<uint32_t>& days = days_[file_key];
  days.insert(days.end(), keys.begin(), keys.end());
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
}

DayRecordFiles::DayRecordFiles(Os& os, std::u16string folder, DayConflict conflict,
                               DaysWrittenByCommand* written_days)
    : os_(os),
      folder_(std::move(folder)),
      conflict_(conflict),
      written_days_(written_days),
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
    if (SameText(name, last_file_->name)) return last_file_;
    File* next = last_file_->next;
    if (next != nullptr && SameText(name, next->name)) {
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
  const PendingDay day{record.key, FloatBits(record.value)};
  const size_t count = file.pending_count();
  if (file.sorted.empty()) {
    // Days mostly come in order; one out of order or twice is searched for
    // among the records, which are in key order so far.
    if (count != 0 && day.key <= file.PendingAt(count - 1).key) {
      const size_t at = file.LowerBound(day.key);
      const PendingDay found = file.PendingAt(at);
      if (found.key == day.key) {
        SkipRepeatedDay(file, found.bits, day);
        return;
      }
      file.sorted.reserve(count + 1);
      for (size_t i = 0; i < count; ++i) file.sorted.push_back(file.PendingAt(i));
      file.sorted.insert(file.sorted.begin() + static_cast<std::ptrdiff_t>(at), day);
    }
  } else {
    const auto by_key = [](const PendingDay& a, uint32_t key) { return a.key < key; };
    const auto at = std::lower_bound(file.sorted.begin(), file.sorted.end(), day.key, by_key);
    if (at != file.sorted.end() && at->key == day.key) {
      SkipRepeatedDay(file, at->bits, day);
      return;
    }
    file.sorted.insert(at, day);
  }
  if (value_empty) {
    file.empty_keys.insert(
        std::lower_bound(file.empty_keys.begin(), file.empty_keys.end(), record.key), record.key);
  }
  AppendEncodedDayRecord(record, file.pending);
}

void DayRecordFiles::SkipRepeatedDay(File& file, uint32_t kept_bits, const PendingDay& day) {
  ++file.days_repeated;
  if (named_repeated_ < kNamedSkippedDays) {
    ++named_repeated_;
    file.repeated_named.push_back(NamedDay{{}, file.path, day.key, kept_bits, day.bits});
  }
  if (kept_bits == day.bits) return;
  ++file.days_repeated_different;
  ListDifferent(file.skipped_different, SkippedValue{day.key, kept_bits, day.bits});
}

void DayRecordFiles::ListDifferent(std::vector<SkippedValue>& list, const SkippedValue& skipped) {
  if (listed_different_ >= kListedDifferentDays) return;
  ++listed_different_;
  list.push_back(skipped);
}

// Splits the pending records into those the file lacks (appended) and those
// whose day it already holds (skipped, or overwritten when correcting).
Error DayRecordFiles::Plan(File& file, Work& work) {
  work.file = &file;
  work.plan.path = file.path;
  work.plan.created = file.created;
  work.plan.old_size = file.size;
  work.plan.skipped_different = std::move(file.skipped_different);
  work.named.repeated = std::move(file.repeated_named);
  work.counts.days_repeated = file.days_repeated;
  work.counts.days_repeated_different = file.days_repeated_different;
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
    const StoredDays stored(content.value);
    // Under `correct`, a day an earlier source file of the command wrote
    // keeps that file's value.
    const std::vector<uint32_t>* written_earlier =
        written_days_ != nullptr ? written_days_->Find(WrittenKey(file)) : nullptr;
    const auto keeps_earlier_value = [&](uint32_t key) {
      return written_earlier != nullptr &&
             std::binary_search(written_earlier->begin(), written_earlier->end(), key);
    };
    // The pending days and the stored days are both sorted: one walk
    // through both finds the days the file lacks and compares the rest.
    std::vector<uint32_t> new_keys;
    size_t day = 0;
    file.ForEachByKey([&](const PendingDay& pending) {
      while (day < stored.size() && stored[day].key < pending.key) ++day;
      if (day == stored.size() || stored[day].key != pending.key) {
        new_keys.push_back(pending.key);
        return;
      }
      const StoredDay held = stored[day];
      if (pending.bits == held.bits) {
        ++work.counts.days_present;
      } else if (conflict_ == DayConflict::kOverwriteDifferent &&
                 !keeps_earlier_value(pending.key)) {
        work.plan.overwrites.push_back(
            ValueOverwrite{held.offset, pending.key, held.bits, pending.bits});
        ++work.counts.values_corrected;
        if (work.named.corrected.size() < kNamedCorrections) {
          work.named.corrected.push_back(
              NamedDay{{}, file.path, pending.key, held.bits, pending.bits});
        }
      } else {
        ++work.counts.days_present;
        ++work.counts.days_different;
        ListDifferent(work.plan.skipped_different,
                      SkippedValue{pending.key, held.bits, pending.bits});
        if (work.named.different.size() < kNamedSkippedDays) {
          work.named.different.push_back(
              NamedDay{{}, file.path, pending.key, held.bits, pending.bits});
        }
      }
    });
    // The new records go in line order.
    if (new_keys.size() == file.pending_count()) {
      work.fresh = std::move(file.pending);
    } else if (!new_keys.empty()) {
      work.fresh.reserve(new_keys.size() * kDayRecordSize);
      for (size_t i = 0; i < file.pending_count(); ++i) {
        if (std::binary_search(new_keys.begin(), new_keys.end(), file.PendingAt(i).key)) {
          work.fresh.append(file.pending, i * kDayRecordSize, kDayRecordSize);
        }
      }
    }
    std::string().swap(file.pending);
    std::vector<PendingDay>().swap(file.sorted);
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
    PutFixed32(overwrite.new_bits, bytes);
    const Error put = file.WriteAt(overwrite.offset + 4, bytes, sizeof(bytes));
    if (put.failed()) return Error{put.code, UnclosedRecordFileMessage(target.path, put)};
  }
  const Error closed = file.Close();
  if (closed.failed()) return Error{closed.code, UnclosedRecordFileMessage(target.path, closed)};
  return Error{};
}

Error DayRecordFiles::AppendPlanned(std::vector<Work>& works, const AppendJournal* journal,
                                    std::u16string* failed_path) {
  if (works.empty()) return Error{};
  if (journal != nullptr && journal->planned) {
    std::vector<RecordFilePlan> plans;
    plans.reserve(works.size());
    for (Work& work : works) {
      plans.push_back(work.plan);
      plans.back().appended = work.fresh;
    }
    const Error refused = journal->planned(plans);
    if (refused.failed()) return refused;
  }
  for (size_t index = 0; index < works.size(); ++index) {
    Work& work = works[index];
    const bool writes = !work.fresh.empty() || !work.plan.overwrites.empty();
    if (writes && journal != nullptr && journal->begins) {
      const Error refused = journal->begins(index);
      if (refused.failed()) {
        if (failed_path != nullptr) *failed_path = work.plan.path;
        return refused;
      }
    }
    work.file->append_begun = true;
    const Error error = Apply(work);
    if (error.failed()) {
      if (failed_path != nullptr) *failed_path = work.plan.path;
      return error;
    }
    if (written_days_ != nullptr) RememberWritten(work);
    counts_.Add(work.counts);
    named_.Add(work.named);
    CountAddedDays(work.fresh);
  }
  if (journal != nullptr && journal->ended) return journal->ended();
  return Error{};
}

void DayRecordFiles::CountAddedDays(const std::string& fresh) {
  if (fresh.empty()) return;
  key_buffer_.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(fresh.data());
  for (size_t at = 0; at < fresh.size(); at += kDayRecordSize) {
    key_buffer_.push_back(GetFixed32(bytes + at));
  }
  // In line order, which mostly rises already.
  if (!std::is_sorted(key_buffer_.begin(), key_buffer_.end())) {
    std::sort(key_buffer_.begin(), key_buffer_.end());
  }
  CountDays(key_buffer_, days_added_);
}

std::u16string DayRecordFiles::WrittenKey(const File& file) {
  return folder_ + FoldedName(file.name);
}

void DayRecordFiles::RememberWritten(const Work& work) {
  std::vector<uint32_t> keys;
  keys.reserve(work.fresh.size() / kDayRecordSize + work.plan.overwrites.size());
  const auto* fresh = reinterpret_cast<const unsigned char*>(work.fresh.data());
  for (size_t at = 0; at < work.fresh.size(); at += kDayRecordSize) {
    keys.push_back(GetFixed32(fresh + at));
  }
  for (const ValueOverwrite& overwrite : work.plan.overwrites) keys.push_back(overwrite.key);
  if (!keys.empty()) written_days_->Add(WrittenKey(*work.file), std::move(keys));
}

namespace {

// The record file of a line, opened or, `missing` kCreate, made; a file to
// be made is told to the files' BeforeCreate first, so that the journal
// names it before it exists.
Result<OpenedRecordFile> OpenForLine(Os& os, DayRecordFiles& files, std::u16string_view name,
                                     const std::u16string& path, MissingRecordFile missing) {
  if (missing == MissingRecordFile::kLeave || !files.before_create()) {
    return OpenRecordFileAsInstall(os, path, missing);
  }
  if (files.MayExist(name)) {
    Result<OpenedRecordFile> opened = OpenRecordFileAsInstall(os, path, MissingRecordFile::kLeave);
    if (!opened.ok() || opened.value.look.exists) return opened;
    files.LearnWhatExists();
  }
  const Error told = files.before_create()(path);
  if (told.failed()) return Failed<OpenedRecordFile>(Error(told));
  return OpenRecordFileAsInstall(os, path, MissingRecordFile::kCreate);
}

}  // namespace

Error AddDayRecord(Os& os, DayRecordFiles& files, std::u16string_view name,
                   const Result<uint32_t>& key, const Result<float>& value, bool value_empty) {
  DayRecordFiles::File* file = files.Find(name);
  // A record file is made only for a record: a line whose key or value does
  // not convert leaves a missing file missing (an empty file would stay
  // behind as an empty series in the charting program).
  const bool has_record = key.ok() && value.ok();
  if (file == nullptr) {
    const std::u16string path = files.PathOf(name);
    const std::u16string folder = files.PathOf(u"");
    if (!IsInsideFolder(folder, path)) return Error{0, OutsideFolderMessage(path, folder)};
    const MissingRecordFile missing =
        has_record ? MissingRecordFile::kCreate : MissingRecordFile::kLeave;
    Result<OpenedRecordFile> opened = OpenForLine(os, files, name, path, missing);
    if (opened.error.code == kErrorTooManyOpenFiles && files.held() > 0) {
      // The system lets fewer files be open than it said (under Wine the
      // prefix's server has its own limit): what is held is closed, to be
      // opened again for its append, and this file is opened once more.
      const Error closed = files.CloseHeld();
      if (closed.failed()) return closed;
      opened = OpenForLine(os, files, name, path, missing);
    }
    if (!opened.ok()) return opened.error;
    if (opened.value.file == nullptr) return !key.ok() ? key.error : value.error;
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

bool DayRecordFiles::MayExist(std::u16string_view name) {
  return !folder_listed_ || existing_.count(FoldedName(name)) != 0;
}

void DayRecordFiles::LearnWhatExists() {
  folder_listed_ = true;
  for (const DirEntry& entry : os_.ListFolder(folder_)) existing_.insert(FoldedName(entry.name));
}

Error DayRecordFiles::Finish(std::u16string* failed_path, const AppendJournal* journal) {
  std::vector<Work> works;
  works.reserve(files_.size());
  Error plan_error;
  for (const auto& file : files_) {
    // A file made here is planned (and journaled) even if it gets no record.
    if (file->pending.empty() && !file->created && file->days_repeated == 0) continue;
    works.emplace_back();
    plan_error = Plan(*file, works.back());
    if (plan_error.failed()) {
      works.pop_back();
      if (failed_path != nullptr) *failed_path = file->path;
      break;
    }
  }
  const Error append_error = AppendPlanned(works, journal, failed_path);
  // A file made at its first line that a failure kept from its append is
  // still empty (nothing of this command wrote to it): it goes again, once
  // closed, rather than stay behind as an empty series. One whose append
  // failed is left to the append's own account of it.
  std::vector<std::u16string> unused_new_files;
  for (const auto& file : files_) {
    if (file->created && !file->append_begun) unused_new_files.push_back(file->path);
  }
  works.clear();   // closes what the plans still hold
  files_.clear();  // and what is still held here
  for (const std::u16string& path : unused_new_files) os_.RemoveFile(path);
  index_.clear();
  last_file_ = nullptr;
  held_ = 0;
  // A failure to append came first, line by line.
  return append_error.failed() ? append_error : plan_error;
}

}  // namespace velmora
