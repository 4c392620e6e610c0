/*
 * Reads a record file once from start to end to learn its record count, a fingerprint of each
 * page, an index of the first record of each key, the chart's columns and the summary texts. Later
 * readings rest on that survey: RecordPages makes rows for any stretch on demand from a small
 * cache of pages, and WriteRecordLines and WriteRecordRows go through the file again from its
 * first record. Both compare each page they read with its surveyed fingerprint before using it,
 * since the index speaks for the surveyed bytes alone. The index takes keys in file order through
 * KeyFirsts::Add and must be closed with Finish before First is asked.
 */
#include "readback/record_pages.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "base/calendar.h"
#include "base/fnv1a.h"
#include "base/unicode.h"
#include "os/os_texts.h"
#include "records/day_records.h"
#include "readback/lookup_texts.h"
#include "readback/record_file_view.h"

namespace velmora {
namespace {

// A page of the file: whole records, the unit of reading and of the
// fingerprints.
constexpr uint64_t kPageRecords = 8192;
constexpr size_t kPageBytes = kPageRecords * kDayRecordSize;
// Late keys wait in file order until this many are merged in at once.
constexpr size_t kWaitingKeys = size_t{1} << 16;
// The texts are handed on in pieces of about this many UTF-16 units.
constexpr size_t kPieceUnits = size_t{1} << 15;

// Rounds up, so a short last page counts: 8193 records make 2 pages, and 0 records make none.
uint64_t PageCount(uint64_t records) { return (records + kPageRecords - 1) / kPageRecords; }

// `page` must be below PageCount(records), or the subtraction wraps around. With 10000 records,
// page 0 has 8192 and page 1 the remaining 1808.
uint64_t PageRecords(uint64_t page, uint64_t records) {
  return std::min(kPageRecords, records - page * kPageRecords);
}

// The fingerprint of whole records, key and value of each.
uint64_t PagePrint(const unsigned char* records, uint64_t count) {
  // The value goes in as its raw four bytes, not as a number, so two values that compare equal but
  // differ in their bits give different input. The order of the records counts too.
  Fnv1a64 print;
  for (uint64_t i = 0; i < count; ++i, records += kDayRecordSize) {
    print.Add(GetFixed32(records));
    print.Add(GetFixed32(records + 4));
  }
  return print.value();
}

// Used both when the file ends sooner than surveyed and when a page's fingerprint differs. The
// code is 0 because no system call failed.
Error Changed(const std::u16string& path) {
  return FileError(FileVerb::kRead, path, Error{0, kRecordFileChangedText});
}

Error Cancelled() { return Error{0, kPassCancelledText}; }

// A null `cancel` means the pass cannot be cancelled. Relaxed order is enough, as the flag hands
// over no other data.
bool IsCancelled(const PassControl& control) {
  return control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed);
}

// Reads page `page` of a file of `records` whole records into `bytes`.
// Fails when it cannot be read or ends sooner.
Error ReadPage(ReadableFile& file, const std::u16string& path, uint64_t page, uint64_t records,
               std::vector<unsigned char>& bytes) {
  // Sized to exactly the page's whole records, so callers can take the record count from the
  // vector's size; a torn tail is left out.
  bytes.resize(static_cast<size_t>(PageRecords(page, records)) * kDayRecordSize);
  size_t filled = 0;
  while (filled < bytes.size()) {
    const Result<size_t> read =
        file.ReadAt(page * kPageBytes + filled, bytes.data() + filled, bytes.size() - filled);
    if (!read.ok()) return FileError(FileVerb::kRead, path, read.error);
    // No bytes before the page is full means the file is now shorter than when it was surveyed.
    // Without this test the loop would not end.
    if (read.value == 0) return Changed(path);
    filled += read.value;
  }
  return {};
}

// ---- the chart's columns --------------------------------------------------

int64_t FloorDivide(int64_t value, int64_t by) {
  // Division in C++ rounds toward zero, which would put days just before and just after 1970-01-01
  // into one column. For -3 by 2 the quotient is -1, and -1 * 2 = -2 is above -3, so the result is
  // -2. `by` must be positive.
  const int64_t quotient = value / by;
  return quotient * by > value ? quotient - 1 : quotient;
}

// Records must come in rising number order, though their days may come in any order. The first and
// last values follow the days, while least and most follow the values.
void AddPoint(ChartColumn& column, int64_t day, float value, uint64_t number, bool marked) {
  if (column.points == 0) {
    column.least = column.most = value;
    column.first_day = column.last_day = day;
    column.first_value = column.last_value = value;
    column.first_number = column.last_number = number;
  } else {
    column.least = std::min(column.least, value);
    column.most = std::max(column.most, value);
    // Numbers come rising: an equal day keeps the earlier first record and
    // takes the later last one.
    if (day < column.first_day) {
      column.first_day = day;
      column.first_value = value;
      column.first_number = number;
    }
    if (day >= column.last_day) {
      column.last_day = day;
      column.last_value = value;
      column.last_number = number;
    }
  }
  ++column.points;
  if (marked) {
    // Until the first marked point the marked bounds mean nothing, so `marked` is tested before it
    // is counted up and the first marked value is taken as it is.
    column.marked_least = column.marked == 0 ? value : std::min(column.marked_least, value);
    column.marked_most = column.marked == 0 ? value : std::max(column.marked_most, value);
    ++column.marked;
  }
}

// `later` covers days after those of `into`.
void MergeColumn(ChartColumn& into, const ChartColumn& later) {
  if (later.points == 0) return;
  if (into.points == 0) {
    into = later;
    return;
  }
  into.least = std::min(into.least, later.least);
  into.most = std::max(into.most, later.most);
  // The first day, value and number of `into` stay, since its days come before those of `later`.
  // The order of the two arguments therefore matters.
  into.last_day = later.last_day;
  into.last_value = later.last_value;
  into.last_number = later.last_number;
  into.points += later.points;
  if (later.marked != 0) {
    into.marked_least = into.marked == 0 ? later.marked_least
                                         : std::min(into.marked_least, later.marked_least);
    into.marked_most =
        into.marked == 0 ? later.marked_most : std::max(into.marked_most, later.marked_most);
    into.marked += later.marked;
  }
}

// The chart's points gathered into at most `most` columns, which grow twice
// as wide whenever the days would need more.
class ChartGathering {
 public:
  // At least two columns, because days -1 and 0 fall into columns -1 and 0 at every width: with a
  // limit of one, the widening loop in Add would never end.
  explicit ChartGathering(size_t most) : most_(std::max<size_t>(most, 2)) {}

