/*
 * Turns the install journal into the history list and into the texts of its entries.
 * ReadInstallHistory reads the journal's summaries, links each install with later undos, source
 * moves and series removals, and gives one HistoryItem per entry shown, newest first. The text
 * functions then work on those items alone. The exception is the InstallDetailsText that takes an
 * Os, which reads a summary entry whole before writing it out. Reading whole entries or record
 * files is kept to the cases where the summary lacks what is needed.
 */
#include "history/install_history.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "history/history_texts.h"
#include "journal/journal_index.h"
#include "history/removed_series.h"
#include "records/day_record_text.h"
#include "records/day_records.h"
#include "source/source_names.h"

namespace velmora {
namespace {

// The days of the records `file` got from the install, as days since
// 1970-01-01: all of them when the append is short, else the first and the
// last, and `many` set. False when they are not (all) there any more.
bool ReadAddedDays(Os& os, const JournaledRecordFile& file, std::set<int64_t>& days, bool& many) {
  // Rounds down to whole records, so that a partial tail is never taken for a key. DaysOf calls
  // this only for files that grew by at least one record, so the unsigned subtraction cannot wrap
  // and `added` is not 0.
  const uint64_t added = (file.new_size - file.old_size) / kDayRecordSize * kDayRecordSize;
  auto opened = os.OpenForReading(file.path);
  if (!opened.ok()) return false;
  std::vector<unsigned char> bytes;
  // A short read counts as a failure, as when the file has since been cut. Each call overwrites
  // `bytes`, so the keys must be taken out before the next one.
  const auto read_at = [&](uint64_t offset, size_t size) {
    bytes.resize(size);
    const Result<size_t> read = opened.value->ReadAt(offset, bytes.data(), size);
    return read.ok() && read.value == size;
  };
  std::vector<uint32_t> keys;
  // One block the journal keeps a digest of: the short appends of an
  // evening's install are read whole, a backfill's only at its two ends.
  if (added <= kDigestBlockBytes) {
    if (!read_at(file.old_size, static_cast<size_t>(added))) return false;
    for (size_t at = 0; at < bytes.size(); at += kDayRecordSize) keys.push_back(GetFixed32(&bytes[at]));
  } else {
    if (!read_at(file.old_size, kDayRecordSize)) return false;
    keys.push_back(GetFixed32(bytes.data()));
    // The last whole record of the append: with 100 records added, it starts 99 records behind
    // old_size.
    if (!read_at(file.old_size + added - kDayRecordSize, kDayRecordSize)) return false;
    keys.push_back(GetFixed32(bytes.data()));
    many = true;
  }
  // Reached only when every read succeeded, so a false return leaves `days` and `many` untouched.
  // A key that stands for no date is skipped without failing the file.
  for (const uint32_t key : keys) {
    if (const std::optional<CivilDate> date = DateOfKey(key, file.keys)) {
      days.insert(DaysFromCivil(date->year, date->month, date->day));
    }
  }
  return true;
}

// "2024-02-05" as days since 1970-01-01.
std::optional<int64_t> DayOfText(const std::u16string& text) {
  // The length and both dashes are checked first, so the fixed positions below are inside the
  // text.
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8};
  const size_t sizes[3] = {4, 2, 2};
  for (int part = 0; part < 3; ++part) {
    for (size_t i = starts[part]; i < starts[part] + sizes[part]; ++i) {
      if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
      // Builds each number digit by digit: "2024" goes through 2, 20 and 202 to 2024, and "02"
      // gives 2.
      parts[part] = parts[part] * 10 + (text[i] - u'0');
    }
  }
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return std::nullopt;
  return DaysFromCivil(parts[0], parts[1], parts[2]);
}

// The days the install's commands wrote into the journal as they ended:
// exact, whatever order the lines came in, and without opening a record
// file. False for an entry without them (older, or not ended).
bool JournaledDaysOf(const JournalEntry& entry, std::set<int64_t>& days, bool& many) {
  if (entry.days_added.empty()) return false;
  for (const JournaledDays& command : entry.days_added) {
    // A command either lists each of its days or names only the first and the last. The second
    // form sets `many`, so that the two ends are shown as a range and not as two single days.
    if (!command.each.empty()) {
      for (const JournaledDay& day : command.each) {
        const std::optional<int64_t> at = DayOfText(day.date);
        // One unreadable date gives up the whole journal answer, though days of earlier commands
        // may already be in the set.
        if (!at) return false;
        days.insert(*at);
      }
    } else {
      const std::optional<int64_t> first = DayOfText(command.first);
      const std::optional<int64_t> last = DayOfText(command.last);
      if (!first || !last) return false;
      days.insert(*first);
      days.insert(*last);
      many = true;
    }
  }
  return true;
}

// `read_files`: false for an install taken back, whose records are no
// longer where it put them; only the days its journal entry names are known.
DaysAdded DaysOf(Os& os, const JournalEntry& entry, bool read_files) {
  DaysAdded result;
  std::set<int64_t> days;
  bool many = false;
  if (JournaledDaysOf(entry, days, many)) {
    result.known = true;
  } else if (read_files) {
    // The failed attempt above may have left some days and `many` behind; they must not mix with
    // what the record files say.
    days.clear();
    many = false;
    // An entry that names no days (older, or not ended) is read for its
    // record files, which hold them.
    const JournalEntry whole =
        entry.summary_only && entry.changed_files > 0 ? WholeEntry(os, entry) : JournalEntry{};
    // A summary entry has no record files of its own, so the loop runs over `whole`, which stays
    // empty when no file changed. Any other entry is used as it is.
    for (const JournaledRecordFile& file : (entry.summary_only ? whole : entry).record_files) {
      // Passes over files that gained no whole record, such as those with corrected values only.
      // Adding on the right instead of subtracting keeps a file that shrank from wrapping round to
      // a huge size.
      if (file.new_size < file.old_size + kDayRecordSize) continue;
      // One readable file is enough for the days to count as known. All files share the set, so a
      // day added to several of them appears once.
      if (ReadAddedDays(os, file, days, many)) result.known = true;
    }
  }
  // Must come before the range is built, since begin() of an empty set cannot be read.
  if (days.empty()) return result;
  result.range = many || days.size() > kListedDays;
  if (result.range) {
    // The set is sorted, so its two ends are the earliest and the latest day over all files and
    // commands.
    result.days = {CivilFromDays(*days.begin()), CivilFromDays(*days.rbegin())};
  } else {
    for (const int64_t day : days) result.days.push_back(CivilFromDays(day));
  }
  return result;
}

// Several states can hold at once, and this order is the one they are shown in. A failed install
// that changed nothing and never ended gives failed, changed nothing, unfinished. A damaged entry
// is called neither unchanged nor unfinished, and an install that ended well with changes gets no
// state.
std::vector<InstallState> StatesOf(const JournalEntry& entry, bool taken_back) {
  std::vector<InstallState> states;
  if (taken_back) states.push_back(InstallState::kTakenBack);
  if (entry.failed) states.push_back(InstallState::kFailed);
  if (!entry.is_undo() && !entry.is_removal() && !entry.changed_something() && !entry.damaged) {
    states.push_back(InstallState::kChangedNothing);
  }
  if (entry.damaged) {
    states.push_back(InstallState::kDamaged);
  } else if (!entry.finished) {
    states.push_back(InstallState::kUnfinished);
  }
  return states;
}

// The comparison guards the unsigned subtraction: a file that did not grow counts as 0 records.
uint64_t RecordsOf(const JournaledRecordFile& file) {
  return file.new_size > file.old_size ? (file.new_size - file.old_size) / kDayRecordSize : 0;
}

// A summary carries only the number of changed files, so counting its list would give 0.
uint64_t ChangedFiles(const JournalEntry& entry) {
  if (entry.summary_only) return entry.changed_files;
  uint64_t count = 0;
  for (const auto& file : entry.record_files) count += file.changes() ? 1 : 0;
  return count;
}

// An empty list gives the word for "none", so that a label in front of it never stands alone.
std::u16string JoinedNames(const std::vector<std::u16string>& names) {
  std::u16string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i > 0 ? u"、" : u"") + ShownName(names[i]);
  return names.empty() ? std::u16string(kDetailsNoneText) : text;
}

