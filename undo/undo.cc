#include "undo/undo.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/record_folders.h"
#include "history/install_history.h"
#include "journal/journal_index.h"
#include "journal/journal_writer.h"
#include "history/removed_series.h"
#include "os/whole_file.h"
#include "records/day_records.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_names.h"
#include "undo/undo_texts.h"

namespace velmora {

// What carrying out a plan needs of the journal's reading.
struct PlannedUndo {
  std::vector<std::u16string> listing;  // the journal folder's names when it was read
  JournalEntry entry;                   // the install's, as a header
  std::set<std::u16string> written_later;
  std::vector<JournalEntry> removals;  // the series removals after the install
};

namespace {

// ---- where an entry may point ----------------------------------------------

// One part of a path below a configured folder: a name Windows allows, not
// "." or "..".
bool IsPlainPart(std::u16string_view part) {
  return !part.empty() && part != u"." && part != u".." && IsSafeFileNamePart(part);
}

// If `path` begins with `prefix` (both comparable), what follows it.
bool After(const std::u16string& path, const std::u16string& prefix, std::u16string& rest) {
  if (prefix.empty() || path.compare(0, prefix.size(), prefix) != 0) return false;
  rest = path.substr(prefix.size());
  return true;
}

// The parts of `rest` between "\" (a leading one dropped).
std::vector<std::u16string> Parts(std::u16string_view rest) {
  if (!rest.empty() && rest[0] == u'\\') rest.remove_prefix(1);
  const std::vector<std::u16string_view> parts = SplitOn(rest, u'\\');
  return {parts.begin(), parts.end()};
}

// Which paths an entry may name, worked out from its folders.
class Places {
 public:
  Places(const FolderSettings& folders, bool fold_case)
      : folders_(folders),
        fold_case_(fold_case),
        orvane_signals_(ComparablePath(OrvaneUserFolder(folders.OrvaneDir, u""), fold_case)),
        orvane_dir_(ComparableFolder(folders.OrvaneDir, fold_case)),
        selfdata_(ComparablePath(DzhSelfDataFolder(folders.DzhDir), fold_case)),
        dzh_dir_(ComparableFolder(folders.DzhDir, fold_case)),
        source_(ComparablePath(SourcePath(folders.SourceDir, u""), fold_case)) {}

  // A record file: a ".dat" in a signals_user_N folder of Orvane's, or in a
  // series folder below DZH's selfdata.
  bool IsRecordFile(std::u16string_view path) const {
    const std::u16string text = ComparablePath(path, fold_case_);
    std::u16string rest;
    if (!EndsWithFolded(text, u".dat")) return false;
    if (After(text, orvane_signals_, rest)) {
      const std::vector<std::u16string> parts = Parts(rest);
      return parts.size() == 2 && AllAsciiDigits(parts[0]) && IsPlainPart(parts[1]);
    }
    if (After(text, selfdata_, rest)) {
      const std::vector<std::u16string> parts = Parts(rest);
      return parts.size() == 2 && IsPlainPart(parts[0]) && IsPlainPart(parts[1]);
    }
    return false;
  }

  // A text copy: "DZH_" + a name ending in ".txt", in the source folder.
  bool IsTextCopy(std::u16string_view path) const {
    const std::u16string text = ComparablePath(path, fold_case_);
    std::u16string rest;
    if (!After(text, source_, rest)) return false;
    const std::vector<std::u16string> parts = Parts(rest);
    return parts.size() == 1 && IsPlainPart(parts[0]) &&
           HasTextCopyPrefixFolded(parts[0]) && EndsWithFolded(parts[0], u".txt");
  }

  // A folder an install makes: one on the way from a program's folder down
  // to a record folder (t0002, signals, signals_user_N; userdata, selfdata,
  // a series). Sets `record_folder` for the last of each.
  bool IsNewFolder(std::u16string_view path, bool& record_folder) const {
    const std::u16string text = ComparableFolder(path, fold_case_);
    std::u16string rest;
    record_folder = false;
    if (After(text, orvane_dir_ + u"\\", rest)) {
      return OnTheWayDown(rest, kOrvaneOwnFolder, kOrvaneSignalsFolder, record_folder,
                          [](const std::u16string& part) { return !UserFolderNumber(part).empty(); });
    }
    if (After(text, dzh_dir_ + u"\\", rest)) {
      return OnTheWayDown(rest, kDzhOwnFolder, kDzhSelfDataFolder, record_folder, IsPlainPart);
    }
    return false;
  }

  std::u16string Key(std::u16string_view path) const { return ComparablePath(path, fold_case_); }

  // True when `path` (one the rules above let through) reaches its place
  // through a link or junction: the real path of the deepest part of it
  // that exists is not the real path of its program's (or the source)
  // folder with the same parts below it.
  bool LeadsThroughLink(Os& os, std::u16string_view path) const {
    std::u16string real_base;
    size_t base_size = 0;
    if (!FindBase(os, path, real_base, base_size)) return false;
    std::u16string deepest(path);
    for (;;) {
      const Result<std::u16string> real = RealFolder(os, deepest);
      if (real.ok()) return !LiesInPlace(real.value, deepest, real_base, base_size);
      const size_t cut = deepest.find_last_of(u"\\/");
      if (cut == std::u16string::npos ||
          ComparableFolder(deepest.substr(0, cut), fold_case_).size() <= base_size) {
        return false;
      }
      deepest.resize(cut);
    }
  }

  // The same for a file open at `path`, told by `real`, the real path its
  // handle gives (RecordFile::FinalPath), with no look at the path itself:
  // a file that is a link, or lies below a folder that is one, is not where
  // its path says.
  bool OpenFileLeadsThroughLink(Os& os, std::u16string_view path, const std::u16string& real) const {
    std::u16string real_base;
    size_t base_size = 0;
    if (!FindBase(os, path, real_base, base_size)) return false;
    return !LiesInPlace(real, path, real_base, base_size);
  }

 private:
  // The real path of `folder`, looked up once per folder: the files of an
  // entry share a few folders.
  Result<std::u16string> RealFolder(Os& os, const std::u16string& folder) const {
    const auto known = real_folders_.find(folder);
    if (known != real_folders_.end()) return known->second;
    Result<std::u16string> real = os.RealFolderPath(folder);
    // A missing file is looked up as a folder and not found; it is not kept.
    if (real.ok() || real_folders_.size() < kRealFoldersKept) real_folders_.emplace(folder, real);
    return real;
  }

