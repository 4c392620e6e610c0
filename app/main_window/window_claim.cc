#include "app/main_window/window_claim.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/win32/win32_support.h"
#include "base/fnv1a.h"
#include "base/text_helpers.h"

namespace velmora {
namespace {

constexpr DWORD kPollMs = 50;
constexpr UINT kAnswerTimeoutMs = 2000;

// A W API's text result through a buffer that grows as asked.
template <typename Call>
std::wstring GrowingText(Call call) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

// One spelling for every path of the same file: absolute, the folders by
// their long names, in upper case (Windows paths ignore letter case).
std::wstring CanonicalPath(const std::u16string& path) {
  const std::wstring given(WideText(path));
  std::wstring full = GrowingText([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(given.c_str(), size, buffer, nullptr);
  });
  if (full.empty()) full = given;
  // The file itself may be missing; its folder, the program's, is there.
  const size_t separator = full.find_last_of(L"\\/");
  if (separator != std::wstring::npos) {
    const std::wstring folder = full.substr(0, separator);
    const std::wstring long_folder = GrowingText([&](wchar_t* buffer, DWORD size) {
      return GetLongPathNameW(folder.c_str(), buffer, size);
    });
    if (!long_folder.empty()) full = long_folder + full.substr(separator);
  }
  if (!full.empty()) CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

// Kernel object names may not hold a backslash and are limited in length,
// so the path goes into the name as its 64-bit FNV-1a hash.
std::wstring ClaimName(const std::wstring& canonical_path) {
  // One step per UTF-16 unit, not per byte as the install lock hashes: the
  // name stays what earlier versions of the window claim.
  velmora::Fnv1a64 hash;
  for (const wchar_t c : canonical_path) hash.Add(static_cast<uint16_t>(c));
  std::wstring name = L"Local\\Velmora.LocationFile.";
  velmora::AppendHex(name, hash.value(), 16, velmora::HexCase::kUpper);
  return name;
}

struct WindowSearch {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  wchar_t class_name[16] = {};
  GetClassNameW(window, class_name, static_cast<int>(std::size(class_name)));
  if (process_id == search->process_id && lstrcmpW(class_name, kFormClassName) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

WindowClaim::WindowClaim(const std::u16string& location_path) {
  const std::wstring name = ClaimName(CanonicalPath(location_path));
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared),
                                name.c_str());
  if (!mapping_) return;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  shared_ = static_cast<Shared*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
  if (!shared_) return;
  first_ = !existed;
  if (first_) InterlockedExchange(&shared_->process_id, static_cast<LONG>(GetCurrentProcessId()));
}

WindowClaim::~WindowClaim() {
  if (shared_) UnmapViewOfFile(shared_);
  if (mapping_) CloseHandle(mapping_);
}

UINT WindowClaim::BringForwardMessage() {
  static const UINT message = RegisterWindowMessageW(L"Velmora.BringWindowForward");
  return message;
}

bool WindowClaim::BringFirstWindowForward(DWORD timeout_ms) const {
  if (first_ || !shared_) return false;
  // The first process may have made the claim and not yet its window.
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  WindowSearch search{0, nullptr};
  for (;;) {
    search.process_id =
        static_cast<DWORD>(InterlockedCompareExchange(&shared_->process_id, 0, 0));
    if (search.process_id != 0) EnumWindows(&FindMainWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found || GetTickCount64() >= deadline) break;
    Sleep(kPollMs);
  }
  if (!search.found) return false;
  // This process was just started by the user, so it may hand the
  // foreground on; the first window then brings itself (or its box) forward.
  AllowSetForegroundWindow(search.process_id);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(search.found, BringForwardMessage(), 0, 0, SMTO_ABORTIFHUNG,
                           kAnswerTimeoutMs, &answer)) {
    SetForegroundWindow(GetLastActivePopup(search.found));
  }
  return true;
}

}  // namespace velmora
