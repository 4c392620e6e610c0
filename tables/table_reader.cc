/*
 * Cuts a table's text into rows of cells: a TableLines hands out lines, DetectSeparator judges the
 * first line that holds something, and TableRowReader splits each line. The row reader does not
 * rewind, so it must be given lines standing at their start, as DetectSeparator leaves them. Cells
 * are offsets into line_ or buffer_, both reused, so a view from cell() lasts only until the next
 * call of Next().
 */
#include "tables/table_reader.h"

#include <utility>

namespace velmora {

// Text that ends in a line feed gives no empty line after it: "a\n" is the one line "a".
bool TextTableLines::Next(std::u16string& line) {
  if (pos_ >= text_.size()) return false;
  line.clear();
  while (pos_ < text_.size()) {
    const char16_t c = text_[pos_++];
    if (c == u'\n') break;
    if (c == u'\r') continue;
    line.push_back(c);
  }
  return true;
}

FileTableLines::FileTableLines(Os& os, std::u16string path) : os_(os), path_(std::move(path)) {
  FileTableLines::Rewind();  // this class's own, as a constructor's call is
}

void FileTableLines::Rewind() {
  reader_ = std::make_unique<TextReader>(os_, path_);
  if (!reader_->is_open()) error_ = reader_->error();
}

// False means the end or a failure; only error() tells the caller which.
bool FileTableLines::Next(std::u16string& line) {
  if (error_.failed()) return false;
  if (reader_->NextLine(line)) return true;
  error_ = reader_->error();
  return false;
}

char16_t DetectSeparator(TableLines& lines) {
  lines.Rewind();
  std::u16string line;
  char16_t separator = u'\t';
  while (lines.Next(line)) {
    size_t tabs = 0, commas = 0, semicolons = 0;
    bool quoted = false;
    bool anything = false;
    for (const char16_t c : line) {
      if (c == u'"') quoted = !quoted;
      if (quoted) {
        anything = true;
        continue;
      }
      if (c == u'\t') ++tabs;
      if (c == u',') ++commas;
      if (c == u';') ++semicolons;
      if (c != u' ') anything = true;
    }
    if (!anything) continue;
    // Precedence decides, not the larger count: one tab outranks five commas.
    separator = tabs > 0 ? u'\t' : commas > 0 ? u',' : semicolons > 0 ? u';' : u'\t';
    break;
  }
  lines.Rewind();
  return separator;
}

TableRowReader::TableRowReader(TableLines& lines, char16_t separator)
    : lines_(lines), separator_(separator) {}

void TableRowReader::CopyCells() {
  for (Cell& cell : cells_) {
    if (cell.copied) continue;
    const size_t offset = buffer_.size();
    buffer_.append(line_, cell.offset, cell.size);
    cell = Cell{true, offset, cell.size};
  }
}

void TableRowReader::ReadQuotedCell(size_t& pos) {
  CopyCells();
  // Taken after CopyCells, so the earlier cells' text lies before this cell's and the size below
  // counts only this one.
  const size_t start = buffer_.size();
  ++pos;  // the opening quote
  while (true) {
    if (pos >= line_.size()) {
      // The line ends inside the quotes: the cell goes on on the next line.
      CopyCells();
      if (!lines_.Next(line_)) break;
      ++line_number_;
      buffer_.push_back(u'\n');
      pos = 0;
      continue;
    }
    const char16_t c = line_[pos++];
    if (c == u'"') {
      // With a comma as separator, "a""b"x, gives the cell a"bx.
      if (pos < line_.size() && line_[pos] == u'"') {
        buffer_.push_back(u'"');
        ++pos;
        continue;
      }
      break;
    }
    buffer_.push_back(c);
  }
  while (pos < line_.size() && line_[pos] != separator_) buffer_.push_back(line_[pos++]);
  cells_.push_back(Cell{true, start, buffer_.size() - start});
}

bool TableRowReader::ReadRow() {
  if (!lines_.Next(line_)) return false;
  row_line_ = ++line_number_;
  buffer_.clear();
  cells_.clear();
  size_t pos = 0;
  while (true) {
    if (pos < line_.size() && line_[pos] == u'"') {
      ReadQuotedCell(pos);
    } else {
      // Most cells are plain: kept as a part of the line itself.
      const size_t start = pos;
      while (pos < line_.size() && line_[pos] != separator_) ++pos;
      cells_.push_back(Cell{false, start, pos - start});
    }
    // A separator that ends the line leads to one more round, which adds an empty cell.
    if (pos < line_.size() && line_[pos] == separator_) {
      ++pos;
      continue;
    }
    break;
  }
  while (!cells_.empty() && cells_.back().size == 0) cells_.pop_back();
  return true;
}

bool TableRowReader::Next() {
  while (ReadRow()) {
    for (size_t i = 0; i < cells_.size(); ++i) {
      for (const char16_t c : cell(i)) {
        if (c != u' ') return true;
      }
    }
  }
  return false;
}

}  // namespace velmora