  // The folder (of the three) `path` lies below: its real path, comparable,
  // and the length of that folder's part of ComparableFolder(path), without
  // the separator after it. False below none of them, or where that folder
  // is not there: nothing there leads anywhere.
  bool FindBase(Os& os, std::u16string_view path, std::u16string& real_base, size_t& base_size) const {
    const std::u16string text = ComparableFolder(path, fold_case_);
    std::u16string rest;
    for (const std::u16string* folder : {&folders_.OrvaneDir, &folders_.DzhDir, &folders_.SourceDir}) {
      if (!After(text, ComparableFolder(*folder, fold_case_) + u"\\", rest)) continue;
      const Result<std::u16string> real = RealFolder(os, *folder);
      if (!real.ok()) return false;
      real_base = ComparableFolder(real.value, fold_case_);
      base_size = text.size() - rest.size() - 1;
      return true;
    }
    return false;
  }

  // True when `real`, the real path of `part` (`path` or a folder above
  // it), is the real base folder with the same parts below it.
  bool LiesInPlace(const std::u16string& real, std::u16string_view part, const std::u16string& real_base,
                   size_t base_size) const {
    return ComparableFolder(real, fold_case_) ==
           real_base + ComparableFolder(part, fold_case_).substr(base_size);
  }

  // `rest`, below a program's folder, is `top`, `top\middle` or
  // `top\middle\` + a record folder.
  template <typename IsRecordFolder>
  bool OnTheWayDown(const std::u16string& rest, std::u16string_view top, std::u16string_view middle,
                    bool& record_folder, IsRecordFolder is_record_folder) const {
    const std::vector<std::u16string> parts = Parts(rest);
    if (parts.empty() || parts.size() > 3 || parts[0] != ComparablePath(top, fold_case_)) return false;
    if (parts.size() >= 2 && parts[1] != ComparablePath(middle, fold_case_)) return false;
    if (parts.size() == 3 && !is_record_folder(parts[2])) return false;
    record_folder = parts.size() == 3;
    return true;
  }

