/*
 * Takes back the newest install in the journal that is not yet undone, and lists the journal as
 * history lines. Preview, dry run and real undo share one path: the journal is read, the install
 * is chosen, and its journaled steps are compared with the files on disk to build a plan. Planning
 * only reads. A single file that no longer matches makes the real run refuse before any write.
 * Carrying out a plan journals the undo first, then puts back record files, text copies and
 * folders, and marks the undo finished last, because only a finished undo makes its install count
 * as taken back.
 */
#include "import/undo.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "import/day_records.h"
#include "import/install_lock.h"
#include "import/sha256.h"
#include "import/system_texts.h"
#include "os/unicode.h"

namespace velmora {
namespace {

std::u16string Number(uint64_t value) { return GroupedNumber(value); }

// What one record file needs, worked out from its journaled plans (all of
// them, if several source files of the install appended to it).
struct FileUndo {
  std::u16string path;
  // Stays false for a file that is gone. If the install had created it, that is the wanted end
  // state, and PutBack then has nothing to do.
  bool exists = false;
  bool remove = false;       // the install created it: it goes
  uint64_t cut_to = 0;       // the length before the install
  bool cut = false;          // it is longer than that now
  std::vector<ValueOverwrite> restore;  // values to write back
  uint64_t records = 0;      // records taken back
  std::u16string changed;    // why it cannot be taken back; empty when it can
};

// Holds copies and no pointers, so it outlives the journal entries it was made from. RunUndo acts
// on it only while `changed` is empty.
struct Plan {
  JournalEntry entry;
  std::vector<FileUndo> files;
  std::vector<std::u16string> copies;       // text copies to remove
  std::vector<std::u16string> changed;      // one line per file changed since
};

// Exactly one of the two handles is set, by `record_file`, and the loop reads through whichever it
// is. The whole content ends up in memory, in pieces of up to 64 KiB. An error part way drops what
// was read, so a caller never takes a partial file for a short one.
Result<std::string> ReadWhole(Os& os, const std::u16string& path, bool record_file) {
  std::unique_ptr<ReadableFile> readable;
  std::unique_ptr<RecordFile> record;
  if (record_file) {
    auto opened = os.OpenRecordFile(path);
    if (!opened.ok()) return {{}, opened.error};
    record = std::move(opened.value);
  } else {
    auto opened = os.OpenForReading(path);
    if (!opened.ok()) return {{}, opened.error};
    readable = std::move(opened.value);
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const Result<size_t> read =
        record ? record->Read(buffer, sizeof(buffer)) : readable->Read(buffer, sizeof(buffer));
    if (!read.ok()) return {{}, read.error};
    if (read.value == 0) break;
    bytes.append(buffer, read.value);
  }
  return {std::move(bytes), {}};
}

// The value sits 4 bytes into its record: for offset 16 it is bytes 20 to 23. Nothing is checked
// here, so the caller must first make sure that the record lies inside `content`. Bits are
// compared instead of floats, so 0.0 and -0.0 count as different.
uint32_t ValueBitsAt(const std::string& content, uint64_t offset) {
  return GetFixed32(reinterpret_cast<const unsigned char*>(content.data() + offset + 4));
}

// Walks one file's plans back, newest first, against what the file holds
// now; sets `changed` at the first step that does not fit.
FileUndo WorkOut(Os& os, const std::u16string& path,
                 const std::vector<const JournaledRecordFile*>& plans) {
  FileUndo undo;
  undo.path = path;
  // `plans` must not be empty. The first plan speaks for the file, since only the first step of an
  // install can have found it absent.
  const bool created = plans.front()->created;
  undo.exists = os.FileExists(path);
  if (!undo.exists) {
    if (!created) undo.changed = kUndoFileGoneReason;
    return undo;
  }
  const Result<std::string> read = ReadWhole(os, path, true);
  if (!read.ok()) {
    undo.changed = UndoFileUnreadableReason(read.error);
    return undo;
  }
  const std::string& content = read.value;
  // The length as it would be after the steps undone so far; `content` itself is never shortened.
  // With 8-byte records, take a created file with plans 0 to 80 and 80 to 120, now 120 long: the
  // newest plan gives back 5 records and leaves 80, the older one gives back 10 and leaves 0, so
  // the file is to be removed.
  uint64_t size = content.size();
  for (auto plan = plans.rbegin(); plan != plans.rend(); ++plan) {
    const JournaledRecordFile& step = **plan;
    if (size == step.new_size && step.new_size > step.old_size) {
      const std::string appended = content.substr(step.old_size, step.new_size - step.old_size);
      // The right length alone does not prove that the tail is the install's, as another program
      // may have rewritten it in place. The hash must match before these bytes may be cut off.
      if (Sha256Hex(appended) != step.appended_sha256) {
        undo.changed = kUndoBytesChangedReason;
        return undo;
      }
      undo.records += (step.new_size - step.old_size) / kDayRecordSize;
      size = step.old_size;
    } else if (size != step.old_size) {
      undo.changed = UndoLengthChangedReason(size, step.old_size, step.new_size);
      return undo;
    }
    for (const ValueOverwrite& overwrite : step.overwrites) {
      // Checked against the reduced length, so a value to write back lies in the part of the file
      // that stays after this step.
      if (overwrite.offset + kDayRecordSize > size) {
        undo.changed = UndoLengthChangedReason(content.size(), step.old_size, step.new_size);
        return undo;
      }
      const uint32_t now = ValueBitsAt(content, overwrite.offset);
      // Three cases: the install's value is noted for writing back, the old value needs nothing,
      // and any third value refuses the file. When old and new bits are equal there is nothing to
      // restore.
      if (now == overwrite.new_bits && now != overwrite.old_bits) {
        undo.restore.push_back(overwrite);
      } else if (now != overwrite.old_bits) {
        undo.changed = UndoValueChangedReason(overwrite.offset);
        return undo;
      }
    }
  }
  undo.cut_to = size;
  undo.cut = content.size() != size;
  // A created file goes only when the walk led back to length 0. That includes one that is empty
  // already, where `cut` is false but the file still has to be removed.
  undo.remove = created && size == 0;
  return undo;
}

// A file that cannot be read counts as 0 bytes, so a copy journaled with a length above 0 is then
// reported as changed.
uint64_t FileSize(Os& os, const std::u16string& path) {
  const Result<std::string> read = ReadWhole(os, path, false);
  return read.ok() ? read.value.size() : 0;
}

// An undo that was begun but not finished does not count, so its install stays the one that the
// next undo picks.
std::set<int> TakenBack(const std::vector<JournalEntry>& entries) {
  std::set<int> taken;
  for (const auto& entry : entries) {
    if (entry.is_undo() && entry.finished) taken.insert(entry.undoes);
  }
  return taken;
}

// The most recent install not taken back; null when there is none.
const JournalEntry* LatestInstall(const std::vector<JournalEntry>& entries) {
  const std::set<int> taken = TakenBack(entries);
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    // An install that changed nothing (no source files) has nothing to take back.
    const bool changed_something = !entry->record_files.empty() || !entry->copies.empty() ||
                                   !entry->new_folders.empty();
    if (!entry->is_undo() && changed_something && taken.count(entry->number) == 0) {
      return &*entry;
    }
  }
  return nullptr;
}

Plan MakePlan(Os& os, const JournalEntry& entry) {
  Plan plan;
  plan.entry = entry;
  // The pointers lead into `plan.entry.record_files`, so that list must not change while they are
  // in use. `order` keeps the paths as the install first touched them, which the map, sorted by
  // path, would lose.
  std::map<std::u16string, std::vector<const JournaledRecordFile*>> by_path;
  std::vector<std::u16string> order;
  for (const auto& file : plan.entry.record_files) {
    auto& steps = by_path[file.path];
    if (steps.empty()) order.push_back(file.path);
    steps.push_back(&file);
  }
  for (const auto& path : order) {
    FileUndo undo = WorkOut(os, path, by_path[path]);
    if (!undo.changed.empty()) plan.changed.push_back(path + u"：" + undo.changed);
    plan.files.push_back(std::move(undo));
  }
  for (const auto& copy : plan.entry.copies) {
    // A copy that is already gone needs no undoing and is no reason to refuse.
    if (!os.FileExists(copy.path)) continue;
    // The journal may lack a copy's length; such a copy is planned for removal without this
    // comparison.
    if (copy.length_known && FileSize(os, copy.path) != copy.length) {
      plan.changed.push_back(copy.path + u"：" + kUndoCopyChangedReason);
      continue;
    }
    plan.copies.push_back(copy.path);
  }
  return plan;
}

struct Totals {
  uint64_t files = 0;
  uint64_t records = 0;
  uint64_t values = 0;
};

// A file already in its old state adds nothing, so after an interrupted undo the amounts cover
// what is still to be done, not the whole install.
Totals Count(const Plan& plan) {
  Totals totals;
  for (const auto& file : plan.files) {
    if (file.cut || file.remove || !file.restore.empty()) ++totals.files;
    totals.records += file.records;
    totals.values += file.restore.size();
  }
  return totals;
}

std::u16string EntryTitle(const JournalEntry& entry) {
  return UndoEntryTitle(entry.number, entry.time, entry.command);
}

std::u16string WhatItTakesBack(const Plan& plan) {
  const Totals totals = Count(plan);
  return UndoAmountText(totals.files, totals.records, totals.values, plan.copies.size());
}

// Removes the empty record files a killed install may have left in a
// folder it created, then the folder itself when nothing else is in it.
void RemoveNewFolder(Os& os, const std::u16string& folder) {
  for (const DirEntry& entry : os.ListFolder(folder)) {
    // The length test keeps the subtraction from wrapping around on short names and leaves out a
    // file called just ".dat".
    const bool record_file = entry.name.size() > 4 &&
                             entry.name.compare(entry.name.size() - 4, 4, u".dat") == 0;
    if (entry.is_directory || !record_file) continue;
    const std::u16string path = folder + u"\\" + entry.name;
    const Result<std::string> read = ReadWhole(os, path, true);
    // A record file with content, or one that cannot be read, stays and so keeps its folder.
    // Failures here are not reported: a leftover folder does not make the undo fail.
    if (read.ok() && read.value.empty()) os.RemoveFile(path);
  }
  os.RemoveEmptyFolder(folder);
}

// Puts one record file back; false with `error` when the system refuses.
bool PutBack(Os& os, const FileUndo& file, std::u16string& error) {
  if (!file.exists) return true;
  if (file.cut || !file.restore.empty()) {
    auto opened = os.OpenRecordFile(file.path);
    if (!opened.ok()) {
      error = UndoFileFailedMessage(file.path, opened.error);
      return false;
    }
    for (const ValueOverwrite& overwrite : file.restore) {
      unsigned char bytes[4];
      // Least significant byte first, whatever the machine's own order: 0x41200000 is written as
      // 00 00 20 41.
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(overwrite.old_bits >> (8 * i));
      const Error put = opened.value->WriteAt(overwrite.offset + 4, bytes, sizeof(bytes));
      if (put.failed()) {
        error = UndoFileFailedMessage(file.path, put);
        return false;
      }
    }
    // Close is checked like the writes, so an error that shows up only there still stops the undo.
    // If Truncate fails, its error is the one kept.
    Error done = file.cut ? opened.value->Truncate(file.cut_to) : Error{};
    if (!done.failed()) done = opened.value->Close();
    if (done.failed()) {
      error = UndoFileFailedMessage(file.path, done);
      return false;
    }
  }
  if (file.remove) {
    const Error removed = os.RemoveFile(file.path);
    if (removed.failed()) {
      error = UndoFileFailedMessage(file.path, removed);
      return false;
    }
  }
  return true;
}

// Expects a plan without changed files and the install lock held, both of which RunUndo sees to.
// Until the note is in the journal no file has been touched, so the two failures before that point
// do not add the request to run the undo again; the later ones do.
UndoResult Carry(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                 const Plan& plan) {
  UndoResult result;
  result.entry_number = plan.entry.number;
  JournalHeader header;
  header.command = u"undo";
  header.location_path = location_path;
  header.folders = folders;
  header.undoes = plan.entry.number;
  Result<std::unique_ptr<InstallJournal>> started =
      InstallJournal::Start(os, JournalFolderFor(location_path), header);
  if (!started.ok()) {
    result.status = UndoStatus::kFailed;
    result.message = started.error.message;
    return result;
  }
  InstallJournal& journal = *started.value;
  std::u16string error;
  std::u16string notes;
  for (const auto& file : plan.files) {
    if (file.remove) {
      notes += u"删除\t" + file.path + u"\n";
    } else if (file.cut || !file.restore.empty()) {
      // The length goes into the journal as plain digits, while the dry run shows it grouped for
      // reading.
      notes += u"恢复\t" + Utf8ToUtf16(std::to_string(file.cut_to)) + u"\t" + file.path + u"\n";
    }
  }
  for (const auto& copy : plan.copies) notes += u"删除副本\t" + copy + u"\n";
  const Error noted = journal.Note(u"撤销", EntryTitle(plan.entry) + u"\n" + notes);
  if (noted.failed()) {
    result.status = UndoStatus::kFailed;
    result.message = noted.message;
    return result;
  }
  // Newest changes first, as they were made in the other order.
  for (auto file = plan.files.rbegin(); file != plan.files.rend(); ++file) {
    if (!PutBack(os, *file, error)) {
      result.status = UndoStatus::kFailed;
      result.message = error + kUndoRunAgainText;
      return result;
    }
  }
  for (const auto& copy : plan.copies) {
    const Error removed = os.RemoveFile(copy);
    // A copy that vanished between planning and now is as good as removed.
    if (removed.failed() && removed.code != kErrorFileNotFound) {
      result.status = UndoStatus::kFailed;
      result.message = UndoFileFailedMessage(copy, removed) + kUndoRunAgainText;
      return result;
    }
  }
  // Folders come after files and copies, since only an empty folder can go. Walking backwards
  // takes a folder listed after its parent first, so that the parent can become empty too.
  for (auto folder = plan.entry.new_folders.rbegin(); folder != plan.entry.new_folders.rend();
       ++folder) {
    if (os.FolderExists(*folder)) RemoveNewFolder(os, *folder);
  }
  // If this fails, the files are back but the install still counts as not undone, hence the
  // request to run again.
  const Error finished = journal.Finish();
  if (finished.failed()) {
    result.status = UndoStatus::kFailed;
    result.message = finished.message + kUndoRunAgainText;
    return result;
  }
  result.status = UndoStatus::kUndone;
  result.message = UndoDoneText(EntryTitle(plan.entry), WhatItTakesBack(plan));
  return result;
}

}  // namespace

