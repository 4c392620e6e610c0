// A table as a spreadsheet saves it, read as it is: its lines come from the
// text reader (which tells UTF-8 and UTF-16 by their byte-order marks and
// reads the rest in the ANSI code page, as "CSV(逗号分隔)" and
// "文本文件(制表符分隔)" are saved), its separator is told by its first
// row, and its rows are split into cells the way the spreadsheet quotes
// them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"
#include "source/source_files.h"

namespace velmora {

// A table's lines, without their line ends, read from the first one again
// whenever asked: the conversion reads a table more than once.
class TableLines {
 public:
  virtual ~TableLines() = default;
  virtual void Rewind() = 0;
  // The next line; false at the end.
  virtual bool Next(std::u16string& line) = 0;
};

// The lines of a text in memory, split as the text reader splits a file:
// CR LF and LF end a line, a lone CR is dropped.
class TextTableLines : public TableLines {
 public:
  explicit TextTableLines(std::u16string_view text) : text_(text) {}
  void Rewind() override { pos_ = 0; }
  bool Next(std::u16string& line) override;

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
};

// The lines of a file, through the text reader: exactly as the install
// would read it.
class FileTableLines : public TableLines {
 public:
  FileTableLines(Os& os, std::u16string path);
  void Rewind() override;
  bool Next(std::u16string& line) override;
  // Why the file could not be opened or read to its end.
  const Error& error() const { return error_; }

 private:
  Os& os_;
  std::u16string path_;
  std::unique_ptr<TextReader> reader_;
  Error error_;
};

// The separator of the first line that holds anything, counted outside
// quotes: a tab where there is one, else a comma, else a semicolon; a tab
// when the line holds none of them. Rewinds `lines` before and after.
char16_t DetectSeparator(TableLines& lines);

// Walks the rows of a table, one at a time, into reused buffers. A cell
// that begins with a double quote is quoted: separators and line ends
// inside it belong to it (a line end as LF), and a doubled quote stands for
// one; what follows the closing quote up to the next separator is kept as
// it stands. Empty cells at the end of a row (a trailing separator) are
// dropped, and a row with no cell left (a blank line, or separators and
// blanks only) is passed over. Starts at the first line of `lines`.
class TableRowReader {
 public:
  TableRowReader(TableLines& lines, char16_t separator);

  // The next row that holds anything; false at the end of the text.
  bool Next();

  // The line the current row begins on, from 1.
  int line_number() const { return row_line_; }
  size_t size() const { return cells_.size(); }
  // Cell `i` of the current row, from 0; empty past its last cell.
  std::u16string_view cell(size_t i) const {
    if (i >= cells_.size()) return {};
    const Cell& cell = cells_[i];
    return std::u16string_view(cell.copied ? buffer_ : line_).substr(cell.offset, cell.size);
  }

 private:
  // Reads one row, of one line or more, into the buffers; false at the end.
  bool ReadRow();
  // Reads a quoted cell from `pos`; false when the text ended inside it.
  void ReadQuotedCell(size_t& pos);
  // Keeps the cells read so far in `buffer_`, before the next line replaces
  // `line_`.
  void CopyCells();

  // A cell: a plain one as a part of `line_`; a quoted one (its quotes
  // undone), or any cell of a row that spans lines, in `buffer_`.
  struct Cell {
    bool copied;
    size_t offset;
    size_t size;
  };
  TableLines& lines_;
  char16_t separator_;
  int line_number_ = 0;  // of `line_`
  int row_line_ = 0;
  std::u16string line_;
  std::u16string buffer_;
  std::vector<Cell> cells_;
};

}  // namespace velmora