  FolderSettings folders_;
  bool fold_case_;
  std::u16string orvane_signals_;  // ...\t0002\signals\signals_user_
  std::u16string orvane_dir_;
  std::u16string selfdata_;        // ...\userdata\selfdata, with its separator
  std::u16string dzh_dir_;
  std::u16string source_;          // SourceDir with its separator
  static constexpr size_t kRealFoldersKept = 4096;
  mutable std::map<std::u16string, Result<std::u16string>> real_folders_;
};

// ---- what one record file needs --------------------------------------------

// What one record file needs, worked out from its journaled plans (all of
// them, if several source files of the install appended to it).
struct FileUndo {
  std::u16string path;
  bool exists = false;
  uint64_t seen_size = 0;    // its length when it was looked at
  bool remove = false;       // the install created it: it goes
  uint64_t cut_to = 0;       // the length before the install
  bool cut = false;          // it is longer than that now
  std::vector<ValueOverwrite> restore;  // values to write back (old_bits)
  uint64_t records = 0;      // records taken back
  // Bytes another program added where the install never wrote (a file it
  // did not reach, or made and left empty): they stay, and are named.
  uint64_t foreign_bytes = 0;
  bool made_only = false;    // made by a stopped install, named by no step
  bool linked = false;       // it reaches its place through a link: refused
  std::u16string changed;    // why it cannot be taken back; empty when it can
  std::u16string real_path;  // where its handle said it lies; empty where not told
  // Held, as the install's append holds it, from the look to the cut; null
  // past what the process may hold at once, opened again for the cut.
  std::unique_ptr<RecordFile> held;
  Error unreadable;  // the system's refusal when it could not be read
  bool needs_change() const { return cut || remove || !restore.empty(); }
};

// A record file as undo looks at it: opened as an install opens it (no
// sharing) and read whole.
struct LookedAt {
  bool exists = false;
  bool linked = false;  // it leads through a link: not read
  std::string content;
  Error error;  // it is there and could not be opened or read
  std::unique_ptr<RecordFile> file;
  std::u16string real_path;  // its handle's final path, where told
};

// What a file is opened for: a file the install made may be removed through
// the handle of its look.
enum class OpenFor { kCut, kRemoval };

Result<std::unique_ptr<RecordFile>> OpenToPutBack(Os& os, const std::u16string& path, OpenFor open_for) {
  return open_for == OpenFor::kRemoval ? os.OpenRemovableRecordFile(path) : os.OpenRecordFile(path);
}

// Opens the record file at `path` and, with `places`, tells where it leads
// before anything is read: from its handle, so that what is read and later
// cut is the file told about; from its path where it does not open or the
// handle cannot tell. A file that leads through a link is not read.
LookedAt LookAtRecordFile(Os& os, const std::u16string& path, OpenFor open_for,
                          const Places* places) {
  LookedAt look;
  auto opened = OpenToPutBack(os, path, open_for);
  if (!opened.ok()) {
    // Nothing there (or no file: a folder) is told apart from a file that
    // cannot be opened only when the open fails, the common case costing
    // one call.
    look.exists = os.FileExists(path);
    if (look.exists) look.error = opened.error;
    if (places != nullptr) look.linked = places->LeadsThroughLink(os, path);
    return look;
  }
  look.exists = true;
  if (places != nullptr) {
    Result<std::u16string> real = opened.value->FinalPath();
    if (real.ok()) {
      look.linked = places->OpenFileLeadsThroughLink(os, path, real.value);
      look.real_path = std::move(real.value);
    } else {
      look.linked = places->LeadsThroughLink(os, path);
    }
    if (look.linked) return look;
  }
  Result<std::string> read = ReadToEnd(*opened.value);
  if (!read.ok()) {
    look.error = read.error;
    return look;
  }
  look.content = std::move(read.value);
  look.file = std::move(opened.value);
  return look;
}

// A record file whole, opened as an install opens it (no sharing).
Result<std::string> ReadWholeRecordFile(Os& os, const std::u16string& path) {
  auto opened = os.OpenRecordFile(path);
  if (!opened.ok()) return {{}, opened.error};
  return ReadToEnd(*opened.value);
}

// Walks one file's plans back, newest first, against what the file holds
// now; sets `changed` at the first step that does not fit, `linked` where
// the file is not where its path says (`places` tells). With `hold`, a
// file that is to be put back stays open until its cut.
FileUndo WorkOut(Os& os, const Places& places, const std::u16string& path,
                 const std::vector<const JournaledRecordFile*>& plans, bool hold) {
  FileUndo undo;
  undo.path = path;
  const bool created = plans.front()->created;
  LookedAt look =
      LookAtRecordFile(os, path, created ? OpenFor::kRemoval : OpenFor::kCut, &places);
  undo.exists = look.exists;
  undo.linked = look.linked;
  undo.real_path = std::move(look.real_path);
  if (undo.linked) return undo;
  if (!undo.exists) {
    if (!created) undo.changed = kUndoFileGoneReason;
    return undo;
  }
  if (look.error.failed()) {
    undo.unreadable = look.error;
    undo.changed = UndoFileUnreadableReason(look.error);
    return undo;
  }
  const std::string& content = look.content;
  undo.seen_size = content.size();
  uint64_t size = content.size();
  // The values as they stand at each step back: what later steps put back.
  std::map<uint64_t, uint32_t> values;
  auto value_at = [&](uint64_t offset) {
    const auto known = values.find(offset);
    if (known != values.end()) return known->second;
    return GetFixed32(reinterpret_cast<const unsigned char*>(content.data() + offset + 4));
  };
  bool newest = true;  // only the newest append can have been stopped midway
  // The file is not cut below this: another program's bytes lie above it,
  // where the install never wrote.
  uint64_t floor = 0;
  for (auto plan = plans.rbegin(); plan != plans.rend(); ++plan) {
    const JournaledRecordFile& step = **plan;
    const uint64_t appended = step.new_size - step.old_size;
    // Stopped after its mark and before a whole record of its own went in:
    // what follows the old length is not the install's.
    const bool wrote_nothing_whole =
        step.mark == AppendMark::kBegun && size > step.old_size &&
        !BeginsWithAppend(std::string_view(content).substr(step.old_size), step.appended);
    if (step.mark == AppendMark::kNotBegun || (newest && wrote_nothing_whole)) {
      // The install never wrote to it here: what lies past its old length
      // is another program's.
      if (size < step.old_size) {
        undo.changed = UndoLengthChangedReason(content.size(), step.old_size, step.new_size);
        return undo;
      }
      if (size > step.old_size) {
        undo.foreign_bytes += size - step.old_size;
        floor = std::max(floor, size);
        size = step.old_size;
      }
      if (step.changes()) newest = false;
      continue;
    }
    if (step.new_size > step.old_size && size > step.old_size && size <= step.new_size) {
      const std::string_view tail(content.data() + step.old_size, size - step.old_size);
      const AppendMatch match = MatchAppend(tail, appended, step.appended);
      // Part of an append can be there only where the install stopped: its
      // newest append to the file, and not one the journal says ended.
      const bool may_be_partial = newest && step.mark != AppendMark::kEnded;
      if (match == AppendMatch::kNone || (match == AppendMatch::kPart && !may_be_partial) ||
          floor > step.old_size) {
        undo.changed = kUndoBytesChangedReason;
        return undo;
      }
      undo.records += (size - step.old_size) / kDayRecordSize;
      size = step.old_size;
    } else if (size != step.old_size) {
      undo.changed = UndoLengthChangedReason(content.size(), step.old_size, step.new_size);
      return undo;
    }
    if (step.changes()) newest = false;
    for (const ValueOverwrite& overwrite : step.overwrites) {
      if (overwrite.offset + kDayRecordSize > size) {
        undo.changed = UndoLengthChangedReason(content.size(), step.old_size, step.new_size);
        return undo;
      }
      const uint32_t now = value_at(overwrite.offset);
      if (now == overwrite.new_bits && now != overwrite.old_bits) {
        values[overwrite.offset] = overwrite.old_bits;
      } else if (now != overwrite.old_bits) {
        undo.changed = UndoValueChangedReason(overwrite.offset);
        return undo;
      }
    }
  }
  for (const auto& [offset, bits] : values) {
    if (offset + kDayRecordSize > size) continue;
    const uint32_t stored =
        GetFixed32(reinterpret_cast<const unsigned char*>(content.data() + offset + 4));
    if (stored != bits) undo.restore.push_back(ValueOverwrite{offset, 0, stored, bits});
  }
  undo.cut_to = std::max(size, floor);
  undo.cut = content.size() != undo.cut_to;
  undo.remove = created && undo.cut_to == 0;
  if (hold && (undo.cut || !undo.restore.empty())) undo.held = std::move(look.file);
  return undo;
}

// A record file a stopped install made before any step named it: removed
// when still empty; left, and named, when another program has written to it.
FileUndo WorkOutMadeFile(Os& os, const std::u16string& path) {
  FileUndo undo;
  undo.path = path;
  undo.made_only = true;
  // Where it leads was told by its path before.
  const LookedAt look = LookAtRecordFile(os, path, OpenFor::kCut, nullptr);
  undo.exists = look.exists;
  if (!undo.exists) return undo;
  if (look.error.failed()) {
    undo.changed = UndoFileUnreadableReason(look.error);
    return undo;
  }
  undo.seen_size = look.content.size();
  undo.foreign_bytes = look.content.size();
  undo.cut_to = look.content.size();
  undo.remove = look.content.empty();
  return undo;
}

// What a stopped install may have left that no step of its entry names: a
// record file it made, a text copy it was writing.
bool HasLeftovers(Os& os, const JournalEntry& entry) {
  if (entry.finished) return false;
  for (const auto& path : entry.made_files) {
    if (os.FileExists(path)) return true;
  }
  for (const auto& copy : entry.copies) {
    if (os.FileExists(copy.path + kStagedSuffix)) return true;
  }
  return false;
}

// The length of a text file, read through without keeping it; 0 when it
// cannot be read.
uint64_t FileSize(Os& os, const std::u16string& path) {
  auto opened = os.OpenForReading(path);
  if (!opened.ok()) return 0;
  uint64_t size = 0;
  char buffer[1 << 16];
  for (;;) {
    const Result<size_t> read = opened.value->Read(buffer, sizeof(buffer));
    if (!read.ok()) return 0;
    if (read.value == 0) return size;
    size += read.value;
  }
}

const JournalEntry* FindEntry(const std::vector<JournalEntry>& entries, int number) {
  for (const auto& entry : entries) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

// The install to take back, or why there is none.
struct Target {
  const JournalEntry* entry = nullptr;
  UndoStatus status = UndoStatus::kNothingToUndo;
  std::u16string message;
};

Target ChooseTarget(Os& os, const std::vector<JournalEntry>& entries, int number) {
  const auto something_to_undo = [&](const JournalEntry& entry) {
    if (!RemovedSeriesAfter(entries, entry.number)) {
      return entry.changed_something() || HasLeftovers(os, entry);
    }
    // A series removal may have taken away all it changed.
    JournalEntry left = WholeEntry(os, entry);
    DropRemovedSeries(os, entries, left, os.PathsIgnoreLetterCase());
    return left.changed_something() || HasLeftovers(os, left);
  };
  Target target;
  if (number == 0) {
    target.entry = NewestInstallLeft(entries, something_to_undo);
    if (target.entry == nullptr) target.message = kNothingToUndoText;
    return target;
  }
  const std::set<int> taken = TakenBack(entries);
  const JournalEntry* entry = FindEntry(entries, number);
  if (entry == nullptr || entry->is_undo()) {
    target.status = UndoStatus::kRefused;
    target.message = UndoNoSuchInstallText(number);
  } else if (taken.count(number) != 0) {
    target.message = UndoAlreadyTakenBackText(UndoEntryTitle(number, entry->time, ButtonName(entry->command)));
  } else if (!something_to_undo(*entry)) {
    target.message = UndoChangedNothingText(UndoEntryTitle(number, entry->time, ButtonName(entry->command)));
  } else {
    target.entry = entry;
  }
  return target;
}

// The entry read again with the digests of its appends, which undo alone
// needs, and only of the install it takes back.
JournalEntry WithDigests(Os& os, const JournalEntry& entry) {
  JournalEntry full = ReadJournalEntry(os, entry.path, JournalDetail::kWithDigests);
  full.number = entry.number;
  return full;
}

// The entry as a header: a large install's record files are held once, by
// the plan that looks at them.
JournalEntry HeaderOf(const JournalEntry& entry) {
  JournalEntry header = entry;
  std::vector<JournaledRecordFile>().swap(header.record_files);
  return header;
}

// The names in the journal folder, sorted: every install and undo adds an
// entry, so the same names mean nothing was journaled since.
std::vector<std::u16string> JournalListing(Os& os, const std::u16string& folder) {
  std::vector<std::u16string> names;
  for (const DirEntry& entry : os.ListFolder(folder)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// ---- the plan of one undo --------------------------------------------------

struct Plan {
  JournalEntry entry;
  std::set<std::u16string> written_later;   // copies a later install wrote again
  std::vector<JournalEntry> removals;       // series removals after the install
  std::vector<FileUndo> files;
  std::vector<std::u16string> copies;       // text copies to remove
  std::vector<std::u16string> staged;       // copies a stopped install left half-written
  std::vector<std::u16string> kept_copies;  // copies a later install wrote again: left
  std::vector<std::pair<std::u16string, bool>> new_folders;  // and whether it holds records
  std::vector<std::u16string> refusals;     // one line each; any refuses the undo
  // The first record file that could not be opened or read, and why: the
  // system's refusal, which the refusal's explanation names.
  std::u16string unreadable_path;
  Error unreadable;
  bool only_unreadable = true;              // no refusal for any other reason
  uint64_t refusals_more = 0;               // past the kUndoRefusalsShown first ones
  std::u16string refusal_head;              // what the refusal lines are
};

// One more reason the undo is refused; past the first few only counted.
void Refuse(Plan& plan, std::u16string line) {
  if (plan.refusals.size() < kUndoRefusalsShown) {
    plan.refusals.push_back(std::move(line));
  } else {
    ++plan.refusals_more;
  }
}

// Refuses with `head` and `lines` when there are any.
bool RefusedFor(Plan& plan, std::u16string head, std::vector<std::u16string> lines) {
  if (lines.empty()) return false;
  plan.refusal_head = std::move(head);
  for (auto& line : lines) Refuse(plan, std::move(line));
  return true;
}

std::u16string EntryTitle(const JournalEntry& entry) {
  // The button's name, as the history lists it (一键安装, not all).
  return UndoEntryTitle(entry.number, entry.time, ButtonName(entry.command));
}

// The folders of the entry's header that are not the location file's now.
std::vector<std::u16string> FolderDifferences(const JournalEntry& entry,
                                              const FolderSettings& folders, bool fold_case) {
  std::vector<std::u16string> lines;
  const std::pair<const std::u16string*, const std::u16string*> pairs[] = {
      {&entry.folders.OrvaneDir, &folders.OrvaneDir},
      {&entry.folders.DzhDir, &folders.DzhDir},
      {&entry.folders.SourceDir, &folders.SourceDir}};
  const FolderSetting settings[] = {FolderSetting::kOrvaneDir, FolderSetting::kDzhDir,
                                    FolderSetting::kSourceDir};
  for (size_t i = 0; i < 3; ++i) {
    if (ComparableFolder(*pairs[i].first, fold_case) != ComparableFolder(*pairs[i].second, fold_case)) {
      lines.push_back(UndoFolderDifferenceLine(settings[i], *pairs[i].first, *pairs[i].second));
    }
  }
  return lines;
}

// Calls `each` with every path the entry names and whether it lies where
// an install writes.
template <typename Each>
void ForEachPath(const JournalEntry& entry, const Places& places, Each each) {
  for (const auto& file : entry.record_files) each(file.path, places.IsRecordFile(file.path));
  for (const auto& path : entry.made_files) each(path, places.IsRecordFile(path));
  for (const auto& copy : entry.copies) each(copy.path, places.IsTextCopy(copy.path));
  for (const auto& folder : entry.new_folders) {
    bool record_folder = false;
    each(folder, places.IsNewFolder(folder, record_folder));
  }
}

// Every path the entry names that is not where an install writes.
std::vector<std::u16string> StrayPaths(const JournalEntry& entry, const Places& places) {
  std::vector<std::u16string> stray;
  ForEachPath(entry, places, [&](const std::u16string& path, bool in_place) {
    if (!in_place) stray.push_back(PathForDisplay(ShownName(path)));
  });
  return stray;
}

// The most threads the files of an undo are looked at on.
constexpr size_t kMostThreads = 4;

// Runs `each(i, t)` for every i below `count`, t the thread it runs on: on
// a few threads where there are many, as the look before an install does,
// since each is a wait on the disk.
template <typename Each>
void OnFewThreads(size_t count, Each each) {
  constexpr size_t kFilesPerThread = 256;
  const size_t threads = std::min(kMostThreads, (count + kFilesPerThread - 1) / kFilesPerThread);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) each(i, size_t{0});
    return;
  }
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (size_t i = t; i < count; i += threads) each(i, t);
    });
  }
  for (std::thread& worker : workers) worker.join();
}

