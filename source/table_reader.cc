/*
 * Turns the bytes of a saved table into rows of cells. The mark picks the decoder, the first row
 * with content gives the separator, and TableRowReader then walks the decoded text with one
 * forward position. The cells of a row lie end to end in one buffer and are known by offset and
 * size, so a view from cell() holds only until the next call of Next(). The reader keeps a view of
 * the text, which must outlive it.
 */
#include "source/table_reader.h"

#include "base/unicode.h"

namespace velmora {

TableEncoding TableEncodingOf(std::string_view bytes) {
  // substr cuts short on small input, so a file shorter than a mark compares unequal and ends as
  // kAnsi.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return TableEncoding::kUtf8;
  if (bytes.substr(0, 2) == "\xFF\xFE") return TableEncoding::kUtf16Le;
  if (bytes.substr(0, 2) == "\xFE\xFF") return TableEncoding::kUtf16Be;
  return TableEncoding::kAnsi;
}

std::u16string DecodeTableText(std::string_view bytes, const AnsiDecoder& decode_ansi) {
  switch (TableEncodingOf(bytes)) {
    case TableEncoding::kAnsi:
      return decode_ansi(bytes);
    case TableEncoding::kUtf8:
      return Utf8ToUtf16(bytes.substr(3));
    case TableEncoding::kUtf16Le:
    case TableEncoding::kUtf16Be: {
      const bool big_endian = TableEncodingOf(bytes) == TableEncoding::kUtf16Be;
      std::u16string text;
      text.reserve(bytes.size() / 2);
      // Starts past the mark and takes full pairs only: of 5 bytes, 2 and 3 make a unit and byte 4
      // is left.
      for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text.push_back(Utf16Unit(static_cast<unsigned char>(bytes[i]),
                                 static_cast<unsigned char>(bytes[i + 1]), big_endian));
      }
      return text;
    }
  }
  return {};
}

char16_t DetectSeparator(std::u16string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t tabs = 0, commas = 0, semicolons = 0;
    bool quoted = false;
    bool anything = false;
    for (; pos < text.size(); ++pos) {
      const char16_t c = text[pos];
      // A doubled quote flips this twice and so changes nothing; while it is set, line ends do not
      // end the row.
      if (c == u'"') quoted = !quoted;
      if (quoted) {
        anything = true;
        continue;
      }
      if (c == u'\n' || c == u'\r') break;
      if (c == u'\t') ++tabs;
      if (c == u',') ++commas;
      if (c == u';') ++semicolons;
      if (c != u' ') anything = true;
    }
    if (tabs > 0) return u'\t';
    if (commas > 0) return u',';
    if (semicolons > 0) return u';';
    if (anything) return u'\t';
    ++pos;  // past the line end of a blank row
  }
  return u'\t';
}

TableRowReader::TableRowReader(std::u16string_view text, char16_t separator)
    : text_(text), separator_(separator) {}

bool TableRowReader::AtLineEnd(size_t pos) const {
  return pos < text_.size() && (text_[pos] == u'\n' || text_[pos] == u'\r');
}

void TableRowReader::SkipLineEnd() {
  if (pos_ < text_.size() && text_[pos_] == u'\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == u'\n') ++pos_;
  ++line_;
}

bool TableRowReader::ReadRow() {
  if (pos_ >= text_.size()) return false;
  buffer_.clear();
  cells_.clear();
  // Kept before the cells are read, since quoted line ends move line_ on.
  row_line_ = line_;
  while (true) {
    const size_t start = buffer_.size();
    // Only a quote at the very start of a cell opens quoting; in a"b it is plain text.
    if (pos_ < text_.size() && text_[pos_] == u'"') {
      ++pos_;
      while (pos_ < text_.size()) {
        const char16_t c = text_[pos_++];
        if (c == u'"') {
          if (pos_ < text_.size() && text_[pos_] == u'"') {
            buffer_.push_back(u'"');
            ++pos_;
            continue;
          }
          break;
        }
        // A line end inside the quotes is the cell's, and still a line.
        if (c == u'\n' || (c == u'\r' && (pos_ >= text_.size() || text_[pos_] != u'\n'))) ++line_;
        buffer_.push_back(c);
      }
    }
    while (pos_ < text_.size() && text_[pos_] != separator_ && !AtLineEnd(pos_)) {
      buffer_.push_back(text_[pos_++]);
    }
    cells_.emplace_back(start, buffer_.size() - start);
    if (pos_ < text_.size() && text_[pos_] == separator_) {
      ++pos_;
      // A separator at the end of the text still opens one more, empty cell, which the trimming
      // below drops.
      continue;
    }
    break;
  }
  if (pos_ < text_.size()) SkipLineEnd();
  while (!cells_.empty() && cells_.back().second == 0) cells_.pop_back();
  return true;
}

bool TableRowReader::Next() {
  while (ReadRow()) {
    for (const auto& [offset, size] : cells_) {
      // One character other than a space is enough, so a row of cells holding only spaces is
      // passed over too.
      for (size_t i = 0; i < size; ++i) {
        if (buffer_[offset + i] != u' ') return true;
      }
    }
  }
  return false;
}

}  // namespace velmora
