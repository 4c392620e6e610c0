// --log FILE: velmora-install's output kept in a log file as well as shown,
// for a scheduled task that runs it with no one watching.
//
// The log is UTF-8, begun with its byte-order mark when the file is new or
// empty, so that Notepad (of any Windows version) reads it as UTF-8 and
// every character of a run stays what it was. Appending UTF-8 keeps the
// file sound: each run adds whole lines, and a run cut short can spoil at
// most the character it was writing, never the text after it, as a torn
// UTF-16 unit would. Lines end as the system's text files do (CR LF on
// Windows).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "os/os.h"

namespace velmora::cli {

// A console that shows everything on `console`, as without a log, and
// appends both streams to the log in the order they were written, a whole
// line at a time. What a terminal draws over again ("\r", the progress
// line) is left out: a line holds its text after its last "\r".
class LoggedConsole : public Console {
 public:
  // Opens the log at `path` to append to, or creates it. It is held as an
  // install holds a record file, by this run alone, so that two runs' lines
  // never interleave. Fails with a message that names the file and says why.
  static Result<std::unique_ptr<LoggedConsole>> Open(Os& os, const std::u16string& path,
                                                     Console& console);

  // Ends an unfinished last line, so the next run begins on a line of its own.
  ~LoggedConsole() override;

  void Write(Stream stream, std::u16string_view text) override;
  bool IsTerminal(Stream stream) override { return console_.IsTerminal(stream); }
  std::u16string_view FileLineEnd() override { return console_.FileLineEnd(); }

 private:
  LoggedConsole(Console& console, std::unique_ptr<RecordFile> file, std::u16string path);
  void Append(const std::u16string& lines);

  Console& console_;
  std::unique_ptr<RecordFile> file_;  // null once a write failed
  const std::u16string path_;
  std::u16string line_;  // the text of the line not yet ended
};

}  // namespace velmora::cli