// Every path the entry names that reaches its place through a link, in the
// entry's order: a record file undo has looked at as its look told
// (`looked`, by key: true where it leads through one), every other path by
// its real path. Each thread keeps its own real folders.
std::vector<std::u16string> LinkedPaths(Os& os, const JournalEntry& entry, const Places& places,
                                        const std::map<std::u16string, bool>& looked) {
  std::vector<const std::u16string*> paths;
  std::vector<char> linked_at;
  std::vector<size_t> unknown;  // of `paths`, those no look told about
  ForEachPath(entry, places, [&](const std::u16string& path, bool in_place) {
    if (!in_place) return;
    const auto told = looked.find(places.Key(path));
    if (told == looked.end()) unknown.push_back(paths.size());
    paths.push_back(&path);
    linked_at.push_back(told != looked.end() && told->second ? 1 : 0);
  });
  std::vector<Places> own(kMostThreads, places);
  OnFewThreads(unknown.size(), [&](size_t i, size_t t) {
    linked_at[unknown[i]] = own[t].LeadsThroughLink(os, *paths[unknown[i]]) ? 1 : 0;
  });
  std::vector<std::u16string> linked;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (linked_at[i]) linked.push_back(PathForDisplay(ShownName(*paths[i])) + kUndoLinkedPathReason);
  }
  return linked;
}

