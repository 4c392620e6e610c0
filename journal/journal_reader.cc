#include "journal/journal_reader.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/record_folders.h"
#include "records/day_records.h"
#include "records/summary_texts.h"

namespace velmora {
using namespace journal_format;  // NOLINT(google-build-using-namespace): the format's own names
namespace {

// The value of an upper-case hex digit, -1 for any other byte.
struct HexValues {
  int16_t values[256];
  constexpr HexValues() : values() {
    for (int i = 0; i < 256; ++i) values[i] = -1;
    for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<int16_t>(i);
    for (int i = 0; i < 6; ++i) values['A' + i] = static_cast<int16_t>(10 + i);
  }
};
constexpr HexValues kHexValues;


std::vector<std::u16string> SplitFields(std::u16string_view line) {
  const std::vector<std::u16string_view> fields = SplitOn(line, u'\t');
  return {fields.begin(), fields.end()};
}

uint64_t ParseNumber(std::u16string_view text) {
  uint64_t value = 0;
  for (const char16_t c : text) {
    if (!IsAsciiDigit(c)) return value;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  return value;
}

uint32_t ParseHex32(std::u16string_view text) {
  uint32_t value = 0;
  for (const char16_t c : text) {
    int digit;
    if (IsAsciiDigit(c)) {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

}  // namespace

namespace {

// Reads the lines of one entry into `entry`, step by step.
class EntryParser {
 public:
  EntryParser(JournalEntry& entry, bool with_digests)
      : entry_(entry), with_digests_(with_digests) {}

  void ParseLine(std::u16string_view line) {
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (ParseCommentLine(line)) return;
    std::vector<std::u16string> fields = SplitFields(line);
    if (entry_.checked) {
      for (size_t i = 1; i < fields.size(); ++i) fields[i] = Unescaped(fields[i]);
    }
    const std::u16string& label = fields[0];
    auto field = [&](size_t i) -> std::u16string { return i < fields.size() ? fields[i] : u""; };
    if (label == kNumberLabel) {
      entry_.number = static_cast<int>(ParseNumber(field(1)));
    } else if (label == kTimeLabel) {
      entry_.time = field(1);
    } else if (label == kCommandLabel) {
      entry_.command = field(1);
    } else if (label == kUndoesLabel) {
      entry_.undoes = static_cast<int>(ParseNumber(field(1)));
    } else if (label == kLocationLabel) {
      entry_.location_path = field(1);
    } else if (label == kOrvaneDirLabel) {
      entry_.folders.OrvaneDir = field(1);
    } else if (label == kDzhDirLabel) {
      entry_.folders.DzhDir = field(1);
    } else if (label == kSourceDirLabel) {
      entry_.folders.SourceDir = field(1);
    } else if (label == kSourceLabel) {
      entry_.source_files.push_back(field(1));
    } else if (label == kCopyLabel) {
      entry_.copies.push_back(JournaledCopy{field(1), false, 0, false});
    } else if (label == kCopyLengthLabel || label == kCopyKeptLabel) {
      const bool kept = label == kCopyKeptLabel;
      const std::u16string path = kept ? field(1) : field(2);
      for (auto& copy : entry_.copies) {
        if (copy.path != path) continue;
        copy.length_known = !kept;
        copy.length = kept ? 0 : ParseNumber(field(1));
        copy.not_placed = kept;
      }
    } else if (label == kMovedSourceLabel && fields.size() >= 4) {
      entry_.moved_sources.push_back(MovedSource{static_cast<int>(ParseNumber(field(1))),
                                                 field(2), field(3)});
    } else if (label == kRemovedRecordFileLabel && entry_.is_removal() && fields.size() >= 4) {
      entry_.removed_files.push_back(RemovedRecordFile{field(3), ParseNumber(field(1)), field(2)});
    } else if (label == kRemovedFolderLabel && entry_.is_removal()) {
      entry_.removed_folders.push_back(field(1));
    } else if (label == kNewFolderLabel) {
      entry_.new_folders.push_back(field(1));
    } else if (label == kRecordFileLabel && fields.size() >= 6) {
      JournaledRecordFile file;
      file.created = field(1) == kCreated;
      file.old_size = ParseNumber(field(2));
      file.new_size = ParseNumber(field(3));
      file.path = field(5);
      if (entry_.marked) {
        file.mark = AppendMark::kNotBegun;
        file.appended.per_record = true;
        if (with_digests_ && field(4) != kNoWholeDigest) ParseDigests(field(4), file.appended.records);
      } else if (field(4).size() == 64) {  // a SHA-256 in hex; anything else matches nothing
        file.appended.whole_sha256 = Utf16ToUtf8(field(4));
      }
      file.source_file = source_file_;
      file.keys = keys_;
      entry_.record_files.push_back(std::move(file));
    } else if (label == kBlocksLabel && !entry_.record_files.empty() &&
               ParseNumber(field(1)) == kDigestBlockBytes) {
      const std::u16string digests = field(2);
      auto& blocks = entry_.record_files.back().appended.blocks;
      for (size_t at = 0; at + 16 <= digests.size(); at += 16) {
        blocks.push_back(static_cast<uint64_t>(ParseHex32(digests.substr(at, 8))) << 32 |
                         ParseHex32(digests.substr(at + 8, 8)));
      }
    } else if (label == kOverwriteLabel && fields.size() >= 5 && !entry_.record_files.empty()) {
      ValueOverwrite overwrite;
      overwrite.offset = ParseNumber(field(1));
      overwrite.old_bits = ParseHex32(field(3));
      overwrite.new_bits = ParseHex32(field(4));
      entry_.record_files.back().overwrites.push_back(overwrite);
      entry_.record_files.back().overwrite_days.push_back(field(2));
    } else if (label == kOutcomeLabel) {
      if (field(1) == kFailedWord && !entry_.failed) {
        entry_.failed = true;
        entry_.failure = field(2);
      }
    } else if (label == kAddedLabel) {
      entry_.records_added += ParseNumber(field(1));
    } else if (label == kCorrectedLabel) {
      entry_.values_corrected += ParseNumber(field(1));
    } else if (label == kDaysAddedLabel && fields.size() >= 5) {
      JournaledDays days;
      days.label = field(1);
      days.dates = ParseNumber(field(2));
      days.first = field(3);
      days.last = field(4);
      for (size_t i = 5; i < fields.size(); ++i) {
        const size_t equals = fields[i].rfind(u'=');
        if (equals == std::u16string::npos) continue;
        days.each.push_back(JournaledDay{fields[i].substr(0, equals),
                                         ParseNumber(fields[i].substr(equals + 1))});
      }
      entry_.days_added.push_back(std::move(days));
    } else if (label == kEndLabel) {
      entry_.finished = true;
    } else if (label == kBegunLabel && entry_.marked) {
      const uint64_t line = ParseNumber(field(1));
      const size_t count = entry_.record_files.size() - step_first_file_;
      if (line >= 1 && line <= count) {
        for (size_t i = 0; i + 1 < line; ++i) Mark(i, AppendMark::kEnded);
        Mark(line - 1, AppendMark::kBegun);
      }
    } else if (label == kEndedLabel && entry_.marked) {
      for (size_t i = step_first_file_; i < entry_.record_files.size(); ++i) {
        Mark(i - step_first_file_, AppendMark::kEnded);
      }
    } else if (label == kMakingLabel && entry_.marked) {
      entry_.made_files.push_back(field(1));
    } else if (label == kRecordFolderLabel && entry_.compact) {
      folder_ = RecordFilePlace{field(1) == kDzhImportLabel, field(2), u""};
      folder_named_ = field(1) == kDzhImportLabel || field(1) == kOrvaneImportLabel;
    }
  }

  // Every line of `text` (UTF-8), the last one also without a line end.
  void ParseLines(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(start, end - start);
      if (!ParseCompactLine(line) && !ParseDigestsLine(line)) ParseLine(Utf8ToUtf16(line));
      start = end + 1;
    }
  }

 private:
  // The lines written for people: a command's heading (which tells how the
  // keys of its record files read), a source file's heading, and the
  // summaries. True when `line` was one of them.
  bool ParseCommentLine(std::u16string_view line) {
    const auto text = [&](size_t prefix) {
      const std::u16string_view rest = line.substr(prefix);
      return entry_.checked ? Unescaped(rest) : std::u16string(rest);
    };
    if (StartsWith(line, u"== ")) {
      in_outcome_ = EndsWith(line, kOutcomeLabel);
      if (!in_outcome_) {
        keys_ = line.substr(3) == kDzhImportLabel ? RecordKeyKind::kDzhSeconds
                                                  : RecordKeyKind::kOrvaneDate;
      }
      return true;
    }
    if (StartsWith(line, u"-- ")) {
      source_file_ = text(3);
      folder_named_ = false;
      step_first_file_ = entry_.record_files.size();
      return true;
    }
    // The header's comment lines say what the entry is, not what went in.
    if (in_outcome_ && StartsWith(line, u"# ")) {
      entry_.summary_lines.push_back(text(2));
      return true;
    }
    return false;
  }

  static bool StartsWith(std::u16string_view line, std::u16string_view start) {
    return line.substr(0, start.size()) == start;
  }
  static bool EndsWith(std::u16string_view line, std::u16string_view end) {
    return line.size() >= end.size() && line.substr(line.size() - end.size()) == end;
  }

  // The file `index` of the last source file's step; an older mark is not
  // taken back by a later one (a file begun twice stays ended).
  void Mark(size_t index, AppendMark mark) {
    JournaledRecordFile& file = entry_.record_files[step_first_file_ + index];
    if (file.mark != AppendMark::kEnded) file.mark = mark;
  }

  // A record-file line of form 3, whose digests (a backfill's run to many
  // kilobytes) are read from the UTF-8 as they stand, the rest as any line.
  // False for any other line.
  bool ParseDigestsLine(std::string_view line) {
    if (!entry_.marked || line.substr(0, record_label_.size()) != record_label_) return false;
    size_t tabs[5];
    size_t at = 0;
    for (size_t& tab : tabs) {
      tab = line.find('\t', at);
      if (tab == std::string_view::npos) return false;
      at = tab + 1;
    }
    // Fields 1 to 3 and the path, with no digests in between.
    const std::string_view digests = line.substr(tabs[3] + 1, tabs[4] - tabs[3] - 1);
    std::string rest(line.substr(0, tabs[3] + 1));
    rest += Utf16ToUtf8(kNoWholeDigest);
    rest += line.substr(tabs[4]);
    ParseLine(Utf8ToUtf16(rest));
    if (!with_digests_ || entry_.record_files.empty() || digests == Utf16ToUtf8(kNoWholeDigest)) {
      return true;
    }
    std::vector<uint32_t>& records = entry_.record_files.back().appended.records;
    if (entry_.compact) {
      if (!DecodeRecordDigests(digests, records)) records.assign(1, 0);
      return true;
    }
    if (digests.size() % 8 != 0) {
      records.assign(1, 0);  // not one per record: the append cannot match
      return true;
    }
    records.reserve(digests.size() / 8);
    for (size_t i = 0; i < digests.size(); i += 8) {
      uint32_t value = 0;
      for (size_t j = i; j < i + 8; ++j) {
        const int digit = kHexValues.values[static_cast<unsigned char>(digests[j])];
        value = (value << 4) | static_cast<uint32_t>(digit < 0 ? 0 : digit);
      }
      records.push_back(value);
    }
    return true;
  }

  // A record-file line of form 4: lengths, digests and name below the
  // record folder's line; read from the UTF-8, the digests as they stand.
  // False for any other line.
  bool ParseCompactLine(std::string_view line) {
    if (!entry_.compact || line.substr(0, compact_label_.size()) != compact_label_) return false;
    const size_t lengths_end = line.find('\t', compact_label_.size());
    const size_t digests_end =
        lengths_end == std::string_view::npos ? lengths_end : line.find('\t', lengths_end + 1);
    if (digests_end == std::string_view::npos) return true;  // not whole: names nothing
    std::string_view lengths = line.substr(compact_label_.size(), lengths_end - compact_label_.size());
    const std::string_view digests = line.substr(lengths_end + 1, digests_end - lengths_end - 1);
    std::string_view name = line.substr(digests_end + 1);
    if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
    JournaledRecordFile file;
    file.created = !lengths.empty() && lengths.front() == static_cast<char>(kCreatedMark);
    if (file.created) lengths.remove_prefix(1);
    const size_t plus = lengths.find('+');
    if (plus == std::string_view::npos) return true;
    file.old_size = ParseNumber(Utf8ToUtf16(lengths.substr(0, plus)));
    file.new_size = file.old_size + ParseNumber(Utf8ToUtf16(lengths.substr(plus + 1)));
    // Without its folder's line a name is kept as it is: in no record folder.
    RecordFilePlace place = folder_;
    place.name = Unescaped(Utf8ToUtf16(name));
    file.path = folder_named_ ? JoinRecordFilePath(entry_.folders, place) : place.name;
    file.mark = AppendMark::kNotBegun;
    file.appended.per_record = true;
    if (with_digests_ && digests != "-" &&
        !DecodeRecordDigests(digests, file.appended.records)) {
      file.appended.records.assign(1, 0);  // not one per record: the append cannot match
    }
    file.source_file = source_file_;
    file.keys = keys_;
    entry_.record_files.push_back(std::move(file));
    return true;
  }

  // Each 8 hex digits, one record's digest; a field of another length
  // leaves them unmatched.
  static void ParseDigests(std::u16string_view text, std::vector<uint32_t>& digests) {
    if (text.size() % 8 != 0) {
      digests.assign(1, 0);  // not one per record: the append cannot match
      return;
    }
    digests.reserve(text.size() / 8);
    for (size_t at = 0; at < text.size(); at += 8) digests.push_back(ParseHex32(text.substr(at, 8)));
  }

  JournalEntry& entry_;
  const std::string record_label_ = Utf16ToUtf8(kRecordFileLabel) + "\t";
  const std::string compact_label_ = Utf16ToUtf8(kCompactRecordFileLabel) + "\t";
  bool with_digests_;
  RecordFilePlace folder_;  // form 4: the record folder of the lines after its line
  bool folder_named_ = false;
  size_t step_first_file_ = 0;  // the last source file's first record file
  std::u16string source_file_;
  RecordKeyKind keys_ = RecordKeyKind::kOrvaneDate;
  bool in_outcome_ = false;
};

// The label a line of the checked form begins with, in UTF-8.
std::string LabelBytes(const char16_t* label) { return Utf16ToUtf8(label) + "\t"; }

}  // namespace

namespace {

// Reads one entry from its bytes as they come, step by step, within the
// bounds of what an install of its folders can write (JournalReadLimits).
class EntryReader {
 public:
  using FilesHeld = std::function<uint64_t(const FolderSettings& folders)>;

  EntryReader(JournalEntry& entry, bool with_digests, const JournalReadLimits& limits,
              FilesHeld files_held)
      : entry_(entry), parser_(entry, with_digests), files_held_(std::move(files_held)),
        limit_(limits.record_files), byte_limit_(limits.bytes) {}

  // Takes the next bytes; false once the entry is read as far as it can be.
  bool Feed(std::string_view bytes) {
    if (stopped_) return false;
    read_ += bytes.size();
    if (read_ > byte_limit_) return Stop();
    size_t at = 0;
    while (at < bytes.size() && !stopped_) {
      const size_t end = bytes.find('\n', at);
      if (end == std::string_view::npos) {
        partial_.append(bytes.substr(at));
        break;
      }
      if (partial_.empty()) {
        TakeLine(bytes.substr(at, end + 1 - at));
      } else {
        partial_.append(bytes.substr(at, end + 1 - at));
        const std::string line = std::move(partial_);
        partial_.clear();
        TakeLine(line);
      }
      at = end + 1;
    }
    return !stopped_;
  }

  void Finish() {
    if (!form_known_) DecideForm();
    if (!entry_.checked) {
      if (!stopped_ && !partial_.empty()) parser_.ParseLines(partial_);
      // Without a header nothing the entry says can be placed.
      entry_.damaged = stopped_ || entry_.command.empty();
      return;
    }
    entry_.damaged = stopped_ || !step_.empty() || !partial_.empty() || entry_.command.empty();
  }

 private:
  bool Stop() {
    stopped_ = true;
    return false;
  }

  // The checked form names itself on the line after the title.
  void DecideForm() {
    form_known_ = true;
    const auto names_form = [&](const char16_t* form) {
      return head_.size() > 1 && head_[1] == LabelBytes(kFormatLabel) + Utf16ToUtf8(form) + "\n";
    };
    entry_.compact = names_form(kCompactFormat);
    entry_.marked = entry_.compact || names_form(kMarkedFormat);
    entry_.checked = entry_.marked || names_form(kCheckedFormat);
    std::vector<std::string> head;
    head.swap(head_);  // head_ is left empty, as TakeLine may see it again
    for (const std::string& line : head) TakeLine(line);
  }

  void TakeLine(std::string_view line) {
    if (!form_known_) {
      head_.emplace_back(line);
      if (head_.size() == 2) DecideForm();
      return;
    }
    if (IsRecordFileLine(line) && !WithinLineLimit()) {
      Stop();
      return;
    }
    if (!entry_.checked) {
      parser_.ParseLines(line);
      return;
    }
    // A step counts only when its digest line follows it and fits; the
    // first that does not ends what is known.
    if (line.substr(0, check_label_.size()) == check_label_) {
      if (line != (entry_.compact ? CompactCheckLine(step_) : CheckLine(step_))) {
        Stop();
        return;
      }
      parser_.ParseLines(step_);
      step_.clear();
      committed_files_ += pending_files_;
      pending_files_ = 0;
      return;
    }
    step_.append(line);
  }

  bool IsRecordFileLine(std::string_view line) const {
    return line.substr(0, record_label_.size()) == record_label_ ||
           line.substr(0, compact_label_.size()) == compact_label_;
  }

  // One more record-file line, within the bound.
  bool WithinLineLimit() {
    ++pending_files_;
    if (committed_files_ + pending_files_ <= limit_) return true;
    if (!looked_at_folders_ && files_held_) {
      looked_at_folders_ = true;
      limit_ = std::max(limit_, kJournalRecordFilesPerFileHeld * files_held_(entry_.folders));
    }
    return committed_files_ + pending_files_ <= limit_;
  }

  JournalEntry& entry_;
  EntryParser parser_;
  FilesHeld files_held_;
  const std::string check_label_ = LabelBytes(kCheckLabel);
  const std::string record_label_ = LabelBytes(kRecordFileLabel);
  const std::string compact_label_ = LabelBytes(kCompactRecordFileLabel);
  bool form_known_ = false;
  std::vector<std::string> head_;  // the first two lines, which tell the form
  std::string partial_;            // a line not ended yet
  std::string step_;               // the lines of the step not checked yet
  uint64_t read_ = 0;
  uint64_t committed_files_ = 0;  // record-file lines of the steps read
  uint64_t pending_files_ = 0;    // and of the step not checked yet
  uint64_t limit_;
  const uint64_t byte_limit_;
  bool looked_at_folders_ = false;
  bool stopped_ = false;
};

// The record files the folders of an entry hold now: every ".dat" in a
// signals_user_N folder of Orvane's and in a series folder of DZH's.
uint64_t RecordFilesHeld(Os& os, const FolderSettings& folders) {
  uint64_t count = 0;
  const auto count_in = [&](const std::u16string& folder) {
    for (const DirEntry& entry : os.ListFolder(folder)) {
      const std::u16string& name = entry.name;
      if (!entry.is_directory && name.size() > 4 && name.substr(name.size() - 4) == u".dat") ++count;
    }
  };
  const std::u16string signals = OrvaneSignalsFolder(folders.OrvaneDir);
  for (const DirEntry& entry : os.ListFolder(signals)) {
    if (entry.is_directory && entry.name.compare(0, kUserFolderPrefix.size(), kUserFolderPrefix) == 0) {
      count_in(signals + u"\\" + entry.name);
    }
  }
  const std::u16string selfdata = DzhSelfDataFolder(folders.DzhDir);
  for (const DirEntry& entry : os.ListFolder(selfdata)) {
    if (entry.is_directory) count_in(selfdata + entry.name);
  }
  return count;
}

}  // namespace

JournalEntry ParseJournalEntry(std::string_view utf8, const JournalReadLimits& limits) {
  JournalEntry entry;
  EntryReader reader(entry, true, limits, {});
  reader.Feed(utf8);
  reader.Finish();
  return entry;
}

bool JournalEntry::changed_something() const {
  if (summary_only) return summary_changed;
  if (!new_folders.empty()) return true;
  for (const auto& file : record_files) {
    if (file.changes() || file.created) return true;
  }
  return false;
}

JournalEntry ReadJournalEntry(Os& os, const std::u16string& path, JournalDetail detail,
                              const JournalReadLimits& limits) {
  JournalEntry entry;
  entry.path = path;
  auto opened = os.OpenForReading(path);
  if (!opened.ok()) {
    entry.damaged = true;
    return entry;
  }
  EntryReader reader(entry, detail == JournalDetail::kWithDigests, limits,
                     [&os](const FolderSettings& folders) { return RecordFilesHeld(os, folders); });
  std::string buffer(1 << 16, '\0');
  for (;;) {
    const auto read = opened.value->Read(buffer.data(), buffer.size());
    if (!read.ok()) {
      entry.damaged = true;
      entry.unreadable = true;
      return entry;
    }
    if (read.value == 0 || !reader.Feed(std::string_view(buffer.data(), read.value))) break;
  }
  reader.Finish();
  return entry;
}

std::vector<JournalEntry> ReadJournal(Os& os, const std::u16string& folder, JournalDetail detail,
                                      const JournalReadLimits& limits) {
  std::vector<std::pair<int, std::u16string>> names;
  for (const auto& name : EntryNames(os, folder)) names.emplace_back(EntryNumber(name), name);
  std::sort(names.begin(), names.end());
  std::vector<JournalEntry> entries;
  for (const auto& [number, name] : names) {
    JournalEntry entry = ReadJournalEntry(os, folder + name, detail, limits);
    if (entry.unreadable) continue;
    entry.number = number;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::set<int> TakenBack(const std::vector<JournalEntry>& entries) {
  std::set<int> taken;
  for (const auto& entry : entries) {
    if (entry.is_undo() && entry.finished) taken.insert(entry.undoes);
  }
  return taken;
}

}  // namespace velmora
