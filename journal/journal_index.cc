#include "journal/journal_index.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "base/sha256.h"
#include "base/text_helpers.h"
#include "base/unicode.h"
#include "journal/journal_format.h"
#include "source/source_files.h"

namespace velmora {
using namespace journal_format;  // NOLINT(google-build-using-namespace): the format's own names
namespace {

constexpr char16_t kIndexTitle[] = u"Velmora 安装记录索引";
constexpr char16_t kIndexForm[] = u"1";
constexpr char16_t kIndexEntryLabel[] = u"条目";

// The flags of an entry's line, one letter each when set.
struct Flag {
  char16_t letter;
  bool JournalEntry::*member;
};
constexpr Flag kFlags[] = {
    {u'c', &JournalEntry::checked},  {u'm', &JournalEntry::marked},
    {u'k', &JournalEntry::compact},  {u'd', &JournalEntry::damaged},
    {u'x', &JournalEntry::failed},   {u'f', &JournalEntry::finished},
    {u'w', &JournalEntry::summary_changed},
};

std::u16string Number(uint64_t value) { return NumberToUtf16(value); }

uint64_t ParseNumber(std::u16string_view text, bool& ok) {
  if (text.empty() || text.size() > 19) ok = false;
  uint64_t value = 0;
  for (const char16_t c : text) {
    if (!IsAsciiDigit(c)) {
      ok = false;
      return 0;
    }
    value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  return value;
}

// The fields of one entry's line, in their order.
std::vector<std::u16string> LineFields(const std::u16string& name, uint64_t size, int64_t modified,
                                       const JournalEntry& entry) {
  std::u16string flags;
  for (const Flag& flag : kFlags) {
    if (entry.*flag.member) flags += flag.letter;
  }
  std::vector<std::u16string> fields{name,
                                     Number(size),
                                     Number(static_cast<uint64_t>(std::max<int64_t>(modified, 0))),
                                     flags.empty() ? u"-" : flags,
                                     entry.time,
                                     entry.command,
                                     Number(static_cast<uint64_t>(std::max(entry.undoes, 0))),
                                     Number(entry.records_added),
                                     Number(entry.values_corrected),
                                     Number(entry.changed_files),
                                     Utf8ToUtf16(entry.record_set),
                                     entry.folders.OrvaneDir,
                                     entry.folders.DzhDir,
                                     entry.folders.SourceDir,
                                     entry.failure};
  const auto list = [&](size_t count) { fields.push_back(Number(count)); };
  list(entry.source_files.size());
  for (const auto& source : entry.source_files) fields.push_back(source);
  list(entry.copies.size());
  for (const JournaledCopy& copy : entry.copies) {
    fields.push_back(copy.path);
    fields.push_back(copy.not_placed ? u"K" : copy.length_known ? u"L" + Number(copy.length) : u"-");
  }
  list(entry.made_files.size());
  for (const auto& path : entry.made_files) fields.push_back(path);
  list(entry.days_added.size());
  for (const JournaledDays& days : entry.days_added) {
    fields.insert(fields.end(), {days.label, Number(days.dates), days.first, days.last});
    list(days.each.size());
    for (const JournaledDay& day : days.each) {
      fields.push_back(day.date);
      fields.push_back(Number(day.records));
    }
  }
  list(entry.moved_sources.size());
  for (const MovedSource& move : entry.moved_sources) {
    fields.insert(fields.end(), {Number(static_cast<uint64_t>(std::max(move.install, 0))), move.from, move.to});
  }
  return fields;
}

// Reads the fields of one entry's line back; false when they do not add up.
class LineReader {
 public:
  explicit LineReader(std::vector<std::u16string> fields) : fields_(std::move(fields)) {}

  bool Read(std::u16string& name, uint64_t& size, int64_t& modified, JournalEntry& entry) {
    name = Next();
    size = Count();
    modified = static_cast<int64_t>(Count(INT64_MAX));
    const std::u16string flags = Next();
    for (const Flag& flag : kFlags) entry.*flag.member = flags.find(flag.letter) != std::u16string::npos;
    entry.time = Next();
    entry.command = Next();
    entry.undoes = static_cast<int>(Count(1u << 30));
    entry.records_added = Count();
    entry.values_corrected = Count();
    entry.changed_files = Count();
    entry.record_set = Utf16ToUtf8(Next());
    entry.folders.OrvaneDir = Next();
    entry.folders.DzhDir = Next();
    entry.folders.SourceDir = Next();
    entry.failure = Next();
    for (uint64_t i = Count(Left()); ok_ && i > 0; --i) entry.source_files.push_back(Next());
    for (uint64_t i = Count(Left() / 2); ok_ && i > 0; --i) {
      JournaledCopy copy;
      copy.path = Next();
      const std::u16string state = Next();
      copy.not_placed = state == u"K";
      copy.length_known = !state.empty() && state[0] == u'L';
      if (copy.length_known) copy.length = Parse(state.substr(1));
      entry.copies.push_back(std::move(copy));
    }
    for (uint64_t i = Count(Left()); ok_ && i > 0; --i) entry.made_files.push_back(Next());
    for (uint64_t i = Count(Left() / 5); ok_ && i > 0; --i) {
      JournaledDays days;
      days.label = Next();
      days.dates = Count();
      days.first = Next();
      days.last = Next();
      for (uint64_t j = Count(Left() / 2); ok_ && j > 0; --j) {
        JournaledDay day;
        day.date = Next();
        day.records = Count();
        days.each.push_back(std::move(day));
      }
      entry.days_added.push_back(std::move(days));
    }
    for (uint64_t i = Count(Left() / 3); ok_ && i > 0; --i) {
      MovedSource move;
      move.install = static_cast<int>(Count(1u << 30));
      move.from = Next();
      move.to = Next();
      entry.moved_sources.push_back(std::move(move));
    }
    return ok_ && at_ == fields_.size();
  }

 private:
  size_t Left() const { return fields_.size() - at_; }
  std::u16string Next() {
    if (at_ >= fields_.size()) {
      ok_ = false;
      return {};
    }
    return std::move(fields_[at_++]);
  }
  uint64_t Parse(std::u16string_view text) { return ParseNumber(text, ok_); }
  // A number of at most `most`.
  uint64_t Count(uint64_t most = UINT64_MAX) {
    const uint64_t value = Parse(Next());
    if (value > most) ok_ = false;
    return ok_ ? value : 0;
  }

  std::vector<std::u16string> fields_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The entry file a line was made from: its length and when it was written.
struct IndexLine {
  uint64_t size = 0;
  int64_t modified = 0;
  JournalEntry entry;
};

// An entry written this close before the index (or after it) may have
// changed within the same tick of the file system's clock as the index
// was made from it: its line is not trusted.
constexpr int64_t kUnsureNanoseconds = int64_t{2} * 1000000000;

// The lines of the index, by entry file name; empty when the index is
// missing, of another form, or does not fit its digest line.
std::map<std::u16string, IndexLine> ReadIndex(Os& os, const std::u16string& path, bool& read) {
  read = false;
  std::map<std::u16string, IndexLine> lines;
  auto opened = os.OpenForReading(path);
  if (!opened.ok()) return lines;
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const Result<size_t> read = opened.value->Read(buffer, sizeof buffer);
    if (!read.ok()) return lines;
    if (read.value == 0) break;
    bytes.append(buffer, read.value);
  }
  // The digest line is the last line, of everything before it.
  if (bytes.empty() || bytes.back() != '\n') return lines;
  const size_t last = bytes.rfind('\n', bytes.size() - 2);
  if (last == std::string::npos) return lines;
  const std::string_view body(bytes.data(), last + 1);
  if (std::string_view(bytes).substr(last + 1) != CompactCheckLine(body)) return lines;
  const std::u16string text = Utf8ToUtf16(body);
  const std::vector<std::u16string_view> all = SplitOn(text, u'\n');
  if (all.size() < 2 || all[0] != kIndexTitle ||
      all[1] != std::u16string(kFormatLabel) + u"\t" + kIndexForm) {
    return lines;
  }
  read = true;
  const std::u16string label = std::u16string(kIndexEntryLabel) + u"\t";
  for (size_t i = 2; i < all.size(); ++i) {
    if (all[i].substr(0, label.size()) != label) continue;
    std::vector<std::u16string> fields;
    for (const std::u16string_view field : SplitOn(all[i].substr(label.size()), u'\t')) {
      fields.push_back(Unescaped(field));
    }
    std::u16string name;
    IndexLine line;
    line.entry.summary_only = true;
    if (LineReader(std::move(fields)).Read(name, line.size, line.modified, line.entry)) {
      lines[name] = std::move(line);
    }
  }
  return lines;
}

// Writes the index anew beside itself and puts it in place; on any failure
// the index stays as it was (the next reading makes it again).
void WriteIndex(Os& os, const std::u16string& path,
                const std::vector<std::pair<std::u16string, IndexLine>>& lines) {
  std::u16string text = std::u16string(kIndexTitle) + u"\n" + kFormatLabel + u"\t" + kIndexForm + u"\n";
  for (const auto& [name, line] : lines) {
    text += kIndexEntryLabel;
    for (const std::u16string& field : LineFields(name, line.size, line.modified, line.entry)) {
      text += u"\t" + Escaped(field);
    }
    text += u"\n";
  }
  std::string bytes = Utf16ToUtf8(text);
  bytes += CompactCheckLine(bytes);
  const std::u16string staged = path + kStagedSuffix;
  auto created = os.CreateNewTextFile(staged);
  if (!created.ok()) {
    // One a writer killed midway left behind (a link there is removed
    // itself, never followed).
    os.RemoveFile(staged);
    created = os.CreateNewTextFile(staged);
    if (!created.ok()) return;
  }
  const Error written = created.value->Write(bytes.data(), bytes.size());
  const Error closed = created.value->Close();
  if (written.failed() || closed.failed() || os.ReplaceFile(staged, path).failed()) {
    os.RemoveFile(staged);
  }
}

// A digest of the record files an entry changed: entries with the same set
// have the same.
std::string RecordSetOf(const JournalEntry& entry) {
  std::vector<const std::u16string*> paths;
  for (const JournaledRecordFile& file : entry.record_files) {
    if (file.changes()) paths.push_back(&file.path);
  }
  if (paths.empty()) return "-";
  std::sort(paths.begin(), paths.end(),
            [](const std::u16string* a, const std::u16string* b) { return *a < *b; });
  Sha256 hash;
  for (const std::u16string* path : paths) {
    const std::string bytes = Utf16ToUtf8(*path);
    hash.Update(bytes);
    hash.Update("\n", 1);
  }
  const Sha256::Digest digest = hash.Finish();
  std::string text;
  AppendBase64(digest.data(), 12, text);
  return text;
}

}  // namespace

JournalEntry SummaryOf(const JournalEntry& entry) {
  JournalEntry summary;
  summary.number = entry.number;
  summary.path = entry.path;
  summary.time = entry.time;
  summary.command = entry.command;
  summary.undoes = entry.undoes;
  summary.folders = entry.folders;
  summary.checked = entry.checked;
  summary.marked = entry.marked;
  summary.compact = entry.compact;
  summary.damaged = entry.damaged;
  summary.source_files = entry.source_files;
  summary.copies = entry.copies;
  if (!entry.finished) summary.made_files = entry.made_files;
  summary.records_added = entry.records_added;
  summary.values_corrected = entry.values_corrected;
  summary.days_added = entry.days_added;
  summary.failed = entry.failed;
  summary.failure = entry.failure;
  summary.finished = entry.finished;
  summary.moved_sources = entry.moved_sources;
  summary.summary_changed = entry.changed_something();
  summary.summary_only = true;
  for (const JournaledRecordFile& file : entry.record_files) summary.changed_files += file.changes() ? 1 : 0;
  summary.record_set = RecordSetOf(entry);
  return summary;
}

namespace {

// The entries as the index tells them, each entry it does not fit read;
// with `write`, the index is written again when it does not fit them all.
std::vector<JournalEntry> Summarize(Os& os, const std::u16string& folder, bool write) {
  std::vector<std::pair<int, DirEntry>> listed;
  int64_t index_modified = 0;
  for (DirEntry& file : os.ListFolder(folder)) {
    const int number = EntryNumber(file.name);
    const std::u16string& name = file.name;
    if (!file.is_directory && name == kJournalIndexName) index_modified = file.modified;
    if (file.is_directory || number <= 0 || name.size() <= 4 || name.substr(name.size() - 4) != u".txt") {
      continue;
    }
    listed.emplace_back(number, std::move(file));
  }
  std::sort(listed.begin(), listed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::u16string index_path = folder + kJournalIndexName;
  bool read = false;
  std::map<std::u16string, IndexLine> index = ReadIndex(os, index_path, read);
  bool changed = index.size() != listed.size();
  std::vector<std::pair<std::u16string, IndexLine>> kept;
  std::vector<JournalEntry> entries;
  entries.reserve(listed.size());
  for (auto& [number, file] : listed) {
    const auto found = index.find(file.name);
    IndexLine line;
    // A listing that cannot tell a length or a time (0) never trusts a line.
    const bool sure = file.size != 0 && file.modified != 0 &&
                      file.modified < index_modified - kUnsureNanoseconds;
    if (sure && found != index.end() && found->second.size == file.size &&
        found->second.modified == file.modified) {
      line = std::move(found->second);
    } else {
      JournalEntry whole = ReadJournalEntry(os, folder + file.name);
      if (whole.unreadable) {
        changed = true;
        continue;
      }
      line.size = file.size;
      line.modified = file.modified;
      line.entry = SummaryOf(whole);
      changed = true;
    }
    JournalEntry entry = line.entry;
    entry.number = number;
    entry.path = folder + file.name;
    // A series removal is read whole: what it removed counts as taken back
    // for the installs before it, and the index does not keep that.
    if (entry.is_removal()) {
      JournalEntry whole = ReadJournalEntry(os, entry.path);
      whole.number = number;
      if (!whole.unreadable) entry = std::move(whole);
    }
    entries.push_back(std::move(entry));
    if (file.size != 0 && file.modified != 0) kept.emplace_back(file.name, std::move(line));
  }
  // A missing or damaged index is made again at once; one only out of step
  // with a few entries is left to the next install, which writes it as it
  // ends (so that a look at the journal changes nothing there).
  if (changed && (write || !read)) WriteIndex(os, index_path, kept);
  return entries;
}

}  // namespace

std::vector<JournalEntry> ReadJournalSummaries(Os& os, const std::u16string& folder) {
  return Summarize(os, folder, false);
}

void UpdateJournalIndex(Os& os, const std::u16string& folder) { Summarize(os, folder, true); }

JournalEntry WholeEntry(Os& os, const JournalEntry& summary) {
  if (!summary.summary_only) return summary;
  JournalEntry whole = ReadJournalEntry(os, summary.path);
  whole.number = summary.number;
  return whole;
}

std::vector<LaterChange> LaterChangesTo(Os& os, const std::vector<JournalEntry>& entries, int number,
                                        const std::set<std::u16string>& touched,
                                        const std::function<std::u16string(std::u16string_view)>& key) {
  const std::set<int> taken = TakenBack(entries);
  // The files of `touched` each set of record files holds, found once per set.
  using Paths = std::shared_ptr<const std::vector<std::u16string>>;
  std::map<std::string, Paths> in_the_way;
  const auto paths_of = [&](const JournalEntry& whole) -> Paths {
    auto paths = std::make_shared<std::vector<std::u16string>>();
    std::set<std::u16string> named;
    for (const JournaledRecordFile& file : whole.record_files) {
      const std::u16string file_key = key(file.path);
      if (file.changes() && touched.count(file_key) != 0 && named.insert(file_key).second) {
        paths->push_back(file.path);
      }
    }
    return paths;
  };
  std::vector<LaterChange> changes;
  for (const JournalEntry& other : entries) {
    if (other.number <= number || other.is_undo() || taken.count(other.number) != 0) continue;
    LaterChange change;
    change.install = &other;
    if (!other.summary_only) {
      change.paths = paths_of(other);
    } else if (other.changed_files > 0) {
      auto found = in_the_way.find(other.record_set);
      if (found == in_the_way.end()) {
        found = in_the_way.emplace(other.record_set, paths_of(WholeEntry(os, other))).first;
      }
      change.paths = found->second;
    }
    if (change.paths && !change.paths->empty()) changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace velmora
