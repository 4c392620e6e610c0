// WindowBase, what every Velmora window is built on: the hand-over from the
// system's window procedure to the object behind the window (given to
// CreateWindowExW, kept at WM_NCCREATE, let go at WM_NCDESTROY; every
// message in between goes to its HandleMessage, which dispatches to small
// named handlers), the registration of its window class with the
// program's icon, and the keys of a dialog: Tab and Shift+Tab along the
// window's tab order, and whatever other key the window takes as a dialog
// does. Every message loop hands each message to PreTranslateDialogKeys
// before dispatching it. The main window, the tool windows and the chart
// derive from it.
#pragma once

#include <windows.h>

#include <vector>

namespace velmora {

// What a window class looks like.
enum class WindowClassLook {
  kFramed,   // a top-level window: the program's icon, the button-face colour behind
  kControl,  // a child control that paints itself whole, again on every resize
};

class WindowBase {
 public:
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // The window, from WM_NCCREATE until WM_NCDESTROY; null before and after.
  HWND window() const { return window_; }

  // The dialog keys of this window, for a key press queued to it or to one
  // of its controls (not while Alt is held). True when the message was
  // used up.
  bool PreTranslateMessage(const MSG& message);

  // The object behind `window` when it is a window of this program's
  // classes, else null.
  static WindowBase* Of(HWND window);

 protected:
  explicit WindowBase(HINSTANCE instance) : instance_(instance) {}
  // A derived class destroys its window in its own destructor, while its
  // handlers still exist; a window still left here is destroyed without
  // them.
  virtual ~WindowBase();

  // Registers the window class `class_name` with `look`, once per process;
  // true when it is registered.
  bool RegisterWindowClass(const wchar_t* class_name, WindowClassLook look) const;
  // Creates a window of a class registered above, this object handling its
  // messages; as CreateWindowExW, `parent` is the owner of a top-level
  // window and `id` a child's control id (0 for a top-level window). The
  // window, as window() gives it from WM_NCCREATE on, or null.
  HWND CreateHandledWindow(DWORD ex_style, const wchar_t* class_name, const wchar_t* text,
                           DWORD style, int x, int y, int width, int height, HWND parent,
                           int id = 0);

  // Every message from WM_NCCREATE until WM_NCDESTROY. What a window does
  // not handle goes to DefaultHandling.
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) = 0;
  LRESULT DefaultHandling(UINT message, WPARAM wparam, LPARAM lparam);
  // The window has gone (after WM_NCDESTROY); window() is null.
  virtual void OnWindowGone() {}

  // The controls Tab and Shift+Tab move the focus along, in order, skipping
  // those that cannot take it. None: Tab is left to the control.
  virtual std::vector<HWND> TabOrder() const { return {}; }
  // A dialog key other than Tab (Alt is not held). True when it was used up.
  virtual bool OnDialogKey(WPARAM key, bool control_held);

  HINSTANCE instance() const { return instance_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void MoveFocusAlongTabOrder(bool backward);

  HINSTANCE instance_;
  HWND window_ = nullptr;
};

// Hands a queued key press to the dialog keys of the Velmora window it is
// for (found by its top-level window, so that no list of open windows is
// kept). For every message loop, before TranslateMessage; true when the
// message was used up.
bool PreTranslateDialogKeys(const MSG& message);

// Whether Tab may move the focus to `control`: a tab stop, visible and
// enabled.
bool CanTakeFocus(HWND control);

}  // namespace velmora
