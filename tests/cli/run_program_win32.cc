/*
 * Builds a quoted command line, starts the program with NUL and two scratch files as its standard
 * streams, waits for it, and returns the output both as raw bytes and as decoded text. Handle
 * closes the stream, process and thread handles where the inner block of RunProgram ends, which
 * has to come before ReadWhole opens the output files. Runs that share a scratch folder overwrite
 * the same two files, so they must not overlap.
 */
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "base/unicode.h"
#include "os/os.h"
#include "tests/cli/run_program.h"

namespace velmora::testing {
namespace {

// wchar_t is 16 bits on Windows, so each UTF-16 unit is copied as it is and surrogate pairs
// survive.
std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// One argument quoted for CommandLineToArgvW: backslashes double only
// before a quote.
std::wstring Quote(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: a\"b turns
    // into "a\\\"b". Before other characters they stay n.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  // TRUE marks the handle inheritable; the child receives it only because CreateProcessW is told
  // to inherit handles as well.
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadWhole(const std::wstring& path) {
  // The share mode admits no writers, so this open fails while a write handle to the file remains,
  // and the result is then empty.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string content;
  if (file.get() == INVALID_HANDLE_VALUE) return content;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    content.append(buffer, read);
  }
  return content;
}

}  // namespace

const RedirectedEncoding kRedirectedEncoding = RedirectedEncoding::kGbk;

ProgramRun RunProgram(const std::u16string& program, const std::vector<std::u16string>& args,
                      const std::u16string& scratch_folder) {
  std::wstring folder = Wide(scratch_folder);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  const std::wstring out_path = folder + L"stdout";
  const std::wstring err_path = folder + L"stderr";

  std::wstring command_line = Quote(Wide(program));
  for (const auto& arg : args) command_line += L" " + Quote(Wide(arg));

  ProgramRun run;
  {
    Handle in(Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING));
    Handle out(Inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS));
    Handle err(Inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    const std::wstring application = Wide(program);
    // Wine under a heavy load now and then fails a start that works a
    // moment later; the program's behaviour is what is tested, not that.
    bool started = false;
    DWORD start_error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      if (attempt > 0) Sleep(200);
      // CreateProcessW may modify the command line buffer, so it gets the string's own mutable
      // storage.
      started = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               0, nullptr, nullptr, &startup, &process) != FALSE;
      if (!started) start_error = GetLastError();
    }
    if (!started) {
      throw std::runtime_error("cannot start velmora-install.exe (error " +
                               std::to_string(start_error) + ")");
    }
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // Exit codes above INT_MAX turn negative: 0xC0000005, an access violation, becomes
    // -1073741819.
    run.exit_code = static_cast<int>(code);
  }
  run.out_bytes = ReadWhole(out_path);
  run.err_bytes = ReadWhole(err_path);
  const std::unique_ptr<Os> os = MakeSystemOs();
  run.out = Utf16ToUtf8(os->DecodeAnsi(run.out_bytes));
  run.err = Utf16ToUtf8(os->DecodeAnsi(run.err_bytes));
  return run;
}

// The build runs on Linux and names the program by its Linux path, which
// Wine shows as drive Z:.
std::u16string InstallerProgram() {
  std::u16string path = Utf8ToUtf16(VELMORA_INSTALL_PROGRAM);
  // /out/a.exe becomes Z:\out\a.exe; a path without a leading slash is returned unchanged.
  if (!path.empty() && path[0] == u'/') {
    for (char16_t& c : path) {
      if (c == u'/') c = u'\\';
    }
    path = u"Z:" + path;
  }
  return path;
}

}  // namespace velmora::testing
