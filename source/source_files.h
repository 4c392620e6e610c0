// The source folder scan and the line helpers both imports share: listing
// the waiting .txt files, the leading number of a file name, fixed-position
// fields, the line gate, and the ANSI text reader and writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"

namespace velmora {

// The .txt files of `folder` in enumeration order (never sorted): the
// entries that are not directories and whose long name ends in ".txt" in
// any letter case.
// A missing or unreadable folder gives an empty list.
std::vector<std::u16string> ListTextFiles(Os& os, const std::u16string& folder);

// The leading run of ASCII digits "0"-"9" of `text`, possibly empty.
std::u16string LeadingDigits(std::u16string_view text);

// Characters p to p+n-1 of `line`, positions from 1 (a position below 1
// counts as 1), cut short at the end; empty when p lies beyond the end.
// Inline: every accepted line takes several.
inline std::u16string_view Slice(std::u16string_view line, int p, int n) {
  const size_t start = p < 1 ? 0 : static_cast<size_t>(p) - 1;
  if (start >= line.size() || n <= 0) return {};
  return line.substr(start, static_cast<size_t>(n));
}

// The last two characters of a field, or the whole field when shorter.
inline std::u16string_view LastTwo(std::u16string_view field) {
  return field.size() < 2 ? field : field.substr(field.size() - 2);
}

// True for a source line either import uses: at least 8 characters and an
// ASCII digit in position 3.
inline bool PassesLineGate(std::u16string_view line) {
  return line.size() >= 8 && line[2] >= u'0' && line[2] <= u'9';
}

// Reads a source text file line by line. Without a byte-order mark the bytes
// are split into lines and each line is decoded from the ANSI code page; a
// file that begins with EF BB BF, FF FE or FE FF is decoded by that mark
// first. Line rules: CR LF and LF end a line, a lone CR is dropped, Ctrl-Z
// (1A) at the start of a line ends the text and inside a line ends that
// line; a last line without a line end is delivered.
class TextReader {
 public:
  // Opens `path`; on failure `error` is set and the reader delivers nothing.
  TextReader(Os& os, const std::u16string& path);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool is_open() const;
  const Error& error() const { return error_; }

  // The next line, decoded; false at the end of the text. A read error
  // after opening ends the text and sets `error`.
  bool NextLine(std::u16string& line);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  Error error_;
};

// True for a line that TextWriter writes and TextReader reads back as the
// same text, whatever the code page: ASCII without the characters the
// reader ends a line at or drops (LF, CR, Ctrl-Z).
bool ReadsBackAsWritten(std::u16string_view line);

// What a staged text file is called while it is written: a name no import
// reads (it does not end in ".txt").
inline constexpr char16_t kStagedSuffix[] = u".part";

// How a TextWriter's file reaches its place.
enum class TextPlacement {
  kInPlace,  // the file at the path is created (or emptied) and written
  // Written as path + kStagedSuffix and put in the place of the file at the
  // path only by Close(), once it is whole and on the disk: a reader never
  // sees it half-written, and a copy that fails leaves the old one as it was.
  // The staged file is always made anew (Os::CreateNewTextFile), so nothing
  // already at its name is written through: a regular file an earlier,
  // stopped run left there is removed first; a link, a folder or any other
  // entry there is left as it is and refused (kErrorNotRegularFile).
  kStaged,
};

// Creates (or empties) a text file shared with readers only and writes lines
// encoded to the ANSI code page, each followed by CR LF. Lines are buffered
// and reach the disk when the buffer fills and at Close().
class TextWriter {
 public:
  TextWriter(Os& os, const std::u16string& path,
             TextPlacement placement = TextPlacement::kInPlace);
  // Closes, dropping any error; a staged file that was not put in place is
  // removed.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  bool is_open() const { return file_ != nullptr; }
  const Error& error() const { return error_; }
  // The file `error` is about: the staged file when it could not be made,
  // else the path.
  const std::u16string& error_path() const { return error_path_; }

  // False once a write has failed; `error` tells why.
  bool WriteLine(std::u16string_view line);
  // Writes what is buffered, the file staying open; false on failure.
  bool WriteBuffered();
  // Writes what is buffered and closes the file; false on failure. A staged
  // file is made to reach the disk first and then put in place; when any of
  // that fails it is removed and the file at the path stays as it was.
  bool Close();
  // A staged file that Close() put in place.
  bool placed() const { return placed_; }

  // The bytes that have reached the file so far.
  uint64_t bytes_written() const { return bytes_written_; }

 private:
  // Makes the staged file anew; sets error_path_ when it cannot.
  Result<std::unique_ptr<WritableFile>> CreateStaged();

  Os& os_;
  std::u16string path_;
  TextPlacement placement_;
  std::u16string error_path_;
  bool staged_made_ = false;  // the staged file is this writer's, to remove on failure
  bool placed_ = false;
  std::unique_ptr<WritableFile> file_;
  std::string buffer_;
  Error error_;
  uint64_t bytes_written_ = 0;
};

}  // namespace velmora
