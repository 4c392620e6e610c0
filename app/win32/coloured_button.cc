#include "app/win32/coloured_button.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <memory>
#include <string>
#include <type_traits>

#include "app/win32/win32_support.h"

namespace velmora {
namespace {

// The theme state of a push button from its owner-draw item state. (An
// owner-drawn button is not told when the mouse hovers over it.)
int PushButtonState(UINT item_state) {
  if (item_state & ODS_DISABLED) return PBS_DISABLED;
  if (item_state & ODS_SELECTED) return PBS_PRESSED;
  if (item_state & ODS_FOCUS) return PBS_DEFAULTED;
  return PBS_NORMAL;
}

// Closes a theme handle.
struct ThemeCloser {
  void operator()(HTHEME theme) const { CloseThemeData(theme); }
};
using UniqueTheme = std::unique_ptr<std::remove_pointer_t<HTHEME>, ThemeCloser>;

}  // namespace

void DrawColouredPushButton(const DRAWITEMSTRUCT& item, COLORREF text_colour) {
  HWND button = item.hwndItem;
  HDC dc = item.hDC;
  RECT face = item.rcItem;
  RECT content = face;
  const int state = PushButtonState(item.itemState);
  UniqueTheme theme(IsThemeActive() ? OpenThemeData(button, L"Button") : nullptr);
  if (theme) {
    if (IsThemeBackgroundPartiallyTransparent(theme.get(), BP_PUSHBUTTON, state)) {
      DrawThemeParentBackground(button, dc, &face);
    }
    DrawThemeBackground(theme.get(), dc, BP_PUSHBUTTON, state, &face, nullptr);
    GetThemeBackgroundContentRect(theme.get(), dc, BP_PUSHBUTTON, state, &face, &content);
  } else {
    DrawFrameControl(dc, &face, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (state == PBS_PRESSED ? DFCS_PUSHED : 0));
    InflateRect(&content, -3, -3);
  }

  const std::u16string text = WindowText(button);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
  ScopedSelect select_font(dc, font);
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF old_colour =
      SetTextColor(dc, state == PBS_DISABLED ? GetSysColor(COLOR_GRAYTEXT) : text_colour);
  RECT text_rect = content;
  DrawTextW(dc, WideText(text), static_cast<int>(text.size()), &text_rect,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE |
                ((item.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0));
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    DrawFocusRect(dc, &content);
  }
  SetTextColor(dc, old_colour);
  SetBkMode(dc, old_mode);
}

}  // namespace velmora
