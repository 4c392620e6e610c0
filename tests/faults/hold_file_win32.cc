// velmora_hold_file.exe, a helper of the disk fault tests under Wine.
//
//   velmora_hold_file hold FILE MARKER   opens FILE with share mode 0, as a
//       charting program does, creates MARKER once it holds it, and lets go
//       when its stdin ends
//   velmora_hold_file message CODE       prints the system's text for the
//       error CODE in UTF-8, trimmed as the Win32 layer trims it
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

void WriteUtf8(HANDLE out, const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  DWORD written = 0;
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int Hold(const wchar_t* path, const wchar_t* marker) {
  const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const HANDLE mark = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(mark);
  // Until the test closes the pipe.
  char buffer[256];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) &&
         read > 0) {
  }
  CloseHandle(file);
  return 0;
}

int Message(const wchar_t* code_text) {
  const DWORD code = static_cast<DWORD>(std::wcstoul(code_text, nullptr, 10));
  wchar_t buffer[1024];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, buffer, ARRAYSIZE(buffer), nullptr);
  // Trimmed as the OS layer trims it: blanks, line ends and full stops.
  while (length > 0 && (buffer[length - 1] <= L' ' || buffer[length - 1] == L'.' ||
                        buffer[length - 1] == L'\u3002')) {
    --length;
  }
  WriteUtf8(GetStdHandle(STD_OUTPUT_HANDLE), std::wstring(buffer, length));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wcscmp(argv[1], L"hold") == 0) return Hold(argv[2], argv[3]);
  if (argc == 3 && std::wcscmp(argv[1], L"message") == 0) return Message(argv[2]);
  return 2;
}
