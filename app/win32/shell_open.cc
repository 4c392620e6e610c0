#include "app/win32/shell_open.h"

#include <shellapi.h>

#include "app/win32/win32_support.h"
#include "base/unicode.h"

namespace velmora {
namespace {

// The test hook: the file requests go to, or empty.
std::wstring ShellLogPath() {
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"VELMORA_SHELL_LOG", buffer.data(),
                                               static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= buffer.size()) return {};
  buffer.resize(length);
  return buffer;
}

bool LogRequest(const std::wstring& log, const std::u16string& path) {
  HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string line = "open\t" + Utf16ToUtf8(path) + "\n";
  DWORD written = 0;
  const bool ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                  written == line.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

bool OpenInShell(HWND owner, const std::u16string& path) {
  if (const std::wstring log = ShellLogPath(); !log.empty()) return LogRequest(log, path);
  // Values above 32 mean success.
  const HINSTANCE result =
      ShellExecuteW(owner, L"open", WideText(path), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace velmora
