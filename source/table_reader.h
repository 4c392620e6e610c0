// A table as a spreadsheet saves it, read as it is: its encoding told by
// its byte-order mark, its separator told by its first row, and its rows
// split into cells the way the spreadsheet quotes them. Pure functions on
// bytes and text; the command hands in the ANSI code page's decoder.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// How a saved table's text is encoded: by its mark, else the system's ANSI
// code page ("CSV(逗号分隔)" and "文本文件(制表符分隔)" are saved in it).
enum class TableEncoding {
  kAnsi,     // no mark
  kUtf8,     // EF BB BF ("CSV UTF-8")
  kUtf16Le,  // FF FE ("Unicode 文本")
  kUtf16Be,  // FE FF
};
TableEncoding TableEncodingOf(std::string_view bytes);

using AnsiDecoder = std::function<std::u16string(std::string_view)>;

// The table's text without its mark: UTF-8 and UTF-16 decoded here (an odd
// last byte of UTF-16 dropped), the ANSI code page through `decode_ansi`.
std::u16string DecodeTableText(std::string_view bytes, const AnsiDecoder& decode_ansi);

// The separator of the first row that holds anything, counted outside
// quotes: a tab where there is one, else a comma, else a semicolon; a tab
// when the row holds none of them.
char16_t DetectSeparator(std::u16string_view text);

// Walks the rows of a table's text, one at a time, into reused buffers.
// Rows end at CR LF, LF or a lone CR. A cell that begins with a double
// quote is quoted: separators and line ends inside it belong to it, and a
// doubled quote stands for one; what follows the closing quote up to the
// next separator is kept as it stands. Empty cells at the end of a row
// (a trailing separator) are dropped, and a row with no cell left (a blank
// line, or separators only) is passed over.
class TableRowReader {
 public:
  TableRowReader(std::u16string_view text, char16_t separator);

  // The next row that holds anything; false at the end of the text.
  bool Next();

  // The line the current row begins on, from 1.
  int line_number() const { return row_line_; }
  size_t size() const { return cells_.size(); }
  // Cell `i` of the current row, from 0; empty past its last cell.
  std::u16string_view cell(size_t i) const {
    if (i >= cells_.size()) return {};
    return std::u16string_view(buffer_).substr(cells_[i].first, cells_[i].second);
  }

 private:
  // Reads one physical row into the buffers; false at the end of the text.
  bool ReadRow();
  bool AtLineEnd(size_t pos) const;
  void SkipLineEnd();

  std::u16string_view text_;
  char16_t separator_;
  size_t pos_ = 0;
  int line_ = 1;
  int row_line_ = 0;
  std::u16string buffer_;
  std::vector<std::pair<size_t, size_t>> cells_;  // offset and size in buffer_
};

}  // namespace velmora