// Takes no lock and changes nothing. The files may change before the user answers, so RunUndo
// chooses the install and plans again under the lock instead of taking over this result.
UndoPreview PreviewUndo(Os& os, const std::u16string& location_path) {
  UndoPreview preview;
  const std::vector<JournalEntry> entries = ReadJournal(os, JournalFolderFor(location_path));
  const JournalEntry* latest = LatestInstall(entries);
  if (latest == nullptr) return preview;
  const Plan plan = MakePlan(os, *latest);
  const Totals totals = Count(plan);
  preview.found = true;
  preview.entry = *latest;
  preview.record_files = totals.files;
  preview.records = totals.records;
  preview.values = totals.values;
  preview.question = UndoQuestionText(EntryTitle(plan.entry), WhatItTakesBack(plan));
  return preview;
}

// `folders` serves the lock and the header of the undo's own entry; the files to put back come
// from the paths in the journal.
UndoResult RunUndo(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                   bool dry_run, ImportProgress* progress) {
  UndoResult result;
  // Undo changes record files as an install does: never beside another.
  const InstallLockResult lock = TakeInstallLock(folders, os, progress);
  if (!lock.ok()) {
    result.status = UndoStatus::kFailed;
    result.message = lock.error.message;
    return result;
  }
  const std::vector<JournalEntry> entries = ReadJournal(os, JournalFolderFor(location_path));
  const JournalEntry* latest = LatestInstall(entries);
  // The status is left at its default, kNothingToUndo.
  if (latest == nullptr) {
    result.message = kNothingToUndoText;
    return result;
  }
  const Plan plan = MakePlan(os, *latest);
  result.entry_number = latest->number;
  if (!plan.changed.empty()) {
    result.status = UndoStatus::kRefused;
    result.message = UndoRefusedText(EntryTitle(plan.entry));
    for (const auto& line : plan.changed) result.message += u"\n  " + line;
    return result;
  }
  // Comes after the lock and the refusal, so a dry run refuses for the same changed files as a
  // real one. It reports kUndone although nothing was written.
  if (dry_run) {
    result.status = UndoStatus::kUndone;
    result.message = UndoDryRunText(EntryTitle(plan.entry), WhatItTakesBack(plan));
    for (const auto& file : plan.files) {
      if (file.remove) {
        result.message += u"\n  删除 " + file.path;
      } else if (file.cut || !file.restore.empty()) {
        result.message += u"\n  恢复为 " + Number(file.cut_to) + u" 字节 " + file.path;
      }
    }
    for (const auto& copy : plan.copies) result.message += u"\n  删除文本副本 " + copy;
    return result;
  }
  return Carry(os, location_path, folders, plan);
}