// The installs after `entry` that are not taken back.
std::vector<const JournalEntry*> LaterInstalls(const std::vector<JournalEntry>& entries,
                                               const JournalEntry& entry) {
  const std::set<int> taken = TakenBack(entries);
  std::vector<const JournalEntry*> later;
  for (const auto& other : entries) {
    if (other.number > entry.number && !other.is_undo() && taken.count(other.number) == 0) {
      later.push_back(&other);
    }
  }
  return later;
}

// The later installs not taken back that changed a record file of `entry`.
std::vector<std::u16string> LaterInstallsInTheWay(Os& os, const std::vector<JournalEntry>& entries,
                                                  const JournalEntry& entry, const Places& places) {
  std::set<std::u16string> touched;
  for (const auto& file : entry.record_files) {
    if (file.changes() || file.created) touched.insert(places.Key(file.path));
  }
  for (const auto& path : entry.made_files) touched.insert(places.Key(path));
  std::vector<std::u16string> lines;
  const auto key = [&places](std::u16string_view path) { return places.Key(path); };
  for (const LaterChange& later : LaterChangesTo(os, entries, entry.number, touched, key)) {
    lines.push_back(UndoLaterInstallLine(EntryTitle(*later.install), *later.paths));
  }
  if (!lines.empty()) lines.push_back(kUndoLaterInstallCorrectHint);
  return lines;
}

// The text copies the installs of `later` wrote again.
std::set<std::u16string> CopiesWrittenLater(const std::vector<const JournalEntry*>& later,
                                            const Places& places) {
  std::set<std::u16string> copies;
  for (const JournalEntry* install : later) {
    for (const auto& copy : install->copies) {
      if (!copy.not_placed) copies.insert(places.Key(copy.path));
    }
  }
  return copies;
}

// What the journal alone says of the undo of `entries`' install `target`:
// a refusal for the folders of its entry, a path outside the record
// folders or a later install in the way; else the copies later installs
// wrote again.
void LookAtEntries(Os& os, const std::vector<JournalEntry>& entries, const JournalEntry& target,
                   const FolderSettings& folders, Plan& plan) {
  const bool fold_case = os.PathsIgnoreLetterCase();
  const Places places(target.folders, fold_case);
  if (RefusedFor(plan, UndoFoldersDifferText(EntryTitle(target)),
                 FolderDifferences(target, folders, fold_case)) ||
      RefusedFor(plan, UndoStrayPathsText(EntryTitle(target)), StrayPaths(target, places))) {
    return;
  }
  const std::vector<const JournalEntry*> later = LaterInstalls(entries, target);
  if (RefusedFor(plan, UndoLaterInstallText(EntryTitle(target)),
                 LaterInstallsInTheWay(os, entries, target, places))) {
    return;
  }
  plan.written_later = CopiesWrittenLater(later, places);
  for (const JournalEntry& removal : entries) {
    if (removal.is_removal() && removal.number > target.number) plan.removals.push_back(removal);
  }
}

