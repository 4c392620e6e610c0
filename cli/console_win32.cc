// The console of velmora-install on Windows, and its wide program entry
// (linked with -municode). A console window gets its text through
// WriteConsoleW, so it shows whatever the console's code page. A file or
// pipe gets the ANSI code page (GBK on a Chinese Windows) with CR LF line
// ends, the encoding cmd writes its own messages in and type, findstr and
// Excel read a file without a byte-order mark in: "cmd /c ... >> log 2>&1"
// then gives a log of one encoding. A character the code page cannot hold
// becomes "?", as in the text copies.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/installer.h"
#include "os/os.h"

namespace velmora::cli {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t must be UTF-16 on Windows");

// One standard stream. The handle belongs to the process, not to us: it is
// never closed.
struct StandardStream {
  explicit StandardStream(DWORD which) : handle(GetStdHandle(which)) {
    DWORD mode = 0;
    // A pipe or file can also be FILE_TYPE_CHAR (NUL); only a console has a mode.
    console = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
              GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
  }

  HANDLE handle;
  bool console = false;
};

class Win32Console : public Console {
 public:
  explicit Win32Console(Os& os) : os_(os), out_(STD_OUTPUT_HANDLE), err_(STD_ERROR_HANDLE) {}

  void Write(Stream stream, std::u16string_view text) override {
    const StandardStream& target = stream == Stream::kOut ? out_ : err_;
    if (target.handle == nullptr || target.handle == INVALID_HANDLE_VALUE) return;
    if (target.console) {
      WriteToConsole(target.handle, text);
    } else {
      WriteBytes(target.handle, os_.EncodeAnsi(WithCrLf(text)));
    }
  }

  bool IsTerminal(Stream stream) override {
    return (stream == Stream::kOut ? out_ : err_).console;
  }

  std::u16string_view FileLineEnd() override { return u"\r\n"; }

 private:
  static std::u16string WithCrLf(std::u16string_view text) {
    std::u16string converted;
    converted.reserve(text.size() + 8);
    for (const char16_t c : text) {
      if (c == u'\n') converted += u'\r';
      converted += c;
    }
    return converted;
  }

  static void WriteToConsole(HANDLE handle, std::u16string_view text) {
    const auto* data = reinterpret_cast<const wchar_t*>(text.data());
    size_t left = text.size();
    while (left > 0) {
      // Older consoles refuse very long writes; 8 K characters always pass.
      const DWORD chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
      DWORD written = 0;
      if (!WriteConsoleW(handle, data, chunk, &written, nullptr) || written == 0) return;
      data += written;
      left -= written;
    }
  }

  static void WriteBytes(HANDLE handle, const std::string& bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(left < (1u << 20) ? left : (1u << 20));
      if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) return;
      data += written;
      left -= written;
    }
  }

  Os& os_;  // the ANSI code page, as the text copies use it
  StandardStream out_;
  StandardStream err_;
};

}  // namespace
}  // namespace velmora::cli

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view arg(argv[i]);
    args.emplace_back(arg.begin(), arg.end());
  }
  const std::unique_ptr<velmora::Os> os = velmora::MakeSystemOs();
  velmora::cli::Win32Console console(*os);
  return velmora::cli::RunInstaller(args, *os, console);
}
