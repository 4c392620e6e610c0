/*
 * Compares accepted source lines with the records already on disk and with earlier lines of the
 * same file, and passes what is odd to the sink. KeepRecordFile has to come before LookAtRecord
 * for the same file key, or nothing is compared. The per-line methods share one counter for each
 * kind of warning, which limits how many are told. EndSourceFile must close each source file: it
 * reports the untold rest and resets the counters and the days seen, while the kept records stay
 * for the files that follow.
 */
#include "check/check_warnings.h"

#include <algorithm>

#include "check/check_texts.h"
#include "records/day_records.h"
#include "source/line_layouts.h"
#include "source/source_files.h"

namespace velmora {
namespace {

// Values count as the same only with the same bytes: the file keeps bytes.
bool SameBits(float a, float b) { return FloatBits(a) == FloatBits(b); }

}  // namespace

void CheckWarnings::LookAtList(const std::vector<std::u16string>& names,
                               const std::u16string& orvane_dir) {
  // Number -> the names that install into its user folder, in list order.
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> folders;
  for (const auto& name : names) {
    const std::u16string number = LeadingDigits(name);
    if (number.empty()) continue;
    // The numbers are compared as text, so "5" and "05" are two folders. A linear search in a
    // vector keeps the folders in list order: 5a.txt, 7c.txt and 5b.txt give one warning, for
    // 5a.txt and 5b.txt.
    auto folder = std::find_if(folders.begin(), folders.end(),
                               [&](const auto& entry) { return entry.first == number; });
    if (folder == folders.end()) {
      folders.push_back({number, {}});
      folder = folders.end() - 1;
    }
    folder->second.push_back(name);
  }
  for (const auto& [number, sharing] : folders) {
    if (sharing.size() < 2) continue;
    Tell({}, 0, SharedUserFolderWarning(sharing, OrvaneUserFolder(orvane_dir, number)));
  }
}

void CheckWarnings::KeepRecordFile(const std::u16string& file_key, std::string_view content) {
  KeptRecords records;
  records.reserve(content.size() / kDayRecordSize);
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
  // Stops before an incomplete record at the end, so the decoder is not given bytes past the
  // content.
  for (size_t at = 0; at + kDayRecordSize <= content.size(); at += kDayRecordSize) {
    const DayRecord record = DecodeDayRecord(bytes + at);
    records.push_back({record.key, record.value});
  }
  // The install finds a day by its first record, so that value is the one kept.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // unique keeps the first of equal neighbours, which is the earliest in the file only because the
  // sort was stable: (5, 1.0), (3, 2.0), (5, 9.0) becomes (3, 2.0), (5, 1.0).
  records.erase(std::unique(records.begin(), records.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                records.end());
  if (!records.empty()) kept_[file_key] = std::move(records);
}

void CheckWarnings::LookAtRecord(const std::u16string& source_file, int line_number,
                                 const std::u16string& file_key, const std::u16string& path,
                                 RecordKeyKind kind, uint32_t key, float value) {
  const auto file = kept_.find(file_key);
  if (file == kept_.end()) return;
  const KeptRecords& records = file->second;
  const auto found =
      std::lower_bound(records.begin(), records.end(), key,
                       [](const auto& record, uint32_t k) { return record.first < k; });
  // A day the file does not hold yet has no kept value to differ from.
  if (found == records.end() || found->first != key) return;
  // Compared by bytes, so 0.0 and -0.0 count as different although == calls them equal.
  if (SameBits(found->second, value)) return;
  // Past the told ones only counted, so a big re-run does not build millions of texts.
  if (!CountLine(skipped_values_)) return;
  Tell(source_file, line_number,
       DifferentValueWarning(path, KeyText(key, kind), found->second, value));
}

void CheckWarnings::LookAtEmptyValue(const std::u16string& source_file, int line_number) {
  if (CountLine(empty_values_)) Tell(source_file, line_number, kEmptyValueWarning);
}

void CheckWarnings::LookAtOrvaneStock(const std::u16string& source_file, int line_number,
                                      const LinePlan& plan) {
  // CountLine comes last in the condition because it counts as it is asked: a refused or regular
  // field must not use up one of the told warnings. Market and code are judged apart, so one line
  // can give both warnings.
  if (!plan.market_refused && !IsKnownMarketDigit(plan.market) && CountLine(odd_markets_)) {
    Tell(source_file, line_number, OddMarketWarning(plan.market, plan.record_name));
  }
  if (!plan.code_refused && !IsSixDigitCode(plan.code) && CountLine(odd_codes_)) {
    Tell(source_file, line_number, OddCodeWarning(plan.code, plan.record_name));
  }
}

void CheckWarnings::LookAtDzhStock(const std::u16string& source_file, int line_number,
                                   const LinePlan& plan) {
  if (!plan.code_refused && !IsSixDigitCode(DzhCodeDigits(plan.code)) &&
      CountLine(odd_codes_)) {
    Tell(source_file, line_number, OddCodeWarning(plan.code, plan.record_name));
  }
}

void CheckWarnings::LookAtDay(const std::u16string& source_file, int line_number,
                              std::u16string_view stock_key, std::u16string_view record_name,
                              RecordKeyKind kind, uint32_t key, float value) {
  // Lines of one stock mostly follow each other: its number is kept.
  if (stock_key != last_stock_key_) {
    last_stock_key_.assign(stock_key);
    // The size before the insertion is the next free number. For a stock seen before, emplace
    // changes nothing and returns its old number, so only a new stock adds an entry to
    // `stock_days_`.
    last_stock_ = stocks_.emplace(last_stock_key_, static_cast<uint32_t>(stocks_.size()))
                      .first->second;
    if (last_stock_ == stock_days_.size()) stock_days_.emplace_back();
  }
  const uint32_t line = static_cast<uint32_t>(line_number);
  StockDays& stock = stock_days_[last_stock_];
  // The stock number fills the upper 32 bits, so equal days of two stocks stay apart: stock 2 with
  // key 7 is 0x200000007.
  const uint64_t day = static_cast<uint64_t>(last_stock_) << 32 | key;
  uint32_t first_line = 0;
  float first_value = 0;
  if (!stock.in_table) {
    // A stock's days mostly rise: appended in order, a repeat found by halves.
    if (stock.rising.empty() || key > stock.rising.back().key) {
      stock.rising.push_back({key, line, value});
      return;
    }
    const auto found = std::lower_bound(
        stock.rising.begin(), stock.rising.end(), key,
        [](const RisingDay& seen, uint32_t k) { return seen.key < k; });
    // The entry is left as it is, so a third line for the day also refers to the first one.
    if (found != stock.rising.end() && found->key == key) {
      first_line = found->line;
      first_value = found->value;
    } else {
      // Out of order: from now on in the table.
      const uint64_t base = static_cast<uint64_t>(last_stock_) << 32;
      for (const RisingDay& seen : stock.rising) {
        days_.FirstOrKeep(base | seen.key, seen.line, seen.value);
      }
      // The swap gives the memory back, which clear() would not have to do.
      std::vector<RisingDay>().swap(stock.rising);
      stock.in_table = true;
    }
  }
  // Not an else: a stock moved just now still has to enter its current day. With keys 1, 3, 2 the
  // third line moves 1 and 3 to the table and then adds 2 here as a first line.
  if (stock.in_table) {
    const DaysSeen::Day* first = days_.FirstOrKeep(day, line, value);
    if (first == nullptr) return;
    first_line = first->line;
    first_value = first->value;
  }
  if (!CountLine(repeated_days_)) return;
  Tell(source_file, line_number,
       RepeatedDayWarning(static_cast<int>(first_line), record_name, KeyText(key, kind),
                          first_value, value, SameBits(first_value, value)));
}

const CheckWarnings::DaysSeen::Day* CheckWarnings::DaysSeen::FirstOrKeep(uint64_t day,
                                                                         uint32_t line,
                                                                         float value) {
  // Keeps at least a quarter of the slots free, so the probing below always meets a free slot and
  // ends. 1024 slots take 768 days before they double. As any call may grow the table, a returned
  // pointer holds only until the next one.
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
  // Works as a remainder only because the size is a power of two: 1024 at first, then doubled.
  const size_t mask = slots_.size() - 1;
  // The finalizer of splitmix64: keys that differ in a few bits spread out.
  uint64_t hash = day;
  hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
  hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
  hash ^= hash >> 31;
  for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
    Day& slot = slots_[at];
    if (slot.line == 0) {
      slot = Day{day, line, value};
      ++used_;
      return nullptr;
    }
    if (slot.day == day) return &slot;
  }
}

void CheckWarnings::DaysSeen::Grow() {
  std::vector<Day> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Day{});
  used_ = 0;
  // Each day finds its place anew under the larger mask, and `used_` is counted up again from 0.
  // The doubled table has room for them all, so this does not grow it again.
  for (const Day& day : old) {
    if (day.line != 0) FirstOrKeep(day.day, day.line, day.value);
  }
}

