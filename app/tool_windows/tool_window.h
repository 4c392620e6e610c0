// ToolWindow, what the main window's own windows (安装记录, 查看股票,
// 检查源文件) have in common: a top-level, resizable window (a WindowBase)
// owned by the main window, per-monitor DPI-aware as the main window is (the same
// window font, scaled; sizes given at 96 dpi), with the keys of a dialog
// (Esc closes, Tab and Shift+Tab move between the controls, Enter presses
// the focused or the default button, Ctrl+A selects a whole edit's text),
// the focus kept across activation, and a layout run on every WM_SIZE and
// DPI change. Beside it, the two services those windows offer on their
// text: the clipboard and the save-as dialog for CSV.
//
// A window derives from ToolWindow, creates its controls in OnCreate with
// AddControl/AddButton, places them in OnLayout with Place (96-dpi units)
// and handles its buttons in OnCommand. The main window owns the object and
// calls Open from its system menu; the message loop hands every message to
// PreTranslateDialogKeys (app/win32/window_base.h) before dispatching it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/win32_support.h"
#include "app/win32/window_base.h"

namespace velmora {

// Sizes at 96 dpi that every tool window uses, so that they look alike.
inline constexpr int kToolMargin = 8;             // between the frame and the controls
inline constexpr int kToolGap = 6;                // between two controls
inline constexpr int kToolButtonHeight = 23;
inline constexpr int kToolButtonMinWidth = 75;
inline constexpr int kToolButtonTextPadding = 16;  // on either side of a button's text

class ToolWindow : public WindowBase {
 public:
  explicit ToolWindow(HINSTANCE instance);
  ~ToolWindow() override;
  ToolWindow(const ToolWindow&) = delete;
  ToolWindow& operator=(const ToolWindow&) = delete;

  // Creates the window, owned by `owner` and beside it, and shows it; when
  // it is open already, brings it to the front. False when it cannot be
  // created (or OnCreate refused).
  bool Open(HWND owner);
  // Destroys the window; the object stays and can be opened again.
  void Close();
  bool IsOpen() const { return window() != nullptr; }

 protected:
  // What the window is: its caption, and its client sizes at 96 dpi (the
  // first size it opens with, and the least it can be made).
  virtual std::u16string Caption() const = 0;
  virtual SIZE InitialClientSize() const = 0;
  virtual SIZE MinimumClientSize() const = 0;
  // Creates the controls (the window exists, the font is set on each
  // control AddControl makes). False closes the window again.
  virtual bool OnCreate() = 0;
  // Places the controls in a client area of `width` x `height` at 96 dpi.
  virtual void OnLayout(int width, int height) = 0;
  // WM_COMMAND from a control.
  virtual void OnCommand(int id, int code) = 0;
  // Every other message the base does not handle (a window's own WM_APP
  // messages, WM_CTLCOLORSTATIC, WM_NOTIFY, ...). The default passes it on
  // to DefaultHandling.
  virtual LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // The window is about to be destroyed (Esc, 关闭, its close box, or its
  // owner going); its handles are still valid.
  virtual void OnClosing() {}

  // A child control with the window font; WS_CHILD | WS_VISIBLE are added.
  // Give WS_TABSTOP to what Tab should reach. Created in tab order: Tab
  // follows the order of creation.
  HWND AddControl(int id, const wchar_t* class_name, std::u16string_view text, DWORD style,
                  DWORD ex_style = 0);
  // A child control made by its own object (the chart) taken in as
  // AddControl takes in what it makes: next in tab and stacking order, with
  // the window font. Gives `control` back (null stays null).
  HWND AdoptControl(HWND control);
  // A push button; the default button is the one Enter presses when the
  // focus is on no button (one per window).
  HWND AddButton(int id, std::u16string_view text, bool default_button = false);

  // Moves `control` to a rectangle given at 96 dpi.
  void Place(HWND control, int left, int top, int width, int height) const;
  // The least width at 96 dpi that shows the button's text whole in the
  // window font at the current DPI, and at least kToolButtonMinWidth.
  int ButtonWidth(HWND button) const;
  // Places `buttons` in one row along the bottom of a `width` x `height`
  // client area (96 dpi), right-aligned, each as wide as ButtonWidth, in the
  // order given; returns the top of the row.
  int PlaceButtonRow(const std::vector<HWND>& buttons, int width, int height) const;

  UINT dpi() const { return dpi_; }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) final;
  void OnWindowGone() final;
  // The dialog keys: Tab along the controls in order of creation, Esc,
  // Enter and Ctrl+A.
  std::vector<HWND> TabOrder() const final { return controls_; }
  bool OnDialogKey(WPARAM key, bool control_held) final;
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void OnActivate(WPARAM wparam);
  void ApplyFont();
  void Layout();
  void PressButton(HWND button);
  SIZE OuterSize(SIZE client_96) const;

  HWND default_button_ = nullptr;
  HWND last_focus_ = nullptr;  // given back when the window is activated again
  UINT dpi_ = 96;
  bool created_ = false;  // OnCreate has made the controls: layouts may run
  UniqueFont font_;
  std::vector<HWND> controls_;  // those AddControl made, for their font
};

// PreTranslateDialogKeys for the tool windows alone: for a message loop
// that serves no other window of this program (ToolWindow's own tests).
bool PreTranslateToolWindowMessage(const MSG& message);

// Puts `text` on the clipboard as CF_UNICODETEXT, `owner` opening it.
// False when the clipboard cannot be had (another program holds it) or
// the memory for the text cannot.
bool CopyTextToClipboard(HWND owner, std::u16string_view text);

// A text for the clipboard made a piece at a time, on any thread (the
// worker), its line ends made CR LF as WithCrLf makes them: kept in
// stretches as it comes, then moved into the one block of memory the
// clipboard takes, stretch by stretch, each freed once moved, so that even
// a table of millions of rows is never held twice.
class ClipboardText {
 public:
  ClipboardText() = default;
  ~ClipboardText();
  ClipboardText(const ClipboardText&) = delete;
  ClipboardText& operator=(const ClipboardText&) = delete;

  void Append(std::u16string_view piece);
  // Moves the text into the clipboard's block. False when the memory for
  // it cannot be had; the text is gone either way.
  bool Finish();
  // Puts the finished text on the clipboard, `owner` opening it; the
  // clipboard owns it then. False when the clipboard cannot be had
  // (another program holds it) or the text was never finished.
  bool PutOnClipboard(HWND owner);

 private:
  std::vector<std::u16string> stretches_;
  size_t units_ = 0;
  bool after_cr_ = false;  // the last unit was a CR, made CR LF already
  HGLOBAL block_ = nullptr;
};

// The answer to WM_CTLCOLORSTATIC for a read-only edit that reads as a
// page: the window's text colour on the window colour.
LRESULT PageColours(HDC dc);

// Text with every line end made CR LF, as an edit control and the
// clipboard want it ("\n" and a lone "\r" alike; a "\r\n" stays).
std::u16string WithCrLf(std::u16string_view text);

// The system's save-as dialog for a CSV file, owned by `owner`, proposing
// `suggested_name` (a file name, no folder) in `initial_folder` (none: the
// dialog's own choice) and asking before it replaces a file. The chosen
// path, ".csv" added when the user typed none; none when the user
// cancelled. The caller writes the file.
std::optional<std::u16string> AskCsvSavePath(HWND owner, std::u16string_view suggested_name,
                                             std::u16string_view initial_folder = {});

}  // namespace velmora