// Each file of the plan's entry (read again with its digests) looked at,
// once: what it needs, or why it cannot be taken back. The files cut first
// (the newest changes) stay held up to what the process may hold at once.
void LookAtFiles(Os& os, const FolderSettings& folders, Plan& plan) {
  plan.entry = WithDigests(os, plan.entry);
  const bool fold_case = os.PathsIgnoreLetterCase();
  // What a series removal took away since counts as taken back.
  DropRemovedSeries(os, plan.removals, plan.entry, fold_case);
  const JournalEntry& entry = plan.entry;
  const Places places(entry.folders, fold_case);
  // The entry as read now is the one carried out: where it points is
  // checked again.
  if (RefusedFor(plan, UndoFoldersDifferText(EntryTitle(entry)),
                 FolderDifferences(entry, folders, fold_case)) ||
      RefusedFor(plan, UndoStrayPathsText(EntryTitle(entry)), StrayPaths(entry, places))) {
    return;
  }

  std::map<std::u16string, std::vector<const JournaledRecordFile*>> by_path;
  std::vector<std::pair<const std::u16string*, const std::vector<const JournaledRecordFile*>*>> order;
  for (const auto& file : plan.entry.record_files) {
    if (!file.changes() && !file.created) continue;
    auto& steps = by_path[places.Key(file.path)];
    if (steps.empty()) order.emplace_back(&file.path, &steps);
    steps.push_back(&file);
  }
  const size_t held_at_once = std::min(order.size(), os.RecordFilesHeldAtOnce());
  const size_t first_held = order.size() - held_at_once;
  std::vector<FileUndo> looked(order.size());
  std::vector<Places> own(kMostThreads, places);
  OnFewThreads(order.size(), [&](size_t i, size_t t) {
    looked[i] = WorkOut(os, own[t], *order[i].first, *order[i].second, i >= first_held);
  });
  bool too_many = false;
  for (const FileUndo& undo : looked) too_many = too_many || undo.unreadable.code == kErrorTooManyOpenFiles;
  if (too_many) {
    // The system lets this process hold fewer: what is held is closed, and
    // each file is opened again for its cut.
    for (size_t i = 0; i < order.size(); ++i) {
      looked[i].held.reset();
      if (looked[i].unreadable.code == kErrorTooManyOpenFiles) {
        looked[i] = WorkOut(os, own[0], *order[i].first, *order[i].second, false);
      }
    }
  }
  // Where its paths lead: the record files as their looks told, each from
  // the handle it was read by.
  std::map<std::u16string, bool> linked;
  for (size_t i = 0; i < order.size(); ++i) linked.emplace(places.Key(*order[i].first), looked[i].linked);
  if (RefusedFor(plan, UndoStrayPathsText(EntryTitle(entry)), LinkedPaths(os, entry, places, linked))) {
    return;
  }

  plan.refusal_head = UndoRefusedText(EntryTitle(entry));
  for (size_t i = 0; i < order.size(); ++i) {
    if (!looked[i].changed.empty()) {
      Refuse(plan, PathForDisplay(*order[i].first) + u"：" + looked[i].changed);
      if (!looked[i].unreadable.failed()) {
        plan.only_unreadable = false;
      } else if (!plan.unreadable.failed()) {
        plan.unreadable = looked[i].unreadable;
        plan.unreadable_path = *order[i].first;
      }
    }
    plan.files.push_back(std::move(looked[i]));
  }
  std::set<std::u16string> made;
  for (const auto& path : plan.entry.made_files) {
    if (by_path.count(places.Key(path)) != 0 || !made.insert(places.Key(path)).second) continue;
    FileUndo undo = WorkOutMadeFile(os, path);
    if (!undo.changed.empty()) {
      Refuse(plan, PathForDisplay(path) + u"：" + undo.changed);
      plan.only_unreadable = false;
    }
    plan.files.push_back(std::move(undo));
  }
  for (const auto& copy : plan.entry.copies) {
    // A copy the install could not write, or wrote before a later install
    // wrote it again, is not this install's to remove.
    if (copy.not_placed) continue;
    if (plan.written_later.count(places.Key(copy.path)) != 0) {
      plan.kept_copies.push_back(copy.path);
      continue;
    }
    const std::u16string staged = copy.path + kStagedSuffix;
    if (os.FileExists(staged)) plan.staged.push_back(staged);
    if (!os.FileExists(copy.path)) continue;
    // Not put in place yet when it stopped: the copy there is the one before.
    if (!copy.length_known && os.FileExists(staged)) continue;
    if (copy.length_known && FileSize(os, copy.path) != copy.length) {
      Refuse(plan, PathForDisplay(copy.path) + u"：" + kUndoCopyChangedReason);
      plan.only_unreadable = false;
      continue;
    }
    plan.copies.push_back(copy.path);
  }
  for (const auto& folder : plan.entry.new_folders) {
    bool record_folder = false;
    places.IsNewFolder(folder, record_folder);
    plan.new_folders.emplace_back(folder, record_folder);
  }
}

struct Totals {
  uint64_t files = 0;
  uint64_t records = 0;
  uint64_t values = 0;
};

Totals Count(const Plan& plan) {
  Totals totals;
  for (const auto& file : plan.files) {
    if (file.needs_change()) ++totals.files;
    totals.records += file.records;
    totals.values += file.restore.size();
  }
  return totals;
}

// The record files undo leaves as they are because another program wrote
// where the install did not: one line each, for the outcome.
std::vector<std::u16string> ForeignBytesLines(const Plan& plan) {
  std::vector<std::u16string> lines;
  for (const auto& file : plan.files) {
    if (file.foreign_bytes == 0) continue;
    lines.push_back(file.made_only ? UndoMadeFileKeptLine(PathForDisplay(file.path), file.foreign_bytes)
                                   : UndoForeignGrowthLine(PathForDisplay(file.path), file.foreign_bytes));
  }
  return lines;
}

std::u16string WhatItTakesBack(const Plan& plan) {
  const Totals totals = Count(plan);
  return UndoAmountText(totals.files, totals.records, totals.values, plan.copies.size());
}

// ---- carrying it out -------------------------------------------------------

// Removes the empty record files a killed install may have left in a
// record folder it created, then the folder itself when nothing else is in
// it. A folder above the record folders is only removed when empty.
void RemoveNewFolder(Os& os, const std::u16string& folder, bool record_folder) {
  if (record_folder) {
    for (const DirEntry& entry : os.ListFolder(folder)) {
      if (entry.is_directory || !EndsWithFolded(entry.name, u".dat") || !IsPlainPart(entry.name)) {
        continue;
      }
      const std::u16string path = SourcePath(folder, entry.name);
      const Result<std::string> read = ReadWholeRecordFile(os, path);
      if (read.ok() && read.value.empty()) os.RemoveFile(path);
    }
  }
  os.RemoveEmptyFolder(folder);
}

// Where a file opened again for its cut is not the file its look was told
// by (a link put at its path since): left as it is, named as a refusal
// names it.
Error StillWhereLookedAt(RecordFile& reopened, const FileUndo& file) {
  if (file.real_path.empty()) return Error{};
  const Result<std::u16string> real = reopened.FinalPath();
  if (!real.ok()) return Error{real.error.code, UndoFileFailedMessage(file.path, real.error)};
  if (real.value == file.real_path) return Error{};
  return Error{0, PathForDisplay(ShownName(file.path)) + kUndoLinkedPathReason};
}

// Puts one record file back, held as the install's append holds it (still
// held from its look, or opened again); the length is looked at again right
// before the cut, and a file another program changed since it was looked
// at is left as it is.
Error PutBack(Os& os, FileUndo& file) {
  if (!file.exists || !file.needs_change()) return Error{};
  if (file.cut || !file.restore.empty()) {
    std::unique_ptr<RecordFile> held = std::move(file.held);
    if (held == nullptr) {
      auto opened = OpenToPutBack(os, file.path, file.remove ? OpenFor::kRemoval : OpenFor::kCut);
      if (!opened.ok()) {
        return Error{opened.error.code, UndoFileFailedMessage(file.path, opened.error)};
      }
      held = std::move(opened.value);
      if (const Error moved = StillWhereLookedAt(*held, file); moved.failed()) return moved;
    }
    RecordFile& record = *held;
    const Result<uint64_t> size = record.Size();
    if (!size.ok()) return Error{size.error.code, UndoFileFailedMessage(file.path, size.error)};
    if (size.value != file.seen_size) {
      return Error{0, PathForDisplay(file.path) + u"：" +
                          UndoLengthChangedReason(size.value, file.cut_to, file.seen_size)};
    }
    for (const ValueOverwrite& overwrite : file.restore) {
      unsigned char bytes[4];
      PutFixed32(overwrite.new_bits, bytes);
      const Error put = record.WriteAt(overwrite.offset + 4, bytes, sizeof(bytes));
      if (put.failed()) return Error{put.code, UndoFileFailedMessage(file.path, put)};
    }
    // A file that goes is not cut first: it is removed through the handle
    // its look was told by, never by its path again.
    Error done;
    if (file.remove) {
      done = record.RemoveWhenClosed();
      if (done.code == kErrorFileNotFound) done = Error{};
    } else if (file.cut) {
      done = record.Truncate(file.cut_to);
    }
    if (!done.failed()) done = record.Close();
    if (done.failed()) return Error{done.code, UndoFileFailedMessage(file.path, done)};
    return Error{};
  }
  // Empty, so never held: removed by its path, which removes a link itself.
  if (file.remove) {
    const Error removed = os.RemoveFile(file.path);
    if (removed.failed() && removed.code != kErrorFileNotFound) {
      return Error{removed.code, UndoFileFailedMessage(file.path, removed)};
    }
  }
  return Error{};
}

