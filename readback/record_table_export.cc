#include "readback/record_table_export.h"

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "readback/lookup_texts.h"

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

}  // namespace

std::string RecordTableCsvBytes(const RecordRows& table, const RecordMark& mark) {
  std::u16string text;
  std::u16string line;
  for (const char16_t* heading : kRecordColumnHeadings) {
    if (!line.empty()) line += u',';
    AppendField(heading, line);
  }
  text += line + u"\r\n";
  for (const RecordRow& row : table.rows) {
    line = NumberToUtf16(row.number);
    for (const std::u16string& field :
         {row.key_text, row.value_text, RecordNoteText(row.same_day_as, row.earlier),
          mark(row.number)}) {
      line += u',';
      AppendField(field, line);
    }
    text += line + u"\r\n";
  }
  return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
}

std::u16string RecordTableText(const RecordRows& table, const RecordMark& mark) {
  std::u16string text;
  for (const char16_t* heading : kRecordColumnHeadings) {
    if (!text.empty()) text += u'\t';
    text += heading;
  }
  text += u'\n';
  for (const RecordRow& row : table.rows) {
    text += NumberToUtf16(row.number) + u'\t' + row.key_text + u'\t' + row.value_text + u'\t' +
            RecordNoteText(row.same_day_as, row.earlier) + u'\t' + mark(row.number) + u'\n';
  }
  return text;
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
