#include "import/day_record_files.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "os/unicode.h"

namespace velmora {

std::u16string BrokenRecordFileMessage(const std::u16string& path, uint64_t size) {
  return u"记录文件 \"" + path + u"\" 的长度为 " + Utf8ToUtf16(std::to_string(size)) +
         u" 字节，不是8的整数倍，文件可能已损坏。导入已停止，此文件未作任何改动";
}

std::u16string IncompleteWriteMessage(const std::u16string& path, const OsError& error) {
  return u"写入记录文件 \"" + path + u"\" 未能完成（" + error.text +
         u"）。此文件已恢复为写入前的内容，导入已停止";
}

std::u16string TornRecordFileMessage(const std::u16string& path, const OsError& error) {
  return u"写入记录文件 \"" + path + u"\" 未能完成，也未能恢复为写入前的长度（" + error.text +
         u"）。请检查磁盘后重新导入";
}

std::u16string UnclosedRecordFileMessage(const std::u16string& path, const OsError& error) {
  return u"记录文件 \"" + path + u"\" 写入后未能正常关闭（" + error.text +
         u"），新记录可能没有完整保存。请检查磁盘后重新导入";
}

std::u16string ChangedRecordFileMessage(const std::u16string& path) {
  return u"记录文件 \"" + path +
         u"\" 在导入期间被其他程序改动，本次新记录没有写入此文件。请关闭其他程序后重新导入";
}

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

}  // namespace

struct DayRecordFiles::Target {
  std::u16string path;
  uint64_t size = 0;                  // length when first opened
  std::vector<uint32_t> pending_keys;  // sorted keys of `pending`
  std::string pending;                 // encoded new records, in line order
};

DayRecordFiles::DayRecordFiles(Os& os, const ConversionSettings& conversions,
                               std::u16string folder)
    : os_(os),
      conversions_(conversions),
      folder_(std::move(folder)),
      fold_case_(os.PathsIgnoreLetterCase()) {}

DayRecordFiles::~DayRecordFiles() = default;

DayRecordFiles::Target* DayRecordFiles::Find(std::u16string_view file_name) {
  if (last_target_ != nullptr && file_name == last_name_) return last_target_;
  index_key_.assign(file_name);
  if (fold_case_) {
    for (char16_t& c : index_key_) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
  }
  const auto found = index_.find(index_key_);
  if (found == index_.end()) return nullptr;
  last_name_.assign(file_name);
  last_target_ = targets_[found->second].get();
  return last_target_;
}

bool DayRecordFiles::Open(const std::u16string& path, Target& target, std::u16string& error) {
  const bool exists = os_.FileExists(path);
  auto opened = exists ? os_.OpenRecordFile(path) : os_.CreateRecordFile(path);
  open_error_ = opened.error;
  open_error_path_ = path;
  if (!opened.ok()) {
    error = (exists ? u"Cannot open file \"" : u"Cannot create file \"") + path + u"\". " +
            opened.error.text;
    return false;
  }
  RecordFile& file = *opened.value;
  const auto size = file.Size();
  if (!size.ok()) {
    error = u"Cannot open file \"" + path + u"\". " + size.error.text;
    return false;
  }
  if (size.value % kDayRecordSize != 0) {
    error = BrokenRecordFileMessage(path, size.value);
    return false;
  }
  target.size = size.value;
  // The handle is not kept: a source file can name thousands of stocks, more
  // than a process may hold open. The file is opened again to append, and
  // its keys are read only then, so memory holds just the new records.
  const OsError closed = file.Close();
  if (closed.code != 0) {
    error = u"Cannot open file \"" + path + u"\". " + closed.text;
    return false;
  }
  return true;
}