// A failed undo that stopped at `part`, its message the error's own.
UndoResult& Stopped(UndoResult& result, UndoFailedPart part, const Error& error) {
  result.status = UndoStatus::kFailed;
  result.failed_part = part;
  result.error = error;
  result.message = error.message;
  return result;
}

UndoResult Carry(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                 Plan& plan) {
  UndoResult result;
  result.entry_number = plan.entry.number;
  JournalHeader header;
  header.command = u"undo";
  header.location_path = location_path;
  header.folders = folders;
  header.undoes = plan.entry.number;
  Result<std::unique_ptr<InstallJournal>> started =
      InstallJournal::Start(os, JournalFolderFor(location_path), header);
  if (!started.ok()) return Stopped(result, UndoFailedPart::kJournal, started.error);
  InstallJournal& journal = *started.value;
  std::vector<std::vector<std::u16string>> notes{
      {journal_format::kUndoNoteLabel, EntryTitle(plan.entry)}};
  for (const auto& file : plan.files) {
    if (file.remove) {
      notes.push_back({journal_format::kRemoveNoteLabel, file.path});
    } else if (file.needs_change()) {
      notes.push_back(
          {journal_format::kRestoreNoteLabel, NumberToUtf16(file.cut_to), file.path});
    }
  }
  for (const auto& copy : plan.copies) notes.push_back({journal_format::kRemoveCopyNoteLabel, copy});
  const Error noted = journal.Note(notes);
  if (noted.failed()) return Stopped(result, UndoFailedPart::kJournal, noted);
  // Newest changes first, as they were made in the other order. A file that
  // cannot be put back does not stop the others.
  std::vector<std::u16string> left;
  // The first file left, and why: what the failure's explanation is about.
  const auto leave = [&](const std::u16string& path, const Error& error) {
    if (left.empty()) {
      result.error = error;
      result.path = path;
    }
    left.push_back(error.message);
  };
  Totals done;
  for (auto file = plan.files.rbegin(); file != plan.files.rend(); ++file) {
    const Error error = PutBack(os, *file);
    if (error.failed()) {
      leave(file->path, error);
      continue;
    }
    if (file->needs_change()) ++done.files;
    done.records += file->records;
    done.values += file->restore.size();
  }
  uint64_t copies_removed = 0;
  for (const auto& copy : plan.copies) {
    const Error removed = os.RemoveFile(copy);
    if (removed.failed() && removed.code != kErrorFileNotFound) {
      leave(copy, Error{removed.code, UndoFileFailedMessage(copy, removed)});
    } else {
      ++copies_removed;
    }
  }
  for (const auto& staged : plan.staged) os.RemoveFile(staged);
  for (auto folder = plan.new_folders.rbegin(); folder != plan.new_folders.rend(); ++folder) {
    if (os.FolderExists(folder->first)) RemoveNewFolder(os, folder->first, folder->second);
  }
  const std::u16string amount =
      UndoAmountText(done.files, done.records, done.values, copies_removed);
  if (!left.empty()) {
    // Not finished: the install is not taken back yet, and running undo
    // again does what is left.
    result.status = UndoStatus::kFailed;
    result.failed_part = UndoFailedPart::kFile;
    result.message = UndoPartlyDoneText(EntryTitle(plan.entry), amount);
    for (const auto& line : left) result.message += u"\n  " + line;
    result.message += u"\n" + std::u16string(kUndoRunAgainAfterText);
    return result;
  }
  const Error finished = journal.Finish();
  if (finished.failed()) {
    Stopped(result, UndoFailedPart::kJournalEnd, finished);
    result.message = finished.message + kUndoRunAgainText;
    return result;
  }
  result.status = UndoStatus::kUndone;
  result.message = UndoDoneText(EntryTitle(plan.entry), amount);
  if (plan.entry.damaged) result.message += u"\n" + std::u16string(kUndoDamagedEntryText);
  else if (!plan.entry.finished) result.message += u"\n" + std::u16string(kUndoUnfinishedEntryText);
  for (const auto& copy : plan.kept_copies) {
    result.message += u"\n  " + UndoCopyKeptLine(copy);
  }
  for (const auto& line : ForeignBytesLines(plan)) result.message += u"\n  " + line;
  return result;
}

UndoResult RefusalOf(const Plan& plan) {
  UndoResult result;
  result.status = UndoStatus::kRefused;
  result.entry_number = plan.entry.number;
  result.entry = HeaderOf(plan.entry);
  result.message = plan.refusal_head;
  if (plan.unreadable.failed()) {
    // Not changed, only not opened: said so, and the system's reason kept
    // for the explanation after the message.
    if (plan.only_unreadable) result.message = UndoFilesUnreadableText(EntryTitle(plan.entry));
    result.failed_part = UndoFailedPart::kFile;
    result.error = plan.unreadable;
    result.path = plan.unreadable_path;
  }
  // A forged or damaged entry may name thousands: the first ones tell it.
  for (const auto& line : plan.refusals) result.message += u"\n  " + line;
  if (plan.refusals_more > 0) result.message += u"\n  " + UndoMoreRefusalsLine(plan.refusals_more);
  return result;
}

// What the question tells, from the entry alone: the files with records or
// values of the install, its records and values, and the copies still there.
Totals EntryCounts(Os& os, const Plan& plan) {
  const JournalEntry& entry = plan.entry;
  const Places places(entry.folders, os.PathsIgnoreLetterCase());
  std::set<std::u16string> files;
  std::set<std::pair<std::u16string, uint64_t>> values;
  Totals totals;
  for (const auto& file : entry.record_files) {
    if (!file.changes() && !file.created) continue;
    const std::u16string key = places.Key(file.path);
    files.insert(key);
    totals.records += (file.new_size - file.old_size) / kDayRecordSize;
    for (const ValueOverwrite& overwrite : file.overwrites) {
      if (overwrite.old_bits != overwrite.new_bits) values.emplace(key, overwrite.offset);
    }
  }
  totals.files = files.size();
  totals.values = values.size();
  return totals;
}

