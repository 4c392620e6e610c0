/*
 * Decodes the bytes of a record file into one RecordFileView and writes the listing, the CSV rows
 * and the notes from it. ViewRecordFile makes the judgements first: the kind of key, the dates,
 * repeats, descents and the torn tail. The text functions only read the finished view, so the
 * three texts rest on the same findings. Records are numbered from 1 in the view's links and in
 * the texts, while vector indexes start at 0, so index i is also the number of the record before
 * it.
 */
#include "tests/support/reference_show.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "os/os.h"
#include "readback/record_file_view.h"
#include "records/day_record_text.h"
#include "records/day_records.h"

namespace velmora::testing {
namespace {

// What settled the kind of key: the file's path or the values of its keys. kNone goes with a kind
// that stayed unknown.
enum class KeyKindCue { kNone, kPlace, kKeyRange };

// The date is empty when the key is no date under the kind chosen for the file.
struct ShownRecord {
  DayRecord record;
  std::optional<CivilDate> date;
  size_t same_day_as = 0;  // number (from 1) of the first record with this key; 0 if none
  bool earlier_than_previous = false;  // its key is below the previous record's
};

// The kind used for display and the kind the keys suggest are held apart, so that the summary can
// warn when they differ. repeated_records counts the later records, not the days: three records
// with one key give 2, yet one repeated day.
struct RecordFileView {
  std::u16string path;
  uint64_t size = 0;
  RecordKeyKind kind = RecordKeyKind::kUnknown;
  KeyKindCue cue = KeyKindCue::kNone;
  RecordKeyKind kind_of_keys = RecordKeyKind::kUnknown;
  std::vector<ShownRecord> records;
  std::string torn_tail;
  size_t repeated_records = 0;
  size_t out_of_order = 0;
  std::optional<CivilDate> earliest;
  std::optional<CivilDate> latest;
};

std::u16string RecordFileSummary(const RecordFileView& view);
std::u16string RecordKeyKindLine(const RecordFileView& view);

// The summary names this many repeated days and descents, then says "等".
constexpr size_t kListedAtMost = 10;

// Whatever is not kOrvaneDate gets the second name, so a caller must rule out kUnknown first.
std::u16string ProgramName(RecordKeyKind kind) {
  return kind == RecordKeyKind::kOrvaneDate ? u"Orvane" : u"大智慧";
}

// Two capital hex digits for each byte with a space between bytes: 0x0A 0xFF gives "0A FF". The
// cast to unsigned keeps a byte above 0x7F from becoming a negative index.
std::u16string HexBytes(std::string_view bytes) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (!text.empty()) text += u' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

// The first record of each repeated key, with the numbers of all its
// records, in order of first appearance.
std::vector<std::pair<size_t, std::vector<size_t>>> RepeatedDays(const RecordFileView& view) {
  std::vector<std::pair<size_t, std::vector<size_t>>> days;
  std::unordered_map<size_t, size_t> day_of_first;  // first record number -> index in days
  for (size_t i = 0; i < view.records.size(); ++i) {
    const size_t first = view.records[i].same_day_as;
    if (first == 0) continue;
    auto [at, added] = day_of_first.emplace(first, days.size());
    // The first record does not point at itself, so its number is put in when its first repeat
    // turns up.
    if (added) days.push_back({first, {first}});
    days[at->second].second.push_back(i + 1);
  }
  // Days were gathered in the order of their repeats. Keys A B B A give day 2 with records 2 and
  // 3, then day 1 with 1 and 4; sorting puts day 1 in front.
  std::sort(days.begin(), days.end());
  return days;
}

std::u16string RecordNumbers(const std::vector<size_t>& numbers) {
  std::u16string text = u"第 ";
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += u"、";
    text += NumberToUtf16(numbers[i]);
  }
  return text + u" 条";
}

// The number counts from 1 and must name an existing record; 0 would index outside the vector.
std::u16string RecordKeyText(const RecordFileView& view, size_t number) {
  return KeyText(view.records[number - 1].record.key, view.kind);
}

// The heading gives the full count of days even where the list after it is cut short.
std::u16string RepeatedDaysText(const RecordFileView& view) {
  const auto days = RepeatedDays(view);
  std::u16string text = u"重复的日期 " + NumberToUtf16(days.size()) + u" 个：";
  for (size_t i = 0; i < days.size() && i < kListedAtMost; ++i) {
    if (i > 0) text += u"、";
    text += RecordKeyText(view, days[i].first) + u"（" + RecordNumbers(days[i].second) + u"）";
  }
  if (days.size() > kListedAtMost) text += u"等";
  return text;
}

std::u16string OutOfOrderText(const RecordFileView& view) {
  std::u16string text = u"顺序颠倒 " + NumberToUtf16(view.out_of_order) + u" 处：";
  size_t listed = 0;
  for (size_t i = 0; i < view.records.size() && listed < kListedAtMost; ++i) {
    if (!view.records[i].earlier_than_previous) continue;
    if (listed++ > 0) text += u"、";
    // Record i + 1 is the one that steps back and record i the one before it. The first record is
    // not flagged, so i is at least 1 here.
    text += u"第 " + NumberToUtf16(i + 1) + u" 条 " + RecordKeyText(view, i + 1) + u" 早于第 " +
            NumberToUtf16(i) + u" 条 " + RecordKeyText(view, i);
  }
  if (view.out_of_order > kListedAtMost) text += u"等";
  return text;
}

// Counts the keys that read as a date under each kind; one key may count for both or for neither.
// The larger count wins, so two date keys against one seconds key give kOrvaneDate. A tie, which
// includes a file without records, stays unknown.
RecordKeyKind KeyKindOfKeys(const std::vector<DayRecord>& records) {
  size_t dates = 0;
  size_t whole_days = 0;
  for (const DayRecord& record : records) {
    if (DateOfKey(record.key, RecordKeyKind::kOrvaneDate)) ++dates;
    if (DateOfKey(record.key, RecordKeyKind::kDzhSeconds)) ++whole_days;
  }
  if (dates > whole_days) return RecordKeyKind::kOrvaneDate;
  if (whole_days > dates) return RecordKeyKind::kDzhSeconds;
  return RecordKeyKind::kUnknown;
}

RecordFileView ViewRecordFile(std::u16string path, std::string_view bytes) {
  RecordFileView view;
  view.size = bytes.size();
  // Rounds down to whole records: with 8-byte records, 20 bytes give 16 to decode and a torn tail
  // of 4.
  const size_t whole = bytes.size() / kDayRecordSize * kDayRecordSize;
  view.torn_tail = std::string(bytes.substr(whole));

  std::vector<DayRecord> records;
  records.reserve(whole / kDayRecordSize);
  for (size_t at = 0; at < whole; at += kDayRecordSize) {
    records.push_back(DecodeDayRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  view.kind_of_keys = KeyKindOfKeys(records);
  view.kind = KeyKindOfPlace(path);
  view.cue = KeyKindCue::kPlace;
  // The path has the first say; the keys decide only when the path tells nothing. This must be
  // settled before the loop below, which reads dates by view.kind.
  if (view.kind == RecordKeyKind::kUnknown) {
    view.kind = view.kind_of_keys;
    view.cue = view.kind == RecordKeyKind::kUnknown ? KeyKindCue::kNone : KeyKindCue::kKeyRange;
  }
  // Moved only now, since KeyKindOfPlace above still needed the path.
  view.path = std::move(path);

  std::unordered_map<uint32_t, size_t> first_of_key;
  std::optional<uint32_t> earliest_key;
  std::optional<uint32_t> latest_key;
  first_of_key.reserve(records.size());
  view.records.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    ShownRecord shown{records[i], DateOfKey(records[i].key, view.kind)};
    // emplace leaves an existing entry alone, so later repeats point to the first record and not
    // to the nearest one: keys 7 7 7 give same_day_as 0, 1, 1.
    const auto [at, added] = first_of_key.emplace(records[i].key, i + 1);
    if (!added) {
      shown.same_day_as = at->second;
      ++view.repeated_records;
    }
    // Compares neighbours only, not the highest key so far: for keys 5 3 4 the second record is
    // flagged and the third is not.
    if (i > 0 && records[i].key < records[i - 1].key) {
      shown.earlier_than_previous = true;
      ++view.out_of_order;
    }
    // Both encodings grow with the day, so the keys order the dates.
    if (shown.date) {
      // Keys without a date are left out, so a stray number cannot stretch the range of dates.
      if (!earliest_key || records[i].key < *earliest_key) earliest_key = records[i].key;
      if (!latest_key || records[i].key > *latest_key) latest_key = records[i].key;
    }
    view.records.push_back(shown);
  }
  if (earliest_key) view.earliest = DateOfKey(*earliest_key, view.kind);
  if (latest_key) view.latest = DateOfKey(*latest_key, view.kind);
  return view;
}

std::u16string RecordKeyKindLine(const RecordFileView& view) {
  std::u16string line = u"记录文件 \"" + PathForDisplay(view.path) + u"\"：";
  // No cue is named here, as neither the path nor the keys settled the kind.
  if (view.kind == RecordKeyKind::kUnknown) {
    return line +
           u"无法判断键的种类（文件不在 signals_user_N 或 selfdata 文件夹里，键的数值也不能说明），"
           u"键按原数显示";
  }
  line += view.kind == RecordKeyKind::kOrvaneDate
              ? u"Orvane 的记录，键是日期数 YYYYMMDD"
              : u"大智慧的记录，键是从 1970-01-01 起的秒数";
  if (view.cue == KeyKindCue::kPlace) {
    line += view.kind == RecordKeyKind::kOrvaneDate
                ? u"（按文件所在的文件夹 signals_user_N 判断）"
                : u"（按文件所在的文件夹 selfdata 判断）";
  } else {
    line += u"（按键的数值范围判断）";
  }
  return line;
}

// One line for each record between the kind line and the summary. A record that is both a repeat
// and a descent carries both notes in one pair of brackets.
std::u16string RecordFileListing(const RecordFileView& view) {
  std::u16string text = RecordKeyKindLine(view) + u"\n";
  for (const ShownRecord& shown : view.records) {
    text += KeyText(shown.record.key, view.kind) + u" " + ShortestValueText(shown.record.value);
    std::u16string notes;
    if (shown.same_day_as != 0) notes += u"与第 " + NumberToUtf16(shown.same_day_as) + u" 条日期重复";
    if (shown.earlier_than_previous) {
      notes += (notes.empty() ? u"" : u"，") + std::u16string(u"早于前一条");
    }
    if (!notes.empty()) text += u"  （" + notes + u"）";
    text += u"\n";
  }
  return text + RecordFileSummary(view);
}

// Gives the raw key beside the date, and leaves the date column empty for a key that has none. Two
// notes are joined with ";" because a comma would start another column.
std::u16string RecordFileCsv(const RecordFileView& view) {
  std::u16string text = u"record,key,date,value,note\n";
  for (size_t i = 0; i < view.records.size(); ++i) {
    const ShownRecord& shown = view.records[i];
    std::u16string note;
    if (shown.same_day_as != 0) note = u"duplicate of " + NumberToUtf16(shown.same_day_as);
    if (shown.earlier_than_previous) {
      // The index i is the previous record's number: the third record, at index 2, is noted as
      // earlier than 2.
      note += (note.empty() ? u"" : u";") + std::u16string(u"earlier than ") + NumberToUtf16(i);
    }
    text += NumberToUtf16(i + 1) + u"," + NumberToUtf16(shown.record.key) + u"," +
            (shown.date ? DateText(*shown.date) : std::u16string()) + u"," +
            ShortestValueText(shown.record.value) + u"," + note + u"\n";
  }
  return text;
}

std::u16string RecordFileSummary(const RecordFileView& view) {
  std::u16string text = u"共 " + NumberToUtf16(view.records.size()) + u" 条记录";
  if (view.earliest && view.latest) {
    text += u"，日期从 " + DateText(*view.earliest) + u" 到 " + DateText(*view.latest);
  }
  if (!view.records.empty()) {
    // Said only if there are records; an empty file gets just its count of 0.
    if (view.repeated_records == 0 && view.out_of_order == 0) {
      text += u"；没有重复或顺序颠倒的日期";
    }
    if (view.repeated_records != 0) text.append(u"；").append(RepeatedDaysText(view));
    if (view.out_of_order != 0) text.append(u"；").append(OutOfOrderText(view));
  }
  text += u"\n";
  if (!view.torn_tail.empty()) {
    text += u"文件长 " + NumberToUtf16(view.size) + u" 字节，不是8的整数倍：最后 " +
            NumberToUtf16(view.torn_tail.size()) + u" 个字节（" + HexBytes(view.torn_tail) +
            u"）不足一条记录，没有显示\n";
  }
  // Warns only when the path chose the kind and the keys clearly favour the other. Where the keys
  // chose it, the two kinds are equal and there is nothing to compare.
  if (view.cue == KeyKindCue::kPlace && view.kind_of_keys != RecordKeyKind::kUnknown &&
      view.kind_of_keys != view.kind) {
    text += u"注意：此文件在" + ProgramName(view.kind) + u"的文件夹里，但它的键更像" +
            ProgramName(view.kind_of_keys) +
            (view.kind_of_keys == RecordKeyKind::kOrvaneDate ? u"的日期数 YYYYMMDD" : u"的秒数") +
            u"\n";
  }
  return text;
}

}  // namespace

// The notes are the listing without its record lines, built by the same two functions, so both
// forms word the kind and the summary alike.
ReferenceShow ReferenceShowRecordFile(std::u16string path, std::string_view bytes) {
  const RecordFileView view = ViewRecordFile(std::move(path), bytes);
  return ReferenceShow{RecordFileListing(view), RecordFileCsv(view),
                       RecordKeyKindLine(view) + u"\n" + RecordFileSummary(view)};
}

}  // namespace velmora::testing