// What a removal's entry removed: its folders and how many record files.
std::u16string RemovalText(const JournalEntry& entry) {
  std::vector<std::u16string> folders;
  for (const std::u16string& folder : entry.removed_folders) folders.push_back(PathForDisplay(folder));
  return RemovedSeriesText(JoinedNames(folders), entry.removed_files.size());
}

}  // namespace

// Expects the entries oldest first and searches from the back. With installs 1 to 3 and 3 taken
// back, it returns 2 if `counts` accepts it. Removals are not passed over here, so `counts` must
// refuse them where they are unwanted. The result points into `entries` and lasts only as long as
// that vector is unchanged; it is null when nothing fits.
const JournalEntry* NewestInstallLeft(const std::vector<JournalEntry>& entries,
                                      const std::function<bool(const JournalEntry&)>& counts) {
  const std::set<int> taken = TakenBack(entries);
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!entry->is_undo() && counts(*entry) && taken.count(entry->number) == 0) return &*entry;
  }
  return nullptr;
}

std::vector<HistoryItem> ReadInstallHistory(Os& os, const std::u16string& location_path) {
  std::vector<JournalEntry> entries = ReadJournalSummaries(os, JournalFolderFor(location_path));
  const std::set<int> taken = TakenBack(entries);
  std::vector<HistoryItem> items;
  items.reserve(entries.size());
  // A move is recorded in one entry but names the install it belongs to, so the moves of all
  // entries are gathered before any item is built.
  std::vector<MovedSource> moves;
  for (const JournalEntry& entry : entries) {
    moves.insert(moves.end(), entry.moved_sources.begin(), entry.moved_sources.end());
  }
  // Worked out before the entries are moved into the items.
  std::map<int, std::vector<std::pair<int, std::u16string>>> removed_series;
  // Without a removal in the journal, this whole search and its reading of entries is skipped.
  if (std::any_of(entries.begin(), entries.end(),
                  [](const JournalEntry& entry) { return entry.is_removal(); })) {
    for (const JournalEntry& entry : entries) {
      if (entry.is_undo() || entry.is_removal()) continue;
      // The index does not name an entry's record files: read whole.
      const JournalEntry whole = RemovedSeriesAfter(entries, entry.number) && entry.changed_files > 0
                                     ? WholeEntry(os, entry)
                                     : entry;
      // Whether two paths are the same depends on the system's treatment of letter case, so the Os
      // is asked. The removals are read here, while `entries` still holds its contents.
      for (const JournalEntry* removal : RemovalsOf(entries, whole, os.PathsIgnoreLetterCase())) {
        for (const std::u16string& folder : removal->removed_folders) {
          removed_series[entry.number].emplace_back(removal->number, folder);
        }
      }
    }
  }
  // Backwards, so that the newest entry comes first in the list.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    // A move of undone sources gets no line of its own: its moves were gathered above and are
    // shown with the install they name.
    if (entry->command == kMoveUndoneCommand) continue;
    HistoryItem item;
    for (const MovedSource& move : moves) {
      if (move.install == entry->number) item.moved_sources.push_back(move);
    }
    if (const auto removed = removed_series.find(entry->number); removed != removed_series.end()) {
      item.removed_series = removed->second;
    }
    // An undo is never marked as taken back itself.
    const bool taken_back = !entry->is_undo() && taken.count(entry->number) != 0;
    item.button = ButtonName(entry->command);
    item.states = StatesOf(*entry, taken_back);
    item.record_files = ChangedFiles(*entry);
    // An install taken back keeps the days it had put in (the list greys it).
    if (!entry->is_undo()) item.days = DaysOf(os, *entry, !taken_back);
    // Must stay the last use of the entry, since the move empties it; button, states, file count
    // and days are all worked out from it above.
    item.entry = std::move(*entry);
    items.push_back(std::move(item));
  }
  return items;
}