// Undo entries get lines of their own, naming the install they concern; that install is marked as
// taken back only once such an undo has finished.
std::vector<std::u16string> HistoryLines(Os& os, const std::u16string& location_path) {
  const std::vector<JournalEntry> entries = ReadJournal(os, JournalFolderFor(location_path));
  const std::set<int> taken = TakenBack(entries);
  std::vector<std::u16string> lines;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    std::u16string line = Utf8ToUtf16(std::to_string(entry->number)) + u"  " + entry->time +
                          u"  " + entry->command;
    if (entry->is_undo()) {
      line += u"  撤销第 " + Utf8ToUtf16(std::to_string(entry->undoes)) + u" 次安装";
    } else {
      line += u"  新增 " + Number(entry->records_added) + u" 条记录";
      if (entry->values_corrected > 0) line += u"，改正 " + Number(entry->values_corrected) + u" 个数值";
      line += u"  源文件：";
      for (size_t i = 0; i < entry->source_files.size(); ++i) {
        line += (i > 0 ? u"、" : u"") + entry->source_files[i];
      }
      if (entry->source_files.empty()) line += u"无";
      if (taken.count(entry->number)) line += u"  已撤销";
    }
    // Failed and unfinished are separate flags, so one line can carry both marks.
    if (entry->failed) line += u"  失败";
    if (!entry->finished) line += u"  未完成（被中断）";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace velmora
