#include "app/win32/window_base.h"

#include <algorithm>

#include "app/win32/resource_ids.h"

namespace velmora {
namespace {

HICON ProgramIcon(HINSTANCE instance, int width_metric, int height_metric) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_VELMORA), IMAGE_ICON,
                                       GetSystemMetrics(width_metric),
                                       GetSystemMetrics(height_metric), LR_SHARED));
}

}  // namespace

WindowBase::~WindowBase() {
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

WindowBase* WindowBase::Of(HWND window) {
  // The class's own procedure, which no subclassing of one window changes.
  if (!window || GetClassLongPtrW(window, GCLP_WNDPROC) !=
                     reinterpret_cast<ULONG_PTR>(&WindowBase::WindowProc)) {
    return nullptr;
  }
  return reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool WindowBase::RegisterWindowClass(const wchar_t* class_name, WindowClassLook look) const {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(instance_, class_name, &existing)) return true;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &WindowBase::WindowProc;
  window_class.hInstance = instance_;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = class_name;
  switch (look) {
    case WindowClassLook::kFramed:
      window_class.hIcon = ProgramIcon(instance_, SM_CXICON, SM_CYICON);
      window_class.hIconSm = ProgramIcon(instance_, SM_CXSMICON, SM_CYSMICON);
      window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      break;
    case WindowClassLook::kControl:
      window_class.style = CS_HREDRAW | CS_VREDRAW;
      break;
  }
  return RegisterClassExW(&window_class) != 0;
}

HWND WindowBase::CreateHandledWindow(DWORD ex_style, const wchar_t* class_name,
                                     const wchar_t* text, DWORD style, int x, int y, int width,
                                     int height, HWND parent, int id) {
  CreateWindowExW(ex_style, class_name, text, style, x, y, width, height, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, this);
  return window_;
}

LRESULT CALLBACK WindowBase::WindowProc(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* base = static_cast<WindowBase*>(create->lpCreateParams);
    base->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(base));
  }
  auto* base = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!base) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    base->window_ = nullptr;
    base->OnWindowGone();
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return base->HandleMessage(message, wparam, lparam);
}

LRESULT WindowBase::DefaultHandling(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window_, message, wparam, lparam);
}

bool WindowBase::PreTranslateMessage(const MSG& message) {
  if (!window_ || message.message != WM_KEYDOWN) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  if (GetKeyState(VK_MENU) < 0) return false;
  const bool control_held = GetKeyState(VK_CONTROL) < 0;
  if (message.wParam == VK_TAB && !control_held && !TabOrder().empty()) {
    MoveFocusAlongTabOrder(GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  return OnDialogKey(message.wParam, control_held);
}

bool WindowBase::OnDialogKey(WPARAM, bool) { return false; }

void WindowBase::MoveFocusAlongTabOrder(bool backward) {
  const std::vector<HWND> order = TabOrder();
  const int count = static_cast<int>(order.size());
  const HWND focus = GetFocus();
  // The focus may be inside a control (a combo box's edit).
  const auto found = std::find_if(order.begin(), order.end(), [focus](HWND control) {
    return control == focus || IsChild(control, focus);
  });
  int next = found == order.end() ? -1 : static_cast<int>(found - order.begin());
  for (int step = 0; step < count; ++step) {
    if (next < 0) {
      next = backward ? count - 1 : 0;
    } else {
      next = (next + (backward ? count - 1 : 1)) % count;
    }
    if (CanTakeFocus(order[next])) {
      SetFocus(order[next]);
      return;
    }
  }
}

bool PreTranslateDialogKeys(const MSG& message) {
  if (message.message != WM_KEYDOWN || !message.hwnd) return false;
  WindowBase* base = WindowBase::Of(GetAncestor(message.hwnd, GA_ROOT));
  return base && base->PreTranslateMessage(message);
}

bool CanTakeFocus(HWND control) {
  return (GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(control) &&
         IsWindowEnabled(control);
}

}  // namespace velmora