// Maps the command kept in the journal to the name shown. An unknown command is shown as it was
// written.
std::u16string ButtonName(std::u16string_view command) {
  if (command == u"all") return kOneClickButtonName;
  if (command == u"dzh") return kDzhButtonName;
  if (command == u"orvane") return kOrvaneButtonName;
  if (command == u"undo") return kUndoName;
  if (command == kRemoveSeriesCommand) return kRemoveSeriesName;
  // The 8 characters include the space, so only a "correct" followed by something matches; the
  // bare word falls through to the last line.
  if (command.substr(0, 8) == u"correct ") return kCorrectName;
  return std::u16string(command);
}

// The same vector is read in two ways: with `range` set its two days are the ends of a span,
// joined by a dash, otherwise each day is listed on its own.
std::u16string DaysText(const DaysAdded& days) {
  if (days.days.empty()) return kNoDaysShown;
  std::u16string text;
  for (size_t i = 0; i < days.days.size(); ++i) {
    if (i > 0) text += days.range ? u"–" : u"、";
    text += DateText(days.days[i]);
  }
  return text;
}

// No states give an empty text, which the callers test before they add a separator. A new
// InstallState needs its own case here.
std::u16string StatesText(const std::vector<InstallState>& states) {
  std::u16string text;
  for (const InstallState state : states) {
    if (!text.empty()) text += u"、";
    switch (state) {
      case InstallState::kTakenBack: text += kTakenBackState; break;
      case InstallState::kFailed: text += kFailedState; break;
      case InstallState::kChangedNothing: text += kChangedNothingState; break;
      case InstallState::kDamaged: text += kDamagedState; break;
      case InstallState::kUnfinished: text += kUnfinishedState; break;
    }
  }
  return text;
}

