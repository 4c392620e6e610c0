// The console of velmora-install: its two output streams, as the shared
// installer code sees them. console_posix.cc (UTF-8 on Linux) and
// console_win32.cc (the wide console API, or the ANSI code page when
// redirected) each implement it and hold the platform's program entry.
#pragma once

#include <string_view>

namespace velmora::cli {

enum class Stream { kOut, kErr };

class Console {
 public:
  virtual ~Console() = default;
  // Writes `text` now (unbuffered). Lines end in "\n"; a Windows file or
  // pipe gets "\r\n".
  virtual void Write(Stream stream, std::u16string_view text) = 0;
  // True when the stream goes to a terminal rather than a file or pipe.
  virtual bool IsTerminal(Stream stream) = 0;
  // How a text file of this system ends its lines ("\r\n" on Windows), for
  // the log that --log keeps besides the console.
  virtual std::u16string_view FileLineEnd() = 0;
};

}  // namespace velmora::cli