bool DayRecordFiles::AppendDayRecord(std::u16string_view file_name, const Converted<uint32_t>& key,
                                     std::u16string_view value_text, std::u16string& error) {
  Target* target = Find(file_name);
  if (target == nullptr) {
    auto opened = std::make_unique<Target>();
    opened->path = folder_ + std::u16string(file_name);
    if (!Open(opened->path, *opened, error)) return false;
    index_.emplace(index_key_, targets_.size());  // Find() left the folded name there
    targets_.push_back(std::move(opened));
    target = targets_.back().get();
    last_name_.assign(file_name);
    last_target_ = target;
  }
  if (!key.ok()) {
    error = key.error.message;
    return false;
  }
  const Converted<float> value = ConvertValue(value_text, conversions_);
  if (!value.ok()) {
    error = value.error.message;
    return false;
  }
  // The first value of a day wins: among this source file's lines here, and
  // against the days the file already holds when it is appended to.
  auto at = std::lower_bound(target->pending_keys.begin(), target->pending_keys.end(), *key.value);
  if (at != target->pending_keys.end() && *at == *key.value) return true;
  target->pending_keys.insert(at, *key.value);
  AppendEncodedDayRecord(DayRecord{*key.value, *value.value}, target->pending);
  return true;
}

bool DayRecordFiles::ReadKeys(RecordFile& file, const Target& target,
                              std::vector<uint32_t>& keys, std::u16string& error) {
  std::string content;
  content.reserve(static_cast<size_t>(target.size));
  char buffer[1 << 16];
  for (;;) {
    auto read = file.Read(buffer, sizeof(buffer));
    if (!read.ok()) {
      error = u"Cannot open file \"" + target.path + u"\". " + read.error.text;
      return false;
    }
    if (read.value == 0) break;
    content.append(buffer, read.value);
  }
  // Another program may have written since the file was first opened;
  // appending then could double a day, so nothing is written.
  if (content.size() != target.size) {
    error = ChangedRecordFileMessage(target.path);
    return false;
  }
  keys = RecordKeys(content);
  std::sort(keys.begin(), keys.end());
  return true;
}

bool DayRecordFiles::Flush(Target& target, std::u16string& error) {
  auto opened = os_.OpenRecordFile(target.path);
  open_error_ = opened.error;
  open_error_path_ = target.path;
  if (!opened.ok()) {
    error = u"Cannot open file \"" + target.path + u"\". " + opened.error.text;
    return false;
  }
  RecordFile& file = *opened.value;
  std::vector<uint32_t> existing;
  if (!ReadKeys(file, target, existing, error)) return false;
  const std::string records = NewRecords(target.pending, existing);
  if (!records.empty()) {
    auto written = file.Append(records.data(), records.size());
    // A full disk can take part of a write and still report all of it, so
    // the file's new length is what tells.
    const auto grown = written.ok() ? file.Size() : OsResult<uint64_t>{};
    const bool complete = written.ok() && written.value == records.size() && grown.ok() &&
                          grown.value == target.size + records.size();
    if (!complete) {
      if (written.ok()) {
        written.error = grown.ok() ? OsError{112, u"写入的字节数少于应写的字节数，磁盘可能已满"}
                                   : grown.error;
      }
      // No partial record may stay behind.
      const OsError cut = file.Truncate(target.size);
      error = cut.code == 0 ? IncompleteWriteMessage(target.path, written.error)
                            : TornRecordFileMessage(target.path, cut);
      return false;
    }
  }
  const OsError closed = file.Close();
  if (closed.code != 0) {
    // Only a close after an append puts the new records in doubt.
    error = records.empty()
                ? u"Cannot open file \"" + target.path + u"\". " + closed.text
                : UnclosedRecordFileMessage(target.path, closed);
    return false;
  }
  return true;
}

bool DayRecordFiles::Finish(std::u16string& error) {
  bool ok = true;
  for (const auto& target : targets_) {
    if (target->pending.empty()) continue;
    if (!Flush(*target, error)) {
      ok = false;
      break;
    }
  }
  targets_.clear();
  index_.clear();
  last_target_ = nullptr;
  return ok;
}

}  // namespace velmora