// Each branch must return seven fields in the order of HistoryHeadings, because the list matches
// them by position. Fields that do not apply to an undo or a removal are left blank.
std::vector<std::u16string> HistoryItemFields(const HistoryItem& item) {
  const JournalEntry& entry = item.entry;
  std::u16string state = StatesText(item.states);
  if (entry.is_undo()) {
    // The state column of an undo says which install it undoes, followed by its own states, if
    // any.
    state = UndoesInstallText(entry.undoes) + (state.empty() ? u"" : u"，" + state);
    return {NumberToUtf16(entry.number), entry.time, item.button, u"", u"", u"", state};
  }
  if (entry.is_removal()) {
    std::u16string removed = RemovalText(entry);
    if (!state.empty()) removed += u"，" + state;
    return {NumberToUtf16(entry.number), entry.time, item.button, u"", u"",
            GroupedNumber(entry.removed_files.size()), removed};
  }
  return {NumberToUtf16(entry.number),
          entry.time,
          item.button,
          DaysText(item.days),
          GroupedNumber(entry.records_added),
          GroupedNumber(item.record_files),
          state};
}

// Change the order or number only together with HistoryItemFields.
std::vector<std::u16string> HistoryHeadings() {
  return {kNumberHeading, kTimeHeading,        kButtonHeading, kDaysHeading,
          kRecordsHeading, kRecordFilesHeading, kStateHeading};
}

// One line per item with tabs between the fields. An empty history still gives the heading line.
std::u16string HistoryListText(const std::vector<HistoryItem>& items) {
  const auto line = [](const std::vector<std::u16string>& fields) {
    std::u16string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i > 0 ? u"\t" : u"") + fields[i];
    return text + u"\n";
  };
  std::u16string text = line(HistoryHeadings());
  for (const HistoryItem& item : items) text += line(HistoryItemFields(item));
  return text;
}

// Gives the item on a single line, its parts set off by two spaces. Unlike the list's fixed
// columns, parts with nothing to say are left out, label included.
std::u16string HistoryItemLine(const HistoryItem& item) {
  const JournalEntry& entry = item.entry;
  std::u16string line =
      NumberToUtf16(entry.number) + u"  " + entry.time + u"  " + item.button;
  if (entry.is_undo()) {
    line += u"  " + UndoesInstallText(entry.undoes);
  } else if (entry.is_removal()) {
    line += u"  " + RemovalText(entry);
  } else {
    line += u"  " +
            HistoryAmountText(entry.records_added, entry.values_corrected, item.record_files);
    // DaysText would give a dash for no days; here the label and the dash are both dropped.
    if (!item.days.days.empty()) {
      line += std::u16string(u"  ") + kHistoryDaysLabel + DaysText(item.days);
    }
    line += std::u16string(u"  ") + kHistorySourcesLabel + JoinedNames(entry.source_files);
    if (!item.moved_sources.empty()) {
      std::vector<std::u16string> places;
      for (const MovedSource& move : item.moved_sources) places.push_back(PathForDisplay(move.to));
      line += u"  " + std::u16string(kDetailsMovedHeading) + JoinedNames(places);
    }
    if (!item.removed_series.empty()) {
      std::vector<std::u16string> places;
      for (const auto& [removal, folder] : item.removed_series) places.push_back(PathForDisplay(folder));
      line += u"  " + std::u16string(kDetailsRemovedSeriesHeading) + JoinedNames(places);
    }
  }
  const std::u16string states = StatesText(item.states);
  if (!states.empty()) line += u"  " + states;
  return line;
}

// A summary entry does not name its record files, so the entry is read whole into a new item and
// `item` itself stays as it is. An entry that is already whole needs no reading.
std::u16string InstallDetailsText(Os& os, const HistoryItem& item, size_t shown_files) {
  if (!item.entry.summary_only) return InstallDetailsText(item, shown_files);
  HistoryItem whole;
  whole.entry = WholeEntry(os, item.entry);
  whole.button = item.button;
  whole.days = item.days;
  whole.record_files = item.record_files;
  whole.states = item.states;
  whole.moved_sources = item.moved_sources;
  return InstallDetailsText(whole, shown_files);
}

