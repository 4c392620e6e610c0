#include "readback/record_rows.h"

#include <algorithm>
#include <string_view>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "os/whole_file.h"
#include "readback/lookup_texts.h"
#include "readback/record_file_view.h"
#include "records/day_record_text.h"
#include "records/day_records.h"

namespace velmora {
namespace {

// The fields of a CSV row "3,20170807,2017-08-07,-3,duplicate of 1;earlier than 2".
std::vector<std::u16string_view> SplitFields(std::u16string_view row) { return SplitOn(row, u','); }

uint64_t NumberOf(std::u16string_view digits) {
  uint64_t number = 0;
  for (const char16_t c : digits) {
    if (!IsAsciiDigit(c)) break;
    number = number * 10 + static_cast<uint64_t>(c - u'0');
  }
  return number;
}

// The note field's marks: "duplicate of N", "earlier than N", joined by ";".
void ReadNote(std::u16string_view note, RecordRow& row) {
  constexpr std::u16string_view kDuplicate = u"duplicate of ";
  constexpr std::u16string_view kEarlier = u"earlier than ";
  if (note.substr(0, kDuplicate.size()) == kDuplicate) {
    row.same_day_as = NumberOf(note.substr(kDuplicate.size()));
    const size_t semicolon = note.find(u';');
    note = semicolon == std::u16string_view::npos ? std::u16string_view() : note.substr(semicolon + 1);
  }
  row.earlier = note.substr(0, kEarlier.size()) == kEarlier;
}

// The summary lines of the notes: all but the first line.
std::u16string AfterFirstLine(const std::u16string& notes, std::u16string& first) {
  const size_t end = notes.find(u'\n');
  first = notes.substr(0, end);
  return end == std::u16string::npos ? std::u16string() : notes.substr(end + 1);
}

}  // namespace

RecordRows RecordRowsOfBytes(const std::u16string& path, std::string_view bytes) {
  const ShownRecordFile shown = ShowRecordBytes(path, bytes, ShowForm::kCsv);
  RecordRows table;
  table.csv = shown.listing;
  table.summary = AfterFirstLine(shown.notes, table.kind_line);
  const auto* record = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string_view rows(table.csv);
  rows.remove_prefix(std::min(rows.size(), rows.find(u'\n') + 1));  // the header
  table.rows.reserve(bytes.size() / kDayRecordSize);
  while (!rows.empty()) {
    const size_t end = rows.find(u'\n');
    const std::vector<std::u16string_view> fields = SplitFields(rows.substr(0, end));
    rows.remove_prefix(end == std::u16string_view::npos ? rows.size() : end + 1);
    if (fields.size() < 5) continue;
    const DayRecord day = DecodeDayRecord(record);
    record += kDayRecordSize;
    RecordRow row;
    row.number = NumberOf(fields[0]);
    row.key = day.key;
    row.value = day.value;
    row.value_text = std::u16string(fields[3]);
    // The listing's date field is empty for a key that is no day.
    if (fields[2].size() == 10) {
      row.date = CivilDate{static_cast<int>(NumberOf(fields[2].substr(0, 4))),
                           static_cast<int>(NumberOf(fields[2].substr(5, 2))),
                           static_cast<int>(NumberOf(fields[2].substr(8, 2)))};
      row.key_text = std::u16string(fields[2]);
    }
    ReadNote(fields[4], row);
    table.rows.push_back(std::move(row));
  }
  // A key that is no day is told with the reason its kind gives, the kind
  // the listing went by.
  RecordKeyKind kind = KeyKindOfPlace(path);
  for (const RecordRow& row : table.rows) {
    if (kind != RecordKeyKind::kUnknown) break;
    if (row.date) {
      kind = DateOfKey(row.key, RecordKeyKind::kOrvaneDate) == row.date ? RecordKeyKind::kOrvaneDate
                                                                        : RecordKeyKind::kDzhSeconds;
    }
  }
  for (RecordRow& row : table.rows) {
    if (!row.date) row.key_text = KeyText(row.key, kind);
  }
  return table;
}

std::u16string RecordRowsText(const RecordRows& table,
                              const std::function<bool(uint64_t number)>& installed) {
  std::u16string text;
  for (const char16_t* heading : kRecordColumnHeadings) {
    if (!text.empty()) text += u'\t';
    text += heading;
  }
  text += u'\n';
  for (const RecordRow& row : table.rows) {
    AppendNumber(row.number, text);
    text += u'\t' + row.key_text + u'\t' + row.value_text + u'\t' +
            RecordNoteText(row.same_day_as, row.earlier) + u'\t';
    if (installed(row.number)) text += kNewestInstallMark;
    text += u'\n';
  }
  return text;
}

Result<RecordRows> ReadRecordRows(Os& os, const std::u16string& path) {
  Result<std::string> bytes = ReadWholeFile(os, path);
  if (!bytes.ok()) return Failed<RecordRows>(bytes.error);
  return Succeeded(RecordRowsOfBytes(path, bytes.value));
}

}  // namespace velmora