  void Add(int64_t day, float value, uint64_t number, bool marked) {
    // An infinity or a NaN has no place on the chart and would spoil a column's least and most.
    if (!std::isfinite(value)) return;
    int64_t at = FloorDivide(day, width_);
    if (columns_.empty()) {
      first_ = at;
      columns_.emplace_back();
    }
    // Widens until the columns from the lowest to the highest, the new one included, fit the
    // limit. With a limit of 2 and days 0 and 5, width 1 needs 6 columns and width 2 needs 3; at
    // width 4 day 5 is in column 1 and two are enough. Widen changes `width_`, so `at` is worked
    // out again each time.
    while (std::max(at, Last()) - std::min(at, first_) + 1 > static_cast<int64_t>(most_)) {
      Widen();
      at = FloorDivide(day, width_);
    }
    // Fills the gap down to the new column with empty ones; `first_` falls with each, so that it
    // keeps naming columns_[0]. Days without a point stay as columns of 0 points.
    for (; at < first_; --first_) columns_.emplace_front();
    while (at > Last()) columns_.emplace_back();
    AddPoint(columns_[static_cast<size_t>(at - first_)], day, value, number, marked);
  }

  ChartSeries Take() {
    ChartSeries series;
    if (columns_.empty()) return series;
    // This is the day the first column begins, which can lie before its first point: day 5 at
    // width 4 is in column 1, which begins at day 4.
    series.first_day = first_ * width_;
    series.days_per_column = width_;
    series.columns.assign(columns_.begin(), columns_.end());
    return series;
  }

 private:
  int64_t Last() const { return first_ + static_cast<int64_t>(columns_.size()) - 1; }

