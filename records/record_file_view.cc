/*
 * Reads a record file into memory, turns its bytes into a RecordFileView and renders that view as
 * text. ViewRecordFile does the judging: it decodes the whole records, settles the key encoding
 * and marks repeated and descending keys. The listing, the CSV and the summary only read those
 * marks and counts, so they agree with each other. Records are numbered from 1 in the marks and
 * the texts but indexed from 0 in the vectors, hence the shifts by one.
 */
#include "records/record_file_view.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "os/os_texts.h"

namespace velmora {
namespace {

// The summary names this many repeated days and descents, then says "等".
constexpr size_t kListedAtMost = 10;

// The folder names of `path`, nearest first, in lower case.
std::vector<std::u16string> FoldersAbove(std::u16string_view path, size_t how_many) {
  std::vector<std::u16string> folders;
  size_t end = path.size();
  while (end > 0 && !IsPathSeparator(path[end - 1])) --end;  // drops the file name
  // Here the text before `end` finishes with a separator, and each round moves `end` back past at
  // least that one, so the loop ends. A leading part with no separator before it still counts:
  // "SelfData/x/f" gives "x", then "selfdata".
  while (end > 0 && folders.size() < how_many) {
    const size_t stop = end - 1;  // the separator
    size_t begin = stop;
    while (begin > 0 && !IsPathSeparator(path[begin - 1])) --begin;
    std::u16string name(path.substr(begin, stop - begin));
    FoldAsciiCase(name);
    folders.push_back(std::move(name));
    end = begin;
  }
  return folders;
}

// Expects a name already in lower case, as FoldersAbove returns it, because the prefix is compared
// exactly. At least one digit must follow: "signals_user_12" passes, "signals_user_" and
// "signals_user_1a" do not.
bool IsUserFolderName(std::u16string_view name) {
  constexpr std::u16string_view kPrefix = u"signals_user_";
  if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) return false;
  for (const char16_t c : name.substr(kPrefix.size())) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// Any kind but kOrvaneDate comes out as the second name, so a caller must rule out kUnknown first,
// as RecordFileSummary does.
std::u16string ProgramName(RecordKeyKind kind) {
  return kind == RecordKeyKind::kOrvaneDate ? u"Orvane" : u"大智慧";
}

std::u16string HexBytes(std::string_view bytes) {
  std::u16string text;
  for (const char byte : bytes) {
    if (!text.empty()) text += u' ';
    // Where char is signed, a byte from 0x80 up would widen to a negative number without the cast.
    AppendHex(text, static_cast<unsigned char>(byte), 2, HexCase::kUpper);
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
    // The first record carries no mark of its own (its same_day_as is 0), so it is put into the
    // group when the first repeat turns up. Keys A, B, A, A give one group: 1 with records 1, 3,
    // 4.
    if (added) days.push_back({first, {first}});
    days[at->second].second.push_back(i + 1);
  }
  // Groups arise in the order of their second records: for keys A, B, B, A the group of record 2
  // comes before that of record 1. Sorting by first record number restores file order; those
  // numbers are unique, so the lists are never compared.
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

std::u16string RecordKeyText(const RecordFileView& view, size_t number) {
  return KeyText(view.records[number - 1].record.key, view.kind);
}

std::u16string RepeatedDaysText(const RecordFileView& view) {
  const auto days = RepeatedDays(view);
  std::u16string text = u"重复的日期 " + NumberToUtf16(days.size()) + u" 个：";
  // The number in the heading counts every repeated day; only the list stops at kListedAtMost.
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
    // Index i holds record i + 1, so the record before it is number i. ViewRecordFile never marks
    // index 0, which keeps number 0 away from RecordKeyText.
    text += u"第 " + NumberToUtf16(i + 1) + u" 条 " + RecordKeyText(view, i + 1) + u" 早于第 " +
            NumberToUtf16(i) + u" 条 " + RecordKeyText(view, i);
  }
  if (view.out_of_order > kListedAtMost) text += u"等";
  return text;
}

}  // namespace

RecordKeyKind KeyKindOfPlace(std::u16string_view path) {
  const std::vector<std::u16string> folders = FoldersAbove(path, 2);
  // Only the nearest folder may be a user folder, and it is tested first, so it wins over a
  // selfdata folder above it.
  if (!folders.empty() && IsUserFolderName(folders[0])) return RecordKeyKind::kOrvaneDate;
  for (const auto& folder : folders) {
    if (folder == u"selfdata") return RecordKeyKind::kDzhSeconds;
  }
  return RecordKeyKind::kUnknown;
}

// A key that fits neither encoding votes for neither, so the majority is among the keys that fit:
// two dates and five misfits still give kOrvaneDate.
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
  // Integer division rounds down to whole records: 20 bytes give 16 to decode and a torn tail of
  // 4.
  const size_t whole = bytes.size() / kDayRecordSize * kDayRecordSize;
  view.torn_tail = std::string(bytes.substr(whole));

