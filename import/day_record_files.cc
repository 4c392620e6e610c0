#include "import/day_record_files.h"

#include <algorithm>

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

struct DayRecordFiles::Target {
  std::u16string path;
  uint64_t size = 0;            // length when read
  std::vector<uint32_t> keys;   // sorted: the file's keys and the pending ones
  std::string pending;          // encoded records still to append
};

DayRecordFiles::DayRecordFiles(Os& os, const ConversionSettings& conversions)
    : os_(os), conversions_(conversions), fold_case_(os.PathsIgnoreLetterCase()) {}

DayRecordFiles::~DayRecordFiles() = default;

std::u16string DayRecordFiles::IndexKey(const std::u16string& path) const {
  std::u16string key = path;
  if (fold_case_) {
    for (char16_t& c : key) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
  }
  return key;
}

bool DayRecordFiles::Load(const std::u16string& path, Target& target, std::u16string& error) {
  const bool exists = os_.FileExists(path);
  auto opened = exists ? os_.OpenRecordFile(path) : os_.CreateRecordFile(path);
  if (!opened.ok()) {
    error = (exists ? u"Cannot open file \"" : u"Cannot create file \"") + path + u"\". " +
            opened.error.text;
    return false;
  }
  RecordFile& file = *opened.value;
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    auto read = file.Read(buffer, sizeof(buffer));
    if (!read.ok()) {
      error = u"Cannot open file \"" + path + u"\". " + read.error.text;
      return false;
    }
    if (read.value == 0) break;
    content.append(buffer, read.value);
  }
  if (content.size() % kDayRecordSize != 0) {
    error = BrokenRecordFileMessage(path, content.size());
    return false;
  }
  target.size = content.size();
  target.keys = RecordKeys(content);
  std::sort(target.keys.begin(), target.keys.end());
  // The handle is not kept: a source file can name thousands of stocks, more
  // than a process may hold open. The file is opened again to append.
  const OsError closed = file.Close();
  if (closed.code != 0) {
    error = u"Cannot open file \"" + path + u"\". " + closed.text;
    return false;
  }
  return true;
}

bool DayRecordFiles::AppendDayRecord(const std::u16string& path, const Converted<uint32_t>& key,
                                     std::u16string_view value_text, std::u16string& error) {
  std::u16string index_key = IndexKey(path);
  Target* target = nullptr;
  if (auto found = index_.find(index_key); found != index_.end()) {
    target = targets_[found->second].get();
  } else {
    auto loaded = std::make_unique<Target>();
    loaded->path = path;
    if (!Load(path, *loaded, error)) return false;
    index_.emplace(std::move(index_key), targets_.size());
    targets_.push_back(std::move(loaded));
    target = targets_.back().get();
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
  auto at = std::lower_bound(target->keys.begin(), target->keys.end(), *key.value);
  if (at != target->keys.end() && *at == *key.value) return true;  // first value wins
  target->keys.insert(at, *key.value);
  AppendEncodedDayRecord(DayRecord{*key.value, *value.value}, target->pending);
  return true;
}

bool DayRecordFiles::Flush(Target& target, std::u16string& error) {
  auto opened = os_.OpenRecordFile(target.path);
  if (!opened.ok()) {
    error = u"Cannot open file \"" + target.path + u"\". " + opened.error.text;
    return false;
  }
  RecordFile& file = *opened.value;
  auto size = file.Size();
  if (!size.ok()) {
    error = u"Cannot open file \"" + target.path + u"\". " + size.error.text;
    return false;
  }
  // Another program may have written between the read and now; appending
  // then could double a day, so nothing is written.
  if (size.value != target.size) {
    error = ChangedRecordFileMessage(target.path);
    return false;
  }
  auto written = file.Append(target.pending.data(), target.pending.size());
  // A full disk can take part of a write and still report all of it, so
  // the file's new length is what tells.
  const auto grown = written.ok() ? file.Size() : OsResult<uint64_t>{};
  const bool complete = written.ok() && written.value == target.pending.size() && grown.ok() &&
                        grown.value == target.size + target.pending.size();
  if (!complete) {
    if (written.ok()) {
      written.error = grown.ok() ? OsError{112, u"写入的字节数少于应写的字节数，磁盘可能已满"} : grown.error;
    }
    // No partial record may stay behind.
    const OsError cut = file.Truncate(target.size);
    error = cut.code == 0 ? IncompleteWriteMessage(target.path, written.error)
                          : TornRecordFileMessage(target.path, cut);
    return false;
  }
  const OsError closed = file.Close();
  if (closed.code != 0) {
    error = UnclosedRecordFileMessage(target.path, closed);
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
  return ok;
}

}  // namespace velmora