  // Joins columns 2k and 2k + 1 into column k. Counting from 1970-01-01 and not from the first
  // point keeps the borders the same whatever came first: columns 3, 4 and 5 become 1, 2 and 2.
  void Widen() {
    std::deque<ChartColumn> wider;
    const int64_t first = FloorDivide(first_, 2);
    for (size_t i = 0; i < columns_.size(); ++i) {
      const auto at = static_cast<size_t>(FloorDivide(first_ + static_cast<int64_t>(i), 2) - first);
      // The target rises by at most one per step, so adding one column is enough. Going from low
      // to high also gives MergeColumn its later days second, as it needs.
      if (at == wider.size()) wider.emplace_back();
      MergeColumn(wider[at], columns_[i]);
    }
    columns_ = std::move(wider);
    first_ = first;
    width_ *= 2;
  }

  size_t most_;
  int64_t width_ = 1;
  int64_t first_ = 0;  // the column of columns_[0], counted in widths from 1970-01-01
  std::deque<ChartColumn> columns_;
};

}  // namespace

// ---- the index ------------------------------------------------------------

namespace {

// Writes seven bits a byte, lowest first, with the top bit set on each byte but the last. 300
// becomes AC 02 in hex: its low seven bits 2C with the top bit, then 300 >> 7 = 2. Small growths
// take one byte, the largest five.
void PutGrowth(uint32_t growth, std::vector<unsigned char>& bytes) {
  while (growth >= 0x80) {
    bytes.push_back(static_cast<unsigned char>(growth | 0x80));
    growth >>= 7;
  }
  bytes.push_back(static_cast<unsigned char>(growth));
}

// Undoes PutGrowth and leaves `at` behind the number's last byte. Nothing marks the end of a run,
// so the caller must count how many growths it takes.
uint32_t TakeGrowth(const unsigned char*& at) {
  uint32_t growth = 0;
  for (unsigned shift = 0;; shift += 7) {
    const unsigned char byte = *at++;
    growth |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return growth;
  }
}

}  // namespace

// `key` and `number` must both be above the last ones appended, as only their growths are stored.
// A run's first key is kept whole in its Run, so that Find can search the runs and start decoding
// at any of them.
void RisingKeys::Append(uint32_t key, uint32_t number) {
  if (count_ % kRunKeys == 0) {
    // A run's growths stay in one chunk, which is never reallocated.
    if (chunks_.empty() || kChunkBytes - chunks_.back().size() < kMostRunBytes) {
      chunks_.emplace_back();
      chunks_.back().reserve(kChunkBytes);
    }
    runs_.push_back(Run{key, number, static_cast<uint32_t>(chunks_.size() - 1),
                        static_cast<uint32_t>(chunks_.back().size())});
  } else {
    // Key growth first, then number growth: Find takes them back in this order.
    PutGrowth(key - last_key_, chunks_.back());
    PutGrowth(number - last_number_, chunks_.back());
  }
  // One word holds the seen-twice bits of 64 keys, matching the division in MarkSeenTwice.
  if (count_ % 64 == 0) seen_twice_.push_back(0);
  ++count_;
  last_key_ = key;
  last_number_ = number;
}

// Searches the runs by their first keys, then decodes one run from its start. `index` and `first`
// are set only when the key is found.
bool RisingKeys::Find(uint32_t key, size_t& index, uint32_t& first) const {
  // The last run whose first key is not above `key`.
  const auto run = std::upper_bound(runs_.begin(), runs_.end(), key,
                                    [](uint32_t k, const Run& r) { return k < r.first_key; });
  if (run == runs_.begin()) return false;
  const Run& found = *(run - 1);
  // Every run but the last is full, so a run's place gives the index of its first key. The last
  // run may hold fewer than kRunKeys, which `keys` allows for.
  const size_t start = static_cast<size_t>(run - 1 - runs_.begin()) * kRunKeys;
  const size_t keys = std::min(kRunKeys, count_ - start);
  uint32_t at_key = found.first_key;
  uint32_t at_number = found.first_number;
  const unsigned char* growths = chunks_[found.chunk].data() + found.offset;
  for (size_t i = 0;; ++i) {
    if (at_key == key) {
      index = start + i;
      first = at_number;
      return true;
    }
    // Keys rise within a run, so a higher one proves that `key` is absent. The second test stops
    // before a growth is taken past the run's last key.
    if (at_key > key || i + 1 == keys) return false;
    at_key += TakeGrowth(growths);
    at_number += TakeGrowth(growths);
  }
}

