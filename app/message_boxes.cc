/*
 * Shows modal message boxes and works out their texts. An error reported without an owner goes
 * through the thread's active window to the overload that builds the body and caption. The caption
 * is derived from the executable's path at each call; no state is kept between calls.
 */
#include "app/message_boxes.h"

#include <new>
#include <vector>

#include "app/win32_support.h"
#include "app/window_rules.h"
#include "base/unicode.h"

namespace velmora {
namespace {

std::u16string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::u16string();
    // A truncated path returns the full buffer size, so only a smaller length proves the path is
    // whole; otherwise the buffer doubles.
    if (length < buffer.size()) {
      return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

void ShowInformationBox(HWND owner, std::u16string_view text,
                        std::u16string_view caption) {
  // A view need not end in a null, which MessageBoxW relies on; the copies supply it.
  const std::u16string text_z(text);
  const std::u16string caption_z(caption);
  MessageBoxW(owner, WideText(text_z), WideText(caption_z), MB_OK | MB_ICONINFORMATION);
}

void ShowStandardErrorBox(std::u16string_view message, std::u16string_view explanation) {
  ShowStandardErrorBox(GetActiveWindow(), message, explanation);
}

void ShowStandardErrorBox(HWND owner, std::u16string_view message,
                          std::u16string_view explanation) {
  const std::u16string text = ErrorBoxText(message, explanation);
  const std::u16string caption = ApplicationTitle();
  const UINT modality = owner ? MB_APPLMODAL : MB_TASKMODAL;
  MessageBoxW(owner, WideText(text), WideText(caption), MB_OK | MB_ICONERROR | modality);
}

std::u16string MessageOfException(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return u"Out of memory";
  return Utf8ToUtf16(error.what());
}

std::u16string ApplicationTitle() {
  const std::u16string path = ExecutablePath();
  const size_t name_start = path.find_last_of(u"\\/:");
  std::u16string title =
      path.substr(name_start == std::u16string::npos ? 0 : name_start + 1);
  // Without a dot, find gives npos and the whole name stays; "App.v2.exe" becomes "App".
  title = title.substr(0, title.find(u'.'));
  // An empty or one-character title has nothing after its first character to lower.
  if (title.size() > 1) {
    CharLowerBuffW(reinterpret_cast<wchar_t*>(&title[1]),
                   static_cast<DWORD>(title.size() - 1));
  }
  return title;
}

}  // namespace velmora
