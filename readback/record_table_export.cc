#include "readback/record_table_export.h"

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "readback/lookup_texts.h"
#include "records/day_record_text.h"

namespace velmora {
namespace {

void AppendField(std::u16string_view field, std::u16string& line) {
  if (field.find_first_of(u",\"\r\n") == std::u16string_view::npos) {
    line += field;
    return;
  }
  line += u'"';
  for (const char16_t c : field) {
    if (c == u'"') line += u'"';
    line += c;
  }
  line += u'"';
}

// The name of the file at `path` without its folder and ".dat".
std::u16string_view Stem(std::u16string_view path) {
  size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  std::u16string_view name = path.substr(start);
  if (name.size() > 4 && name.substr(name.size() - 4) == u".dat") name.remove_suffix(4);
  return name;
}

void AppendHeadings(TableForm form, std::u16string& text) {
  std::u16string line;
  for (const char16_t* heading : kRecordColumnHeadings) {
    if (!line.empty()) line += form == TableForm::kCsv ? u',' : u'\t';
    if (form == TableForm::kCsv) AppendField(heading, line);
    else line += heading;
  }
  text += line + (form == TableForm::kCsv ? u"\r\n" : u"\n");
}

// A line of the table: the record's number, day, value, the marks in
// words and the 最近安装 cell.
void AppendLine(TableForm form, uint64_t number, std::u16string_view key, std::u16string_view value,
                std::u16string_view note, std::u16string_view mark, std::u16string& text) {
  AppendNumber(number, text);
  if (form == TableForm::kCsv) {
    for (const std::u16string_view field : {key, value, note, mark}) {
      text += u',';
      AppendField(field, text);
    }
    text += u"\r\n";
    return;
  }
  for (const std::u16string_view field : {key, value, note, mark}) {
    text += u'\t';
    text += field;
  }
  text += u'\n';
}

void AppendRow(TableForm form, const RecordRow& row, const RecordMark& mark, std::u16string& text) {
  AppendLine(form, row.number, row.key_text, row.value_text,
             RecordNoteText(row.same_day_as, row.earlier), mark(row.number), text);
}

}  // namespace

std::string RecordTableCsvBytes(const RecordRows& table, const RecordMark& mark) {
  std::u16string text;
  AppendHeadings(TableForm::kCsv, text);
  for (const RecordRow& row : table.rows) AppendRow(TableForm::kCsv, row, mark, text);
  return kCsvByteOrderMark + Utf16ToUtf8(text);
}

std::u16string RecordTableText(const RecordRows& table, const RecordMark& mark) {
  std::u16string text;
  AppendHeadings(TableForm::kText, text);
  for (const RecordRow& row : table.rows) AppendRow(TableForm::kText, row, mark, text);
  return text;
}

Error WriteRecordTable(Os& os, const std::shared_ptr<const RecordFileSurvey>& survey,
                       TableForm form, const RecordMark& mark,
                       const std::function<void(std::u16string_view)>& sink,
                       const PassControl& control) {
  std::u16string heading;
  AppendHeadings(form, heading);
  // Each record's texts made in place, into the same two buffers: a file of
  // millions of records is written without a text of its own per record.
  std::u16string key;
  std::u16string value;
  const RecordKeyKind kind = survey->kind;
  return WriteRecordLines(
      os, *survey, heading,
      [&](uint64_t number, const DayRecord& record, uint64_t same_day_as, bool earlier,
          std::u16string& text) {
        key.clear();
        AppendKeyText(record.key, kind, key);
        value.clear();
        AppendShortestValueText(record.value, value);
        AppendLine(form, number, key, value, RecordNoteText(same_day_as, earlier), mark(number),
                   text);
      },
      sink, control);
}

std::u16string StockCsvFileName(const StockRecordFile& file) {
  std::u16string stock(Stem(file.path));
  // Orvane's "1_600000" is sh600000, "0_000001" sz000001, as DZH names them.
  if (file.program == StockProgram::kOrvane && stock.size() > 2 && stock[1] == u'_') {
    if (stock[0] == u'1') stock = u"sh" + stock.substr(2);
    else if (stock[0] == u'0') stock = u"sz" + stock.substr(2);
  }
  return stock + u"_" + StockFolderName(file) + u".csv";
}

}  // namespace velmora
