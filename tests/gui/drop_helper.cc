// A test helper, not part of the program: a DLL the window tests load into
// the running Velmora.exe to drop files on its main window as the shell
// does it, from inside the program's own process. A drop's HDROP is
// memory of the receiving process (GlobalAlloc), so one built by the test
// driver means nothing there; Wine, like the shell, builds it in the
// window's process. The driver loads this DLL there (LoadLibraryW on a
// thread of that process), then runs DropListedFiles on another such
// thread for each drop: it reads the paths, one per line in UTF-16, from
// the file the environment variable VELMORA_TEST_DROP names, and posts
// WM_DROPFILES to the process's main window.
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Search {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (process_id == search->process_id && std::wcscmp(name, L"TForm1") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

std::vector<std::wstring> ListedPaths() {
  wchar_t list[32768] = {};
  if (GetEnvironmentVariableW(L"VELMORA_TEST_DROP", list, 32768) == 0) return {};
  HANDLE file = CreateFileW(list, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::wstring text(32768, L'\0');
  DWORD read = 0;
  ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
  CloseHandle(file);
  text.resize(read / sizeof(wchar_t));
  std::vector<std::wstring> paths;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) paths.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI DropListedFiles(void*) {
  const std::vector<std::wstring> paths = ListedPaths();
  if (paths.empty()) return 1;
  Search search{GetCurrentProcessId(), nullptr};
  EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 2;
  size_t chars = 1;
  for (const std::wstring& path : paths) chars += path.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (!memory) return 3;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const std::wstring& path : paths) {
    std::memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    text += path.size() + 1;
  }
  *text = L'\0';
  GlobalUnlock(memory);
  // The window owns it now and frees it with DragFinish.
  if (!PostMessageW(search.found, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
    GlobalFree(memory);
    return 4;
  }
  return 0;
}