// `shown_files` limits the corrected values and the record files separately, each with a closing
// line for the rest. Undos and removals return early, and a removal's files are listed without a
// limit.
std::u16string InstallDetailsText(const HistoryItem& item, size_t shown_files) {
  const JournalEntry& entry = item.entry;
  std::u16string text = DetailsTitleText(entry.number, entry.time, item.button);
  const std::u16string states = StatesText(item.states);
  if (!states.empty()) text += u"  " + states;
  text += u"\n";
  if (entry.is_undo()) return text + UndoesInstallText(entry.undoes) + u"\n";
  if (entry.is_removal()) {
    text += RemovalText(entry) + u"\n";
    for (const RemovedRecordFile& file : entry.removed_files) {
      text += u"  " + PathForDisplay(file.path) + u"\n";
    }
    return text;
  }
  text += std::u16string(kDetailsSourceFilesHeading) + JoinedNames(entry.source_files) + u"\n";
  if (entry.failed) text += std::u16string(kDetailsFailureHeading) + entry.failure + u"\n";
  if (!item.moved_sources.empty()) {
    text += std::u16string(kDetailsMovedHeading) + u"\n";
    for (const MovedSource& move : item.moved_sources) {
      text += u"  " + PathForDisplay(move.from) + u" → " + PathForDisplay(move.to) + u"\n";
    }
  }
  if (!item.removed_series.empty()) {
    text += std::u16string(kDetailsRemovedSeriesHeading) + u"\n";
    for (const auto& [removal, folder] : item.removed_series) {
      text += u"  " + PathForDisplay(folder) + u"（" + RemovedByText(removal) + u"）\n";
    }
  }

  text += std::u16string(u"\n") + kDetailsWhatWentInHeading + u"\n";
  for (const std::u16string& line : entry.summary_lines) text += u"  " + line + u"\n";
  if (entry.summary_lines.empty()) text += std::u16string(u"  ") + kDetailsNoneText + u"\n";

  // The corrected values, as many as the record files shown, in their order.
  std::u16string corrected;
  size_t values_shown = 0;
  uint64_t values_left = 0;
  for (const JournaledRecordFile& file : entry.record_files) {
    for (size_t i = 0; i < file.overwrites.size(); ++i) {
      // Goes on instead of stopping, because the values beyond the limit must still be counted.
      // With a limit of 3 and 5 corrections, 3 lines are written and values_left ends at 2.
      if (values_shown == shown_files) {
        ++values_left;
        continue;
      }
      ++values_shown;
      const ValueOverwrite& value = file.overwrites[i];
      // The days may be fewer than the overwrites, so the index is checked and a missing day
      // leaves its place blank. The values are kept as bits and turned back into floats only for
      // display.
      corrected += u"  " + PathForDisplay(file.path) + u"  " +
                   (i < file.overwrite_days.size() ? file.overwrite_days[i] : u"") + u"  " +
                   ShortestValueText(FloatFromBits(value.old_bits)) + u" → " +
                   ShortestValueText(FloatFromBits(value.new_bits)) + u"\n";
    }
  }
  // The values were collected first so that the heading appears only when a line follows it.
  if (!corrected.empty()) {
    text += std::u16string(u"\n") + kDetailsCorrectedHeading + u"\n" + corrected;
    if (values_left > 0) text += u"  " + DetailsMoreValuesText(values_left) + u"\n";
  }

  text += u"\n";
  text += DetailsRecordFilesHeading(item.record_files) + u"\n";
  size_t shown = 0;
  for (const JournaledRecordFile& file : entry.record_files) {
    // Unchanged files are passed over before the limit is tested, so they use up none of the
    // places.
    if (!file.changes()) continue;
    if (shown == shown_files) break;
    ++shown;
    text += u"  " +
            DetailsRecordFileLine(file.path, file.created, RecordsOf(file), file.overwrites.size()) +
            u"\n";
  }
  // Stopping the loop early is fine because the rest comes from the total: 12 changed files with
  // 10 shown leave 2. The comparison also keeps the unsigned difference from wrapping.
  if (item.record_files > shown) {
    text += u"  " + DetailsMoreFilesText(item.record_files - shown) + u"\n";
  }
  return text;
}

}  // namespace velmora