// Sets the key's bit and returns what it was before, which is how CountRising tells a first repeat
// from later ones.
bool RisingKeys::MarkSeenTwice(size_t index) {
  uint64_t& word = seen_twice_[index / 64];
  const uint64_t bit = uint64_t{1} << (index % 64);
  const bool already = (word & bit) != 0;
  word |= bit;
  return already;
}

// Chunks count at their reserved size, however little of the last one is filled.
size_t RisingKeys::bytes() const {
  return runs_.capacity() * sizeof(Run) + chunks_.size() * kChunkBytes +
         seen_twice_.capacity() * sizeof(uint64_t);
}

// A key lives in one of three places: `rising_` if it was the highest when it first came,
// otherwise `waiting_` and, after a merge, `late_`. Keys 10, 20, 15, 15 put 10 and 20 into
// `rising_` and 15 into `waiting_` with record 3; the second 15 then gives first 3 as a first
// repeat. A key not met before gives an empty Repeat.
KeyFirsts::Repeat KeyFirsts::Add(uint32_t key, uint32_t number) {
  // `any_` lets the very first key in whatever its value, 0 included.
  if (!any_ || key > top_) {
    rising_.Append(key, number);
    any_ = true;
    top_ = key;
    return {};
  }
  // The top key is the one appended last, so its index and first record are at hand without a
  // search.
  if (key == top_) return CountRising(rising_.size() - 1, rising_.last_number());
  size_t index = 0;
  uint32_t first = 0;
  if (rising_.Find(key, index, first)) return CountRising(index, first);
  // `late_` is not const here; the cast takes off the const that FindIn puts on its result. Count
  // changes the entry's flag and not its key, so the blocks stay sorted.
  if (Entry* late = const_cast<Entry*>(FindIn(late_, key))) return Count(*late);
  if (Entry* waiting = FindWaiting(key)) return Count(*waiting);
  // The table is made when the first key has to wait, so a file whose new keys always rise never
  // pays for it.
  if (slots_.empty()) slots_.assign(size_t{1} << kSlotBits, 0);
  waiting_.push_back(Entry{key, number});
  // The top kSlotBits bits of the product choose the slot, and taken slots are stepped over,
  // wrapping at the end. FindWaiting must use the same hash and step. The search stops at a free
  // slot, so the table needs at least kWaitingKeys of them.
  size_t slot = (key * 0x9E3779B1u) >> (32 - kSlotBits);
  while (slots_[slot] != 0) slot = (slot + 1) & ((size_t{1} << kSlotBits) - 1);
  // Slots hold the entry's place plus one, so that 0 can mean a free slot.
  slots_[slot] = static_cast<uint32_t>(waiting_.size());
  if (waiting_.size() == kWaitingKeys) MergeWaiting();
  return {};
}

KeyFirsts::Repeat KeyFirsts::CountRising(size_t index, uint32_t first) {
  return Repeat{first, !rising_.MarkSeenTwice(index)};
}

KeyFirsts::Repeat KeyFirsts::Count(Entry& entry) {
  // The seen-twice flag shares a word with the record number, so it is masked off in what is
  // returned, and numbers must leave its bit free. The Repeat is made before the flag is set, or
  // no repeat would count as the first.
  Repeat repeat{entry.first & ~kSeenTwice, (entry.first & kSeenTwice) == 0};
  entry.first |= kSeenTwice;
  return repeat;
}