void CheckWarnings::DaysSeen::Clear() {
  std::vector<Day>().swap(slots_);
  used_ = 0;
}

void CheckWarnings::EndSourceFile(const std::u16string& source_file, uint64_t lines,
                                  uint64_t accepted) {
  if (lines > 0 && accepted == 0) Tell(source_file, 0, NoAcceptedLineWarning(lines));
  const std::pair<LineKind*, const char16_t*> kinds[] = {
      {&skipped_values_, kDifferentValueKind}, {&empty_values_, kEmptyValueKind},
      {&odd_markets_, kOddMarketKind},         {&odd_codes_, kOddCodeKind},
      {&repeated_days_, kRepeatedDayKind}};
  for (const auto& [kind, what] : kinds) {
    if (kind->seen > kToldPerFile) {
      // Goes to the sink directly because CountLine has already added these lines to `count_`.
      // With 130 seen, 100 were told, this line says 30, and the count rises by 130 in all.
      sink_(source_file, 0, UntoldWarningsLine(kind->seen - kToldPerFile, what));
    }
    kind->seen = 0;
  }
  stocks_.clear();
  stock_days_.clear();
  // Has to be emptied along with the stock tables: if the next file began with the same stock,
  // LookAtDay would take its number as known and index an empty `stock_days_`.
  last_stock_key_.clear();
  last_stock_ = 0;
  days_.Clear();
}

bool CheckWarnings::CountLine(LineKind& kind) {
  // True for the first kToldPerFile calls in a source file; the caller then goes through Tell,
  // which adds to `count_`. Past that the line is added here, so each warning is counted once.
  if (++kind.seen <= kToldPerFile) return true;
  ++count_;
  return false;
}

void CheckWarnings::Tell(const std::u16string& source_file, int line_number,
                         std::u16string message) {
  ++count_;
  sink_(source_file, line_number, std::move(message));
}

}  // namespace velmora