uint64_t CopiesThere(Os& os, const Plan& plan) {
  const Places places(plan.entry.folders, os.PathsIgnoreLetterCase());
  uint64_t copies = 0;
  for (const auto& copy : plan.entry.copies) {
    if (copy.not_placed || plan.written_later.count(places.Key(copy.path)) != 0) continue;
    if (os.FileExists(copy.path)) ++copies;
  }
  return copies;
}

// The plan's question: from the entry's counts where the install ended
// as journaled; where it failed, did not end or its entry is damaged, the
// files alone tell what is to take back, and are looked at first (a file
// changed since then refuses instead of the question).
UndoPreview AskAbout(Os& os, const FolderSettings& folders, const Plan& journaled,
                     UndoResult& refused) {
  UndoPreview preview;
  preview.found = true;
  preview.entry = HeaderOf(journaled.entry);
  const JournalEntry& entry = journaled.entry;
  Totals totals;
  uint64_t copies = 0;
  if (entry.finished && !entry.damaged && !entry.failed) {
    totals = EntryCounts(os, journaled);
    copies = CopiesThere(os, journaled);
  } else {
    Plan looked;
    looked.entry = HeaderOf(entry);
    looked.written_later = journaled.written_later;
    looked.removals = journaled.removals;
    LookAtFiles(os, folders, looked);
    if (!looked.refusals.empty()) {
      refused = RefusalOf(looked);
      return preview;
    }
    totals = Count(looked);
    copies = looked.copies.size();
  }
  preview.record_files = totals.files;
  preview.records = totals.records;
  preview.values = totals.values;
  preview.question = UndoQuestionText(
      EntryTitle(entry), UndoAmountText(totals.files, totals.records, totals.values, copies));
  if (entry.damaged) preview.question += u"\n" + std::u16string(kUndoDamagedEntryText);
  return preview;
}


// The plan, from one reading of the journal (its index, and the entry of
// the install whole); `folders` null for the entry's own.
UndoPlan MakeUndoPlan(Os& os, const std::u16string& location_path, const FolderSettings* folders,
                      int number) {
  UndoPlan plan;
  const std::u16string journal_folder = JournalFolderFor(location_path);
  auto planned = std::make_shared<PlannedUndo>();
  planned->listing = JournalListing(os, journal_folder);
  std::vector<JournalEntry> entries = ReadJournalSummaries(os, journal_folder);
  const Target target = ChooseTarget(os, entries, number);
  if (target.entry == nullptr) {
    plan.said.status = target.status;
    plan.said.message = target.message;
    return plan;
  }
  const FolderSettings& now = folders != nullptr ? *folders : target.entry->folders;
  Plan journaled;
  JournalEntry whole = WholeEntry(os, *target.entry);
  // What a series removal took away since counts as taken back.
  DropRemovedSeries(os, entries, whole, os.PathsIgnoreLetterCase());
  LookAtEntries(os, entries, whole, now, journaled);
  journaled.entry = std::move(whole);
  std::vector<JournalEntry>().swap(entries);
  if (!journaled.refusals.empty()) {
    plan.said = RefusalOf(journaled);
    return plan;
  }
  plan.preview = AskAbout(os, now, journaled, plan.said);
  if (plan.said.status == UndoStatus::kRefused) return plan;
  plan.found = true;
  planned->entry = HeaderOf(journaled.entry);
  planned->written_later = std::move(journaled.written_later);
  planned->removals = std::move(journaled.removals);
  plan.planned = std::move(planned);
  return plan;
}

}  // namespace

UndoPlan PlanUndo(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                  int number) {
  return MakeUndoPlan(os, location_path, &folders, number);
}

UndoPreview PreviewUndo(Os& os, const std::u16string& location_path, int number) {
  return MakeUndoPlan(os, location_path, nullptr, number).preview;
}

UndoResult CarryOutUndo(Os& os, const std::u16string& location_path,
                        const FolderSettings& folders, const UndoPlan& plan, bool dry_run) {
  if (!plan.found || plan.planned == nullptr) return plan.said;
  std::shared_ptr<const PlannedUndo> planned = plan.planned;
  if (JournalListing(os, JournalFolderFor(location_path)) != planned->listing) {
    // Journaled meanwhile: the same install, planned again from a second
    // reading.
    const UndoPlan again = PlanUndo(os, location_path, folders, planned->entry.number);
    if (!again.found || again.planned == nullptr) return again.said;
    planned = again.planned;
  }
  Plan work;
  work.entry = planned->entry;
  work.written_later = planned->written_later;
  work.removals = planned->removals;
  LookAtFiles(os, folders, work);
  if (!work.refusals.empty()) return RefusalOf(work);
  if (dry_run) {
    UndoResult result;
    result.status = UndoStatus::kUndone;
    result.entry_number = work.entry.number;
    result.entry = HeaderOf(work.entry);
    result.message = UndoDryRunText(EntryTitle(work.entry), WhatItTakesBack(work));
    for (const auto& file : work.files) {
      if (file.remove) {
        result.message += u"\n  " + UndoRemoveLine(file.path);
      } else if (file.needs_change()) {
        result.message += u"\n  " + UndoRestoreLine(file.path, file.cut_to);
      }
    }
    for (const auto& copy : work.copies) result.message += u"\n  " + UndoRemoveCopyLine(copy);
    for (const auto& staged : work.staged) result.message += u"\n  " + UndoRemoveCopyLine(staged);
    for (const auto& line : ForeignBytesLines(work)) result.message += u"\n  " + line;
    if (work.entry.damaged) result.message += u"\n" + std::u16string(kUndoDamagedEntryText);
    return result;
  }
  UndoResult result = Carry(os, location_path, folders, work);
  result.entry = HeaderOf(work.entry);
  return result;
}

UndoResult RunUndo(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                   bool dry_run, int number) {
  return CarryOutUndo(os, location_path, folders, PlanUndo(os, location_path, folders, number),
                      dry_run);
}

std::vector<std::u16string> HistoryLines(Os& os, const std::u16string& location_path) {
  std::vector<std::u16string> lines;
  for (const HistoryItem& item : ReadInstallHistory(os, location_path)) {
    lines.push_back(HistoryItemLine(item));
  }
  return lines;
}

}  // namespace velmora
