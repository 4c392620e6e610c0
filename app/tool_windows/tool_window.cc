/*
 * Carries a resizable tool window from creation to destruction, and offers the text services such
 * windows share. Open settles the DPI and the font before the derived class makes its controls,
 * and layouts run only after that. HandleMessage sends commands, sizes and other messages to the
 * derived class's hooks, and OnWindowGone clears the state so that Open can start afresh. The list
 * of controls, in creation order, serves the tab order, the first focus and font changes. Derived
 * classes lay out in 96-dpi units, which Place scales to pixels. The functions after the class
 * build clipboard text, convert line ends and ask for a save path.
 */
#include "app/tool_windows/tool_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/tool_windows/tool_window_texts.h"

namespace velmora {
namespace {

constexpr wchar_t kClassName[] = L"VelmoraToolWindow";
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;
// How far from the owner's top-left corner the window opens.
constexpr int kOffsetFromOwner = 24;

// Check boxes and radio buttons share the Button class, so the type bits decide. These bits hold
// one number, not separate flags, hence the mask and the comparison. The caller checks for a null
// handle.
bool IsPushButton(HWND control) {
  wchar_t name[16] = {};
  if (GetClassNameW(control, name, static_cast<int>(std::size(name))) == 0) return false;
  if (_wcsicmp(name, WC_BUTTONW) != 0) return false;
  const LONG_PTR kind = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

bool IsEdit(HWND control) {
  wchar_t name[16] = {};
  return control && GetClassNameW(control, name, static_cast<int>(std::size(name))) > 0 &&
         _wcsicmp(name, WC_EDITW) == 0;
}

// The work area of the monitor `window` is on.
RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size is filled in first.
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return monitor.rcWork;
  }
  // Without monitor information, the primary monitor's work area stands in.
  RECT work_area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  return work_area;
}

// A rectangle of `size` at `corner`, moved inside `area` as far as it fits.
POINT CornerInside(POINT corner, SIZE size, const RECT& area) {
  // The left and top edges are applied last, so they win when the window is larger than the area.
  // With an area from 0 to 1000, a 300-wide window at 900 moves to 700, while a 1200-wide one gets
  // -200 and then 0, keeping its top-left corner in view.
  corner.x = std::max(std::min(corner.x, area.right - size.cx), area.left);
  corner.y = std::max(std::min(corner.y, area.bottom - size.cy), area.top);
  return corner;
}

}  // namespace

ToolWindow::ToolWindow(HINSTANCE instance) : WindowBase(instance) {}

// Destroyed here, while this class's handlers still exist.
ToolWindow::~ToolWindow() { Close(); }

