// Small Win32 helpers for the window code: owners for GDI handles, the
// cast between the engine's UTF-16 text and the W APIs' wchar_t, and the
// per-monitor DPI functions, which newer Windows versions have and older
// ones (and Wine) may lack.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmora {

// Deletes any GDI object (font, bitmap, brush) with DeleteObject.
struct GdiObjectDeleter {
  void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

// Deletes a memory device context with DeleteDC.
struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
using UniqueMemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// Selects `object` into `dc` for the lifetime of this value, then puts the
// previous object back.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~ScopedSelect() { SelectObject(dc_, previous_); }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// char16_t and wchar_t are both UTF-16 code units on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* WideText(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline const wchar_t* WideText(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}
inline std::u16string_view Utf16View(const wchar_t* text) {
  return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

// A window's text through WM_GETTEXT.
std::u16string WindowText(HWND window);
// Sets a window's text (SetWindowTextW).
void SetText(HWND window, const std::u16string& text);

// v at 96 dpi, scaled to `dpi`.
inline int ScaleForDpi(int v, UINT dpi) { return MulDiv(v, static_cast<int>(dpi), 96); }

// The window font of every Velmora window: Tahoma, 11 pixels high at 96 dpi
// (8 points).
inline constexpr wchar_t kUiFontFace[] = L"Tahoma";
inline constexpr int kUiFontHeight = 11;
// Tahoma `height_at_96` pixels high at 96 dpi, scaled to `dpi`.
UniqueFont CreateUiFont(int height_at_96, int weight, UINT dpi);

// The DPI of the monitor the window is on (GetDpiForWindow where the system
// has it), else the screen's logical DPI.
UINT DpiForWindow(HWND window);

// The outer size of a window of this style whose client area is
// client_width x client_height at `dpi` (AdjustWindowRectExForDpi where
// present, else AdjustWindowRectEx).
SIZE OuterSizeForClient(int client_width, int client_height, DWORD style,
                        DWORD ex_style, UINT dpi);

}  // namespace velmora