  std::vector<DayRecord> records;
  records.reserve(whole / kDayRecordSize);
  for (size_t at = 0; at < whole; at += kDayRecordSize) {
    records.push_back(DecodeDayRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  // Kept even when the place decides the kind, because the summary warns when the two disagree.
  // The place has to be read before `path` is moved into the view below.
  view.kind_of_keys = KeyKindOfKeys(records);
  view.kind = KeyKindOfPlace(path);
  view.cue = KeyKindCue::kPlace;
  if (view.kind == RecordKeyKind::kUnknown) {
    view.kind = view.kind_of_keys;
    view.cue = view.kind == RecordKeyKind::kUnknown ? KeyKindCue::kNone : KeyKindCue::kKeyRange;
  }
  view.path = std::move(path);

  std::unordered_map<uint32_t, size_t> first_of_key;
  std::optional<uint32_t> earliest_key;
  std::optional<uint32_t> latest_key;
  first_of_key.reserve(records.size());
  view.records.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    ShownRecord shown{records[i], DateOfKey(records[i].key, view.kind)};
    // emplace leaves an existing entry alone, so every repeat points to the first record with its
    // key, not to the latest; RepeatedDays groups by that number.
    const auto [at, added] = first_of_key.emplace(records[i].key, i + 1);
    if (!added) {
      shown.same_day_as = at->second;
      ++view.repeated_records;
    }
    // Compared with the record just before, not with the highest key so far: keys 1, 5, 2, 3 mark
    // only the 2. Equal keys are a repeat, not a descent.
    if (i > 0 && records[i].key < records[i - 1].key) {
      shown.earlier_than_previous = true;
      ++view.out_of_order;
    }
    // Both encodings grow with the day, so the keys order the dates.
    if (shown.date) {
      // Keys that name no day stay out of the range, so one stray number cannot stretch it. If no
      // key names a day, both ends stay empty and the summary leaves the range out.
      if (!earliest_key || records[i].key < *earliest_key) earliest_key = records[i].key;
      if (!latest_key || records[i].key > *latest_key) latest_key = records[i].key;
    }
    view.records.push_back(shown);
  }
  if (earliest_key) view.earliest = DateOfKey(*earliest_key, view.kind);
  if (latest_key) view.latest = DateOfKey(*latest_key, view.kind);
  return view;
}

Result<std::string> ReadRecordFileBytes(Os& os, const std::u16string& path) {
  auto opened = os.OpenForReading(path);
  if (!opened.ok()) return Failed<std::string>(FileError(FileVerb::kOpen, path, opened.error));
  std::string bytes;
  char buffer[1 << 16];
  // A read may return less than the buffer holds; only a read of 0 bytes ends the file. A failed
  // read drops what was gathered, so no caller takes a partial file for a whole one.
  for (;;) {
    const Result<size_t> read = opened.value->Read(buffer, sizeof buffer);
    if (!read.ok()) return Failed<std::string>(FileError(FileVerb::kRead, path, read.error));
    if (read.value == 0) break;
    bytes.append(buffer, read.value);
  }
  return Succeeded(std::move(bytes));
}

// Only opening and reading can fail here; an empty file or a torn tail still gives a view.
Result<RecordFileView> ReadRecordFileView(Os& os, const std::u16string& path) {
  Result<std::string> bytes = ReadRecordFileBytes(os, path);
  if (!bytes.ok()) return Failed<RecordFileView>(std::move(bytes.error));
  return Succeeded(ViewRecordFile(path, bytes.value));
}

std::u16string RecordKeyKindLine(const RecordFileView& view) {
  std::u16string line = u"记录文件 \"" + view.path + u"\"：";
  if (view.kind == RecordKeyKind::kUnknown) {
    return line +
           u"无法判断键的种类（文件不在 signals_user_N 或 selfdata 文件夹里，键的数值也不能说明），"
           u"键按原数显示";
  }
  line += view.kind == RecordKeyKind::kOrvaneDate
              ? u"Orvane 的记录，键是日期数 YYYYMMDD"
              : u"大智慧的记录，键是从 1970-01-01 起的秒数";
  // The unknown kind has returned above, so the cue is kPlace or kKeyRange from here on.
  if (view.cue == KeyKindCue::kPlace) {
    line += view.kind == RecordKeyKind::kOrvaneDate
                ? u"（按文件所在的文件夹 signals_user_N 判断）"
                : u"（按文件所在的文件夹 selfdata 判断）";
  } else {
    line += u"（按键的数值范围判断）";
  }
  return line;
}

std::u16string RecordFileListing(const RecordFileView& view) {
  std::u16string text = RecordKeyKindLine(view) + u"\n";
  for (const ShownRecord& shown : view.records) {
    text += KeyText(shown.record.key, view.kind) + u" " + ShortestValueText(shown.record.value);
    std::u16string notes;
    if (shown.same_day_as != 0) notes += u"与第 " + NumberToUtf16(shown.same_day_as) + u" 条日期重复";
    if (shown.earlier_than_previous) {
      // The explicit string is needed: both sides of the + would otherwise be plain character
      // pointers, which cannot be added.
      notes += (notes.empty() ? u"" : u"，") + std::u16string(u"早于前一条");
    }
    if (!notes.empty()) text += u"  （" + notes + u"）";
    text += u"\n";
  }
  return text + RecordFileSummary(view);
}

// The raw key stands beside the date, so a key that names no day is still shown. A torn tail does
// not appear in this form; only the summary reports it.
std::u16string RecordFileCsv(const RecordFileView& view) {
  std::u16string text = u"record,key,date,value,note\n";
  for (size_t i = 0; i < view.records.size(); ++i) {
    const ShownRecord& shown = view.records[i];
    std::u16string note;
    if (shown.same_day_as != 0) note = u"duplicate of " + NumberToUtf16(shown.same_day_as);
    if (shown.earlier_than_previous) {
      // Index i is also the number of the previous record: the fifth row, at index 4, says
      // "earlier than 4". Joining with ";" keeps both notes in one column.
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
    // Said only when there are records, so an empty file gets its count and no verdict on order.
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
  // With the cue kKeyRange the kind was taken from the keys themselves and cannot differ. Keys
  // that point to neither encoding do not contradict the place, so they give no warning.
  if (view.cue == KeyKindCue::kPlace && view.kind_of_keys != RecordKeyKind::kUnknown &&
      view.kind_of_keys != view.kind) {
    text += u"注意：此文件在" + ProgramName(view.kind) + u"的文件夹里，但它的键更像" +
            ProgramName(view.kind_of_keys) +
            (view.kind_of_keys == RecordKeyKind::kOrvaneDate ? u"的日期数 YYYYMMDD" : u"的秒数") +
            u"\n";
  }
  return text;
}

}  // namespace velmora