KeyFirsts::Entry* KeyFirsts::FindWaiting(uint32_t key) {
  // Also covers the time when `slots_` has no memory: before the first key waits and after Finish.
  if (waiting_.empty()) return nullptr;
  for (size_t slot = (key * 0x9E3779B1u) >> (32 - kSlotBits); slots_[slot] != 0;
       slot = (slot + 1) & ((size_t{1} << kSlotBits) - 1)) {
    Entry& entry = waiting_[slots_[slot] - 1];
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// Must run after the last Add and before First, which does not look among the waiting keys. The
// swaps with empty vectors give the memory back, where clear would keep it.
void KeyFirsts::Finish() {
  MergeWaiting();
  std::vector<Entry>().swap(waiting_);
  std::vector<uint32_t>().swap(slots_);
}

// Sorts the waiting keys, each there once, and merges them into the late
// ones.
void KeyFirsts::MergeWaiting() {
  if (waiting_.empty()) return;
  std::sort(waiting_.begin(), waiting_.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  // Sorting moved the entries, so the places held in the slots are no longer right; the keys are
  // found in `late_` from here on.
  std::fill(slots_.begin(), slots_.end(), 0);
  // Into new blocks, each old one freed once it is gone through, so that
  // the merge needs a block more at most.
  Blocks merged;
  const auto put = [&merged](const Entry& entry) {
    // A block is begun only when an entry is about to go into it, so none is empty and FindIn may
    // read its front.
    if (merged.empty() || merged.back().size() == kBlockEntries) {
      merged.emplace_back();
      merged.back().reserve(kBlockEntries);
    }
    merged.back().push_back(entry);
  };
  // With 5 and 9 late and 3 and 7 waiting, the loop puts 3, 5, 7, 9. No key is in both, because
  // Add looks in `late_` before it lets a key wait.
  size_t next = 0;
  for (std::vector<Entry>& block : late_) {
    for (const Entry& entry : block) {
      while (next < waiting_.size() && waiting_[next].key < entry.key) put(waiting_[next++]);
      put(entry);
    }
    std::vector<Entry>().swap(block);
  }
  while (next < waiting_.size()) put(waiting_[next++]);
  late_ = std::move(merged);
  waiting_.clear();
}

// The entry of `key` in sorted blocks, each above the one before; or null.
const KeyFirsts::Entry* KeyFirsts::FindIn(const Blocks& blocks, uint32_t key) {
  // The last block whose first key is not above `key`.
  const auto block = std::upper_bound(
      blocks.begin(), blocks.end(), key,
      [](uint32_t k, const std::vector<Entry>& entries) { return k < entries.front().key; });
  // `key` lies below every late key, or there are no blocks.
  if (block == blocks.begin()) return nullptr;
  const std::vector<Entry>& entries = *(block - 1);
  const auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const Entry& entry, uint32_t k) { return entry.key < k; });
  return at != entries.end() && at->key == key ? &*at : nullptr;
}

// The key's first record in the whole file, not the first before some record, so callers compare
// it with their own number. 0 means the key is not in the index.
uint32_t KeyFirsts::First(uint32_t key) const {
  size_t index = 0;
  uint32_t first = 0;
  if (rising_.Find(key, index, first)) return first;
  const Entry* late = FindIn(late_, key);
  return late == nullptr ? 0 : late->first & ~kSeenTwice;
}

size_t KeyFirsts::bytes() const {
  return rising_.bytes() + late_.size() * kBlockEntries * sizeof(Entry) +
         waiting_.capacity() * sizeof(Entry) + slots_.capacity() * sizeof(uint32_t);
}

// ---- the survey -----------------------------------------------------------

Result<RecordFileSurvey> SurveyRecordFile(Os& os, const std::u16string& path,
                                          const SurveyOptions& options,
                                          const PassControl& control) {
  auto opened = os.OpenForReading(path);
  if (!opened.ok()) {
    return Failed<RecordFileSurvey>(FileError(FileVerb::kOpen, path, opened.error));
  }
  RecordFileSurvey survey;
  survey.path = path;
  // The chart's points are the days of the kind the listing goes by: the
  // place's, or else that of most keys, known only at the end.
  const RecordKeyKind place_kind = KeyKindOfPlace(path);
  const std::vector<RecordKeyKind> chart_kinds =
      place_kind != RecordKeyKind::kUnknown
          ? std::vector<RecordKeyKind>{place_kind}
          : std::vector<RecordKeyKind>{RecordKeyKind::kOrvaneDate, RecordKeyKind::kDzhSeconds};
  std::vector<ChartGathering> charts(chart_kinds.size(), ChartGathering(options.chart_columns));
  RecordSummaryPass summary(path, options.listed_numbers);
  uint64_t size = 0;

  std::vector<unsigned char> page(kPageBytes);
  size_t filled = 0;
  uint64_t number = 0;
  for (;;) {
    if (IsCancelled(control)) return Failed<RecordFileSurvey>(Cancelled());
    const Result<size_t> read = opened.value->Read(page.data() + filled, page.size() - filled);
    if (!read.ok()) {
      return Failed<RecordFileSurvey>(FileError(FileVerb::kRead, path, read.error));
    }
    filled += read.value;
    size += read.value;
    // A read may bring less than was asked for. The page is filled up before it is used, so that
    // its fingerprint covers the same records as in later readings; a read of 0 bytes marks the
    // end of the file.
    if (filled < page.size() && read.value != 0) continue;
    const size_t whole = filled / kDayRecordSize;
    // No whole record is left: the file is empty or ended at a page's border, perhaps with a torn
    // tail, which stays in `page` for the notes.
    if (whole == 0) break;
    // Tested before the page goes into the index, which keeps record numbers in 32 bits.
    if (number + whole > KeyFirsts::kMostRecords) {
      return Failed<RecordFileSurvey>(Error{0, kTooManyRecordsText});
    }
    survey.page_prints.push_back(PagePrint(page.data(), whole));
    const unsigned char* record = page.data();
    for (size_t i = 0; i < whole; ++i, record += kDayRecordSize) {
      ++number;
      const DayRecord day = DecodeDayRecord(record);
      // The index must see each record once and in order; its answer is what the summary needs to
      // know about repeats.
      const KeyFirsts::Repeat repeat = survey.firsts.Add(day.key, static_cast<uint32_t>(number));
      summary.Add(number, day.key, repeat.first, repeat.first_repeat);
      const bool marked = options.marked && options.marked(number);
      for (size_t c = 0; c < chart_kinds.size(); ++c) {
        // A key that is no day of the kind gives no point. At an unknown place a key may be a day
        // in both kinds and then goes to both charts.
        if (const auto date = DateOfKey(day.key, chart_kinds[c])) {
          charts[c].Add(DaysFromCivil(date->year, date->month, date->day), day.value, number,
                        marked);
        }
      }
      if (control.progress && number % kProgressRecords == 0) control.progress(number);
    }
    // Only the torn tail is ever short of a page, and it is the file's end.
    if (whole * kDayRecordSize < page.size()) break;
    // Reset only after a full page: the ways out of the loop leave `filled` alone, since the torn
    // tail is worked out from it below.
    filled = 0;
  }
  opened.value.reset();
  survey.records = number;
  survey.firsts.Finish();
  survey.kind = summary.Kind();
  for (size_t c = 0; c < chart_kinds.size(); ++c) {
    // If the kind found is none of those gathered for, the chart stays empty.
    if (chart_kinds[c] == survey.kind) survey.chart = charts[c].Take();
  }
  // The tail begins after the last whole record in the buffer and has `filled % kDayRecordSize`
  // bytes, none when the file ends with a record.
  const std::u16string notes = summary.Notes(
      size, std::string_view(reinterpret_cast<const char*>(page.data()) + filled / kDayRecordSize *
                                 kDayRecordSize,
                             filled % kDayRecordSize));
  // The first line of the notes is the key kind line, kept without its line break; what follows is
  // the summary.
  const size_t end = notes.find(u'\n');
  survey.kind_line = notes.substr(0, end);
  if (end != std::u16string::npos) survey.summary = notes.substr(end + 1);
  if (control.progress) control.progress(number);
  return Succeeded(std::move(survey));
}

// ---- the rows on demand ---------------------------------------------------

RecordPages::RecordPages(Os& os, std::shared_ptr<const RecordFileSurvey> survey, size_t pages)
    : os_(os), survey_(std::move(survey)), pages_(std::max<size_t>(pages, 1)) {}

// `number` counts from 1 and must be within the survey's count: record 8193 is the first of page
// 1. `file` is shared by the calls of one Rows and opened at the first page the cache lacks.
Result<DayRecord> RecordPages::RecordAt(uint64_t number, std::unique_ptr<ReadableFile>& file) {
  const uint64_t index = (number - 1) / kPageRecords;
  Page* page = nullptr;
  for (Page& cached : pages_) {
    if (cached.used != 0 && cached.index == index) page = &cached;
  }
  if (page == nullptr) {
    // Takes the page used longest ago. One never filled has `used` 0 and so goes first.
    page = &*std::min_element(pages_.begin(), pages_.end(),
                              [](const Page& a, const Page& b) { return a.used < b.used; });
    // Marked as unused before its bytes are overwritten. If opening, reading or the fingerprint
    // fails, the page then cannot pass for its old index on a later call.
    page->used = 0;
    if (file == nullptr) {
      auto opened = os_.OpenForReading(survey_->path);
      if (!opened.ok()) {
        return Failed<DayRecord>(FileError(FileVerb::kOpen, survey_->path, opened.error));
      }
      file = std::move(opened.value);
    }
    const Error error = ReadPage(*file, survey_->path, index, survey_->records, page->bytes);
    if (error.failed()) return Failed<DayRecord>(error);
    if (PagePrint(page->bytes.data(), page->bytes.size() / kDayRecordSize) !=
        survey_->page_prints[static_cast<size_t>(index)]) {
      return Failed<DayRecord>(Changed(survey_->path));
    }
    page->index = index;
  }
  page->used = ++uses_;
  return Succeeded(DecodeDayRecord(page->bytes.data() +
                                   static_cast<size_t>((number - 1) % kPageRecords) *
                                       kDayRecordSize));
}

Result<std::vector<RecordRow>> RecordPages::Rows(uint64_t first, size_t count) {
  std::vector<RecordRow> rows;
  const RecordFileSurvey& survey = *survey_;
  first = std::max<uint64_t>(first, 1);
  if (first > survey.records) return Succeeded(std::move(rows));
  // With 10 records, first 8 and count 5, three are left and the last is 10. Taking the smaller
  // number before adding keeps a huge `count` from overflowing; a count of 0 gives a last below
  // `first` and no rows.
  const uint64_t last = first + std::min<uint64_t>(count, survey.records - first + 1) - 1;
  rows.reserve(static_cast<size_t>(last - first + 1));
  std::unique_ptr<ReadableFile> file;  // opened at the first page not cached, closed at the end
  uint32_t previous = 0;
  // The first row's `earlier` depends on the record before it, which may lie on another page.
  if (first > 1) {
    const Result<DayRecord> before = RecordAt(first - 1, file);
    if (!before.ok()) return Failed<std::vector<RecordRow>>(before.error);
    previous = before.value.key;
  }
  for (uint64_t number = first; number <= last; ++number) {
    const Result<DayRecord> record = RecordAt(number, file);
    if (!record.ok()) return Failed<std::vector<RecordRow>>(record.error);
    RecordRow row;
    row.number = number;
    row.key = record.value.key;
    row.value = record.value.value;
    row.date = DateOfKey(row.key, survey.kind);
    row.key_text = KeyText(row.key, survey.kind);
    row.value_text = ShortestValueText(row.value);
    const uint32_t first_with_key = survey.firsts.First(row.key);
    // The index gives the key's first record in the file. For that record itself the two numbers
    // are equal and the row is no repeat; for a later one the first is below it.
    row.same_day_as = first_with_key < number ? first_with_key : 0;
    row.earlier = number > 1 && row.key < previous;
    previous = row.key;
    rows.push_back(std::move(row));
  }
  return Succeeded(std::move(rows));
}

// ---- the rows written out -------------------------------------------------

namespace {

// Hands every record of a surveyed file to `each`, in file order, reading
// the file once more a page at a time: its number, the record, the first
// record before it with its key (0 for none), and whether its key is below
// the one before.
Error ForEachRecord(
    Os& os, const RecordFileSurvey& survey,
    const std::function<void(uint64_t number, const DayRecord& record, uint64_t same_day_as,
                             bool earlier)>& each,
    const PassControl& control) {
  auto opened = os.OpenForReading(survey.path);
  if (!opened.ok()) return FileError(FileVerb::kOpen, survey.path, opened.error);
  std::vector<unsigned char> bytes;
  uint32_t previous = 0;
  uint32_t top = 0;         // the highest key so far
  uint64_t top_first = 0;   // its first record
  uint64_t number = 0;
  for (uint64_t page = 0; page < PageCount(survey.records); ++page) {
    if (IsCancelled(control)) return Cancelled();
    const Error error = ReadPage(*opened.value, survey.path, page, survey.records, bytes);
    if (error.failed()) return error;
    const uint64_t count = bytes.size() / kDayRecordSize;
    // Compared before any record of the page is handed on. Records of earlier pages have gone to
    // `each` by then, so a failure can come after part of the output.
    if (PagePrint(bytes.data(), count) != survey.page_prints[static_cast<size_t>(page)]) {
      return Changed(survey.path);
    }
    const unsigned char* at = bytes.data();
    for (uint64_t i = 0; i < count; ++i, at += kDayRecordSize) {
      ++number;
      const DayRecord record = DecodeDayRecord(at);
      // Where the keys rise, the highest key's first record is known; only
      // a key coming back below it is looked up.
      uint64_t same_day_as = 0;
      if (number == 1 || record.key > top) {
        top = record.key;
        top_first = number;
      } else if (record.key == top) {
        same_day_as = top_first;
      } else {
        // A key below the top may still be new. With keys 10, 20, 15, 15, record 3 gets first 3
        // and is no repeat, and record 4 gets 3 and is one.
        const uint32_t first = survey.firsts.First(record.key);
        same_day_as = first < number ? first : 0;
      }
      // Measured against the record just before, not the highest so far: of keys 10, 30, 20, 25
      // only the third is earlier.
      const bool earlier = number > 1 && record.key < previous;
      previous = record.key;
      each(number, record, same_day_as, earlier);
      if (control.progress && number % kProgressRecords == 0) control.progress(number);
    }
  }
  if (control.progress) control.progress(number);
  return {};
}

}  // namespace

Error WriteRecordLines(Os& os, const RecordFileSurvey& survey, std::u16string_view heading,
                       const RecordLine& line,
                       const std::function<void(std::u16string_view)>& sink,
                       const PassControl& control) {
  std::u16string text;
  // Room for a piece and the line that carries it over the limit, so that the buffer seldom has to
  // grow.
  text.reserve(kPieceUnits + 1024);
  text += heading;
  const Error error = ForEachRecord(
      os, survey,
      [&](uint64_t number, const DayRecord& record, uint64_t same_day_as, bool earlier) {
        line(number, record, same_day_as, earlier, text);
        // Tested after a call of `line` has finished, so a piece is never cut inside what that
        // call added. The buffer is cleared right after, so a sink must copy what it wants to
        // keep.
        if (text.size() >= kPieceUnits) {
          sink(text);
          text.clear();
        }
      },
      control);
  // On failure or cancelling the text still in the buffer is dropped, while pieces already handed
  // on stay with the sink.
  if (error.failed()) return error;
  // Hands on the last, shorter piece; for a file without records that is the heading alone.
  if (!text.empty()) sink(text);
  return {};
}

// The CSV form uses the header and rows of the record file listing and leaves `installed` unasked.
// The other form parts its columns with tabs and ends each row with the install mark.
Error WriteRecordRows(Os& os, const RecordFileSurvey& survey, RowsForm form,
                      const std::function<bool(uint64_t number)>& installed,
                      const std::function<void(std::u16string_view)>& sink,
                      const PassControl& control) {
  std::u16string heading;
  if (form == RowsForm::kCsv) {
    heading = kCsvHeader;
  } else {
    for (const char16_t* column : kRecordColumnHeadings) {
      if (!heading.empty()) heading += u'\t';
      heading += column;
    }
    heading += u'\n';
  }
  return WriteRecordLines(
      os, survey, heading,
      [&](uint64_t number, const DayRecord& record, uint64_t same_day_as, bool earlier,
          std::u16string& text) {
        if (form == RowsForm::kCsv) {
          AppendCsvRecordRow(number, record, survey.kind, same_day_as, earlier, text);
          return;
        }
        AppendNumber(number, text);
        text += u'\t';
        AppendKeyText(record.key, survey.kind, text);
        text += u'\t';
        AppendShortestValueText(record.value, text);
        text += u'\t';
        text += RecordNoteText(same_day_as, earlier);
        text += u'\t';
        // `installed` may be empty, and then no row is marked. The tab before it is written either
        // way, so the rows keep the same number of columns.
        if (installed && installed(number)) text += kNewestInstallMark;
        text += u'\n';
      },
      sink, control);
}

}  // namespace velmora