bool ToolWindow::Open(HWND owner) {
  if (IsOpen()) {
    if (IsIconic(window())) ShowWindow(window(), SW_RESTORE);
    SetForegroundWindow(window());
    return true;
  }
  if (!RegisterWindowClass(kClassName, WindowClassLook::kFramed)) return false;
  // Set before the first OuterSize call, which scales by dpi_.
  dpi_ = owner ? DpiForWindow(owner) : DpiForWindow(nullptr);
  const SIZE outer = OuterSize(InitialClientSize());
  POINT corner{CW_USEDEFAULT, CW_USEDEFAULT};
  if (owner) {
    RECT owner_rect{};
    GetWindowRect(owner, &owner_rect);
    corner = CornerInside(POINT{owner_rect.left + ScaleForDpi(kOffsetFromOwner, dpi_),
                                owner_rect.top + ScaleForDpi(kOffsetFromOwner, dpi_)},
                          outer, WorkAreaOf(owner));
  }
  const std::u16string caption = Caption();
  if (!CreateHandledWindow(kWindowExStyle, kClassName, WideText(caption), kWindowStyle, corner.x,
                           corner.y, outer.cx, outer.cy, owner)) {
    return false;
  }
  // The monitor the window came up on may differ from the owner's.
  const UINT dpi = DpiForWindow(window());
  // The resize can send WM_SIZE, but created_ is still false, so OnLayout is not called before
  // there are controls.
  if (dpi != dpi_) {
    dpi_ = dpi;
    const SIZE rescaled = OuterSize(InitialClientSize());
    SetWindowPos(window(), nullptr, 0, 0, rescaled.cx, rescaled.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Made once the DPI is final and before OnCreate, because AdoptControl sends this font to each
  // control and ButtonWidth measures with it.
  font_ = CreateUiFont(kUiFontHeight, FW_NORMAL, dpi_);
  if (!OnCreate()) {
    // This sends WM_DESTROY as well, so an OnClosing override must cope with controls that
    // OnCreate never got to make.
    DestroyWindow(window());
    return false;
  }
  // From here on Layout does its work; the call below is the first to reach OnLayout.
  created_ = true;
  ApplyFont();
  Layout();
  ShowWindow(window(), SW_SHOW);
  const auto first = std::find_if(controls_.begin(), controls_.end(), CanTakeFocus);
  if (first != controls_.end()) SetFocus(*first);
  return true;
}

// Does nothing when no window is open. Called from this class's destructor it reaches the empty
// OnClosing here, since the derived part is already gone; a derived class that needs its own
// OnClosing must call Close in its own destructor.
void ToolWindow::Close() {
  if (IsOpen()) DestroyWindow(window());
}

// True means the key is used up and goes no further. Enter is used up even when there is no
// enabled button to press, so a control never receives it through this path.
bool ToolWindow::OnDialogKey(WPARAM key, bool control_held) {
  const HWND focus = GetFocus();
  if (control_held) {
    // Ctrl+A selects a whole text, which not every system's edit does.
    if (key != 'A' || !IsEdit(focus)) return false;
    SendMessageW(focus, EM_SETSEL, 0, -1);
    return true;
  }
  switch (key) {
    case VK_ESCAPE:
      Close();
      return true;
    case VK_RETURN:
      // A focused push button takes precedence over the default one.
      if (focus && IsPushButton(focus) && IsChild(window(), focus)) {
        PressButton(focus);
      } else if (default_button_ && IsWindowEnabled(default_button_)) {
        PressButton(default_button_);
      }
      return true;
    default:
      return false;
  }
}

LRESULT ToolWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefaultHandling(message, wparam, lparam);
}

HWND ToolWindow::AddControl(int id, const wchar_t* class_name, std::u16string_view text,
                            DWORD style, DWORD ex_style) {
  // The view need not end in a NUL, which CreateWindowExW requires, so the text is copied. The
  // control starts with no size and stays invisible in effect until OnLayout places it.
  const std::u16string text_copy(text);
  return AdoptControl(CreateWindowExW(ex_style, class_name, WideText(text_copy),
                                      WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                      instance(), nullptr));
}

HWND ToolWindow::AdoptControl(HWND control) {
  if (!control) return nullptr;
  // Below the earlier controls, so that the stacking order is the order of
  // creation, as in a dialog.
  SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // This order is also what TabOrder returns, so controls must be added in the order Tab should
  // visit them.
  controls_.push_back(control);
  return control;
}

HWND ToolWindow::AddButton(int id, std::u16string_view text, bool default_button) {
  HWND button = AddControl(id, WC_BUTTONW, text,
                           WS_TABSTOP | (default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
  if (button && default_button) default_button_ = button;
  return button;
}

// Negative sizes become 0, as a layout may compute them when the client area is very small.
void ToolWindow::Place(HWND control, int left, int top, int width, int height) const {
  SetWindowPos(control, nullptr, ScaleForDpi(left, dpi_), ScaleForDpi(top, dpi_),
               ScaleForDpi(std::max(width, 0), dpi_), ScaleForDpi(std::max(height, 0), dpi_),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

int ToolWindow::ButtonWidth(HWND button) const {
  const std::u16string text = WindowText(button);
  HDC dc = GetDC(button);
  // With no device context to measure in, the common minimum is used.
  if (!dc) return kToolButtonMinWidth;
  SIZE extent{};
  {
    // Without this the text would be measured in the context's default font. The inner scope puts
    // the old font back before the context is released.
    ScopedSelect select_font(dc, font_.get());
    GetTextExtentPoint32W(dc, WideText(text), static_cast<int>(text.size()), &extent);
  }
  ReleaseDC(button, dc);
  // Back to 96 dpi, rounded up so that the scaled width is never short.
  const int text_width = (extent.cx * 96 + static_cast<int>(dpi_) - 1) / static_cast<int>(dpi_);
  return std::max(kToolButtonMinWidth, text_width + 2 * kToolButtonTextPadding);
}

// Works from the last button leftwards. In a client area 400 wide and 300 high, two 75-wide
// buttons have their left edges at 317 and 236, and the returned top is 269.
int ToolWindow::PlaceButtonRow(const std::vector<HWND>& buttons, int width, int height) const {
  const int top = height - kToolMargin - kToolButtonHeight;
  int right = width - kToolMargin;
  for (auto button = buttons.rbegin(); button != buttons.rend(); ++button) {
    const int button_width = ButtonWidth(*button);
    Place(*button, right - button_width, top, button_width, kToolButtonHeight);
    right -= button_width + kToolGap;
  }
  return top;
}

// Every handle kept here belongs to the destroyed window, so all are dropped; otherwise a reopened
// window could press or focus a control that no longer exists.
void ToolWindow::OnWindowGone() {
  created_ = false;
  default_button_ = nullptr;
  last_focus_ = nullptr;
  controls_.clear();
  font_.reset();  // the controls that used it are gone
}

LRESULT ToolWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // Esc through the system's own paths (a control that sends IDCANCEL).
      if (LOWORD(wparam) == IDCANCEL && lparam == 0) {
        Close();
        return 0;
      }
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_SIZE:
      // A minimized window has no client area worth laying out.
      if (wparam != SIZE_MINIMIZED) Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      // The system limits the outer size, so the frame is added to the least client size at the
      // current DPI.
      const SIZE least = OuterSize(MinimumClientSize());
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = POINT{least.cx, least.cy};
      return 0;
    }
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_ACTIVATE:
      OnActivate(wparam);
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      // A parent gets WM_DESTROY before its children are destroyed, so OnClosing can still read
      // the controls.
      OnClosing();
      return 0;
    default:
      return OnMessage(message, wparam, lparam);
  }
}

void ToolWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  // The new font must be in place before the layout, because ButtonWidth measures with it.
  font_ = CreateUiFont(kUiFontHeight, FW_NORMAL, dpi_);
  ApplyFont();
  // The system's rectangle keeps the window's size in the new DPI; moving
  // there lays the controls out again through WM_SIZE.
  SetWindowPos(window(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // WM_SIZE does not come when the size stays the same, yet the new scale still calls for a
  // layout.
  Layout();
}

void ToolWindow::OnActivate(WPARAM wparam) {
  if (LOWORD(wparam) == WA_INACTIVE) {
    // Remembered only when the focus is on a descendant of this window, so a focus elsewhere does
    // not overwrite the last good one.
    const HWND focus = GetFocus();
    if (focus && IsChild(window(), focus)) last_focus_ = focus;
    return;
  }
  // The control may have been destroyed, or become unable to take the focus, while another window
  // was active.
  if (last_focus_ && IsWindow(last_focus_) && CanTakeFocus(last_focus_)) {
    SetFocus(last_focus_);
    return;
  }
  const auto first = std::find_if(controls_.begin(), controls_.end(), CanTakeFocus);
  // With no control to take it, the window itself gets the focus, so key messages still arrive
  // here.
  SetFocus(first != controls_.end() ? *first : window());
}

void ToolWindow::ApplyFont() {
  for (HWND control : controls_) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  }
}

void ToolWindow::Layout() {
  if (!created_) return;
  RECT client{};
  GetClientRect(window(), &client);
  // A client area's left and top are 0, so right and bottom are its size. At 144 dpi, 1080 pixels
  // become 720 units.
  OnLayout(MulDiv(client.right, 96, static_cast<int>(dpi_)),
           MulDiv(client.bottom, 96, static_cast<int>(dpi_)));
}

// As a click would: the button's own BN_CLICKED, which also reaches
// OnCommand.
void ToolWindow::PressButton(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

SIZE ToolWindow::OuterSize(SIZE client_96) const {
  return OuterSizeForClient(ScaleForDpi(client_96.cx, dpi_), ScaleForDpi(client_96.cy, dpi_),
                            kWindowStyle, kWindowExStyle, dpi_);
}

bool PreTranslateToolWindowMessage(const MSG& message) {
  if (message.message != WM_KEYDOWN || !message.hwnd) return false;
  // Key messages go to the focused control, so its top-level window is looked up first. The cast
  // gives null for a window of another kind, and the message is then left to the caller's loop.
  auto* tool = dynamic_cast<ToolWindow*>(WindowBase::Of(GetAncestor(message.hwnd, GA_ROOT)));
  return tool && tool->PreTranslateMessage(message);
}

bool CopyTextToClipboard(HWND owner, std::u16string_view text) {
  // One unit more than the text, for the closing NUL that CF_UNICODETEXT requires.
  const size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  void* target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
  static_cast<char16_t*>(target)[text.size()] = u'\0';
  GlobalUnlock(memory);
  // The text is ready before the clipboard is opened, so running out of memory leaves the earlier
  // contents in place.
  if (!OpenClipboard(owner)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  // The clipboard owns the memory once SetClipboardData has taken it.
  const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  // A block the clipboard did not take is still ours to free.
  if (!placed) GlobalFree(memory);
  return placed;
}

namespace {

// How many units a stretch of a ClipboardText holds before the next begins.
constexpr size_t kStretchUnits = size_t{1} << 20;

}  // namespace

ClipboardText::~ClipboardText() {
  // PutOnClipboard clears block_ once the clipboard has taken it, so a block handed over is not
  // freed here.
  if (block_) GlobalFree(block_);
}

void ClipboardText::Append(std::u16string_view piece) {
  for (const char16_t c : piece) {
    // Room is kept for two units because a line end adds a CR LF pair; a stretch thus never
    // outgrows its reservation and is never reallocated.
    if (stretches_.empty() || stretches_.back().size() + 2 > kStretchUnits) {
      stretches_.emplace_back();
      stretches_.back().reserve(kStretchUnits);
    }
    std::u16string& stretch = stretches_.back();
    // The flag outlives the call, so a pair split between pieces stays one line end: "a\r"
    // followed by "\nb" gives "a\r\nb", four units. It is updated before the skip, so a second LF
    // counts as a new line end.
    const bool lf_after_cr = after_cr_ && c == u'\n';
    after_cr_ = c == u'\r';
    if (lf_after_cr) continue;
    if (c == u'\r' || c == u'\n') {
      stretch += u"\r\n";
      units_ += 2;
    } else {
      stretch += c;
      ++units_;
    }
  }
}

bool ClipboardText::Finish() {
  // Frees a block left from an earlier Finish that never reached the clipboard.
  if (block_) GlobalFree(block_);
  block_ = GlobalAlloc(GMEM_MOVEABLE, (units_ + 1) * sizeof(char16_t));
  auto* target = block_ ? static_cast<char16_t*>(GlobalLock(block_)) : nullptr;
  if (target) {
    for (std::u16string& stretch : stretches_) {
      target = std::copy(stretch.begin(), stretch.end(), target);
      // Swapping with an empty string gives the memory back at once, where clear could keep it.
      std::u16string().swap(stretch);
    }
    *target = u'\0';
    GlobalUnlock(block_);
  } else if (block_) {
    GlobalFree(block_);
    block_ = nullptr;
  }
  std::vector<std::u16string>().swap(stretches_);
  units_ = 0;
  return block_ != nullptr;
}

bool ClipboardText::PutOnClipboard(HWND owner) {
  // On failure the block is kept, so the caller may try again.
  if (!block_ || !OpenClipboard(owner)) return false;
  EmptyClipboard();
  // The clipboard owns the memory once SetClipboardData has taken it.
  const bool placed = SetClipboardData(CF_UNICODETEXT, block_) != nullptr;
  CloseClipboard();
  if (placed) block_ = nullptr;
  return placed;
}

LRESULT PageColours(HDC dc) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  // The brush paints the area around the text. It belongs to the system and must not be deleted.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

std::u16string WithCrLf(std::u16string_view text) {
  std::u16string result;
  // A guess at the room for added CRs; the string still grows if there are more.
  result.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      result += u"\r\n";
      // Skips the LF of a pair, so "\r\n" gives one line end, while "\n\r" gives two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      result += u"\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

std::optional<std::u16string> AskCsvSavePath(HWND owner, std::u16string_view suggested_name,
                                             std::u16string_view initial_folder) {
  // Room for a long path; the dialog fails rather than cut one off.
  std::u16string path(32768, u'\0');
  // A longer name is cut so that at least one NUL remains at the end of the buffer.
  std::copy_n(suggested_name.begin(), std::min(suggested_name.size(), path.size() - 1),
              path.begin());
  // Pairs of a name and a pattern, each ended by a NUL, the list by another.
  std::u16string filter;
  for (const char16_t* piece : {kCsvFilterName, u"*.csv", kAllFilesFilterName, u"*.*"}) {
    filter += piece;
    filter += u'\0';
  }
  filter += u'\0';
  // The dialog structure holds bare pointers, so the title, folder and filter live in locals until
  // the call returns.
  const std::u16string title = kSaveCsvTitle;
  const std::u16string folder(initial_folder);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = WideText(filter);
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = reinterpret_cast<wchar_t*>(path.data());
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = WideText(title);
  if (!folder.empty()) dialog.lpstrInitialDir = WideText(folder);
  dialog.lpstrDefExt = L"csv";
  // The program's current folder stays what it was.
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  // A cancelled dialog and a failed one both end here and look the same to the caller.
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  // Cuts the buffer at the first NUL; without this the path would keep all 32768 units.
  path.resize(std::char_traits<char16_t>::length(path.c_str()));
  return path;
}

}  // namespace velmora
