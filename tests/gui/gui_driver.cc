/*
 * Runs a program in its own process and works it from outside: windows are found by enumeration,
 * worked with posted messages and read back through timed ones, while box icons and screenshots
 * come from screen pixels. VelmoraProcess::Start has to succeed first, because it records the
 * process handle and ids on which the lookups and waits depend. The main window is looked up
 * afresh for each use instead of being kept. The waits poll against a deadline, and those that
 * look for a window or box also give up once the process has ended. WaitForMessageBox yields a
 * MessageBoxInfo whose window handle PressButton then uses to dismiss that box. The file helpers
 * around this build, read and clear the folders in which a run takes place.
 */
#include "tests/gui/gui_driver.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace velmora::gui {
namespace {

constexpr wchar_t kMainClass[] = L"TForm1";
constexpr wchar_t kMainCaption[] = L"Velmora5.0";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr DWORD kPollMs = 50;
// Applies to each message by itself, so TextThroughMessage, which sends two, can take about twice
// this long before it returns.
constexpr UINT kSendTimeoutMs = 2000;

// The first call returns the size with the terminating null, the second the length without it, so
// the resize drops the null: for "C:\w" they return 5 and 4. A variable that is unset and one that
// is empty both come back as an empty string.
std::wstring Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length);
  return value;
}

// Owns a kernel handle; null and INVALID_HANDLE_VALUE are both "none".
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A failed call gives length 0 and so an empty string, which equals none of the class names
// compared here. Names longer than 63 characters are cut.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return std::wstring(name, static_cast<size_t>(std::max(length, 0)));
}

// Used on top-level windows, whose caption the system hands over without asking the other process,
// so a program that is busy does not hold up the search. Text past 511 characters is cut.
std::wstring CaptionOf(HWND window) {
  wchar_t caption[512] = {};
  const int length = GetWindowTextW(window, caption, static_cast<int>(std::size(caption)));
  return std::wstring(caption, static_cast<size_t>(std::max(length, 0)));
}

// WM_GETTEXT works across processes where GetWindowTextW does not (for
// another process's controls it returns only their creation text).
std::optional<std::wstring> TextThroughMessage(HWND window) {
  DWORD_PTR length = 0;
  // A failure or timeout gives nullopt, which keeps a window that did not answer apart from one
  // whose text is empty.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                           &length)) {
    return std::nullopt;
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied)) {
    return std::nullopt;
  }
  // The text may change between the two messages, so the count really copied decides, limited to
  // the first length. This also drops the extra character that was reserved for the terminating
  // null.
  text.resize(std::min<size_t>(copied, length));
  return text;
}

struct BoxSearch {
  DWORD process_id;
  HWND found;
};

// EnumWindows callback: FALSE ends the enumeration at the first match, and EnumWindows itself then
// returns FALSE too, which is why callers look at `found` and not at its result. The class is the
// system's own for dialogs, so a visible dialog of another kind in the same process would match as
// well. Windows not yet shown are passed over.
BOOL CALLBACK FindBox(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<BoxSearch*>(context);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  if (owner_process == search->process_id && IsWindowVisible(window) &&
      ClassOf(window) == kDialogClass) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct OwnWindowSearch {
  DWORD process_id;
  // Borrowed: the string has to outlive the EnumWindows call that uses this struct.
  const std::wstring* caption;
  HWND found;
};

// Leaves out the dialog class, so that a message box with the same caption is not mistaken for the
// window.
BOOL CALLBACK FindOwnWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<OwnWindowSearch*>(context);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  if (owner_process == search->process_id && IsWindowVisible(window) &&
      ClassOf(window) != kDialogClass && CaptionOf(window) == *search->caption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct MainSearch {
  DWORD process_id;
  HWND found;
};

// Does not ask for visibility, unlike the other two callbacks. WaitForMainWindow makes that test
// itself when its caller wants it, and a hidden main window can still be found.
BOOL CALLBACK FindMain(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<MainSearch*>(context);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  if (owner_process == search->process_id && ClassOf(window) == kMainClass &&
      CaptionOf(window) == kMainCaption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A top-down 32-bit pixel buffer with the device context that draws into it.
class PixelCanvas {
 public:
  PixelCanvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, which the index in At relies on.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // This memory belongs to the bitmap and goes away with it, so it is not freed separately.
    bits_ = static_cast<const uint32_t*>(bits);
    if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
  }
  ~PixelCanvas() {
    // A bitmap cannot be deleted while it is selected into a device context, so the former one
    // goes back in first.
    if (previous_) SelectObject(dc_, previous_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;

  bool valid() const { return dc_ && bitmap_ && bits_; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // 0x00RRGGBB
  uint32_t At(int x, int y) const {
    // Rows of 32-bit pixels need no padding, so pixel (3, 2) of a canvas 32 wide is element 2 * 32
    // + 3 = 67. The mask drops the unused top byte, which would otherwise spoil comparisons. The
    // coordinates are not checked against the size.
    return bits_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] &
           0xFFFFFFu;
  }
  // Takes what the screen shows at that place, including other windows that lie over it. The
  // coordinates are screen coordinates and the canvas size sets how much is copied.
  bool CopyFromScreen(int left, int top) {
    GdiFlush();
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    const BOOL copied = BitBlt(dc_, 0, 0, width_, height_, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may queue drawing calls. The pixels are read straight from memory afterwards, so the
    // copy has to be finished by then.
    GdiFlush();
    return copied != FALSE;
  }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  const uint32_t* bits_ = nullptr;
};

// The largest difference in one colour channel, not the sum: for 0x102030 and 0x10A02F the
// channels differ by 0, 128 and 1, so the result is 128.
int ChannelDistance(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    largest = std::max(largest, d);
  }
  return largest;
}

// Looks through the box's direct children for a visible static control of the icon type. Null
// means that the box has no icon, which IdentifyBoxIcon reports as kNone.
HWND IconStatic(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (ClassOf(child) == L"Static" && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child)) {
      return child;
    }
  }
  return nullptr;
}

// Pixels that differ between the screen and `icon` drawn on `background`.
int IconMismatches(const PixelCanvas& screen, HICON icon, uint32_t background) {
  PixelCanvas drawn(screen.width(), screen.height());
  // Counting each pixel as different keeps this candidate above the limit in IdentifyBoxIcon, so a
  // canvas that could not be made does not pass for a match.
  if (!drawn.valid()) return screen.width() * screen.height();
  // COLORREF holds red in its lowest byte while the canvas pixels hold blue there, so the channels
  // are taken apart and put together again.
  const COLORREF fill = RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT all{0, 0, screen.width(), screen.height()};
  FillRect(drawn.dc(), &all, brush);
  DeleteObject(brush);
  DrawIconEx(drawn.dc(), 0, 0, icon, screen.width(), screen.height(), 0, nullptr, DI_NORMAL);
  GdiFlush();
  int mismatches = 0;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      // A channel difference of 48 still counts as the same pixel, and 49 does not.
      if (ChannelDistance(screen.At(x, y), drawn.At(x, y)) > 48) ++mismatches;
    }
  }
  return mismatches;
}

}  // namespace

DriverPaths PathsFromEnvironment() {
  return DriverPaths{Environment(L"VELMORA_EXE"), Environment(L"VELMORA_GUI_WORK"),
                     Environment(L"VELMORA_SCREENSHOT"), Environment(L"VELMORA_SCREENSHOTS")};
}

std::optional<std::wstring> WindowTextOf(HWND window) { return TextThroughMessage(window); }

// Changes a registry value for the lifetime of the object and puts the former state back at its
// end. If the key cannot be opened, key_ stays null and both the constructor and the destructor
// leave the registry alone.
SystemDpiSetting::SystemDpiSetting(DWORD dpi) {
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                      L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts",
                      0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                      nullptr) != ERROR_SUCCESS) {
    key_ = nullptr;
    return;
  }
  DWORD size = sizeof(previous_);
  // Remembers whether there was a value at all, so that the destructor can remove the one written
  // here instead of leaving a value behind where none was.
  had_value_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr,
                                reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
  Set(dpi);
}

SystemDpiSetting::~SystemDpiSetting() {
  if (!key_) return;
  if (had_value_) {
    Set(previous_);
  } else {
    RegDeleteValueW(key_, L"LogPixels");
  }
  RegCloseKey(key_);
}

void SystemDpiSetting::Set(DWORD dpi) {
  RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                 sizeof(dpi));
}

// Succeeds when nothing is left at `path`, which includes a path that did not exist to begin with.
bool RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A read-only file cannot be deleted, so its attributes are cleared first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.c_str()) != FALSE;
  }
  bool ok = true;
  // The recursive call stands before `&& ok` so that it runs even after an earlier failure. One
  // file that cannot be deleted does not keep its neighbours from being removed, yet the result is
  // still false.
  for (const std::wstring& name : FolderEntries(path)) ok = RemoveTree(path + L"\\" + name) && ok;
  return RemoveDirectoryW(path.c_str()) != FALSE && ok;
}

bool MakeFolders(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t separator = path.find_last_of(L"\\/");
  // Parents are made first. The limit of 2 ends the recursion at a drive: for C:\w\a the last
  // separator is at 4, so C:\w is made first, and its own separator at 2 stops the climb before
  // "C:".
  if (separator != std::wstring::npos && separator > 2 && !MakeFolders(path.substr(0, separator))) {
    return false;
  }
  // If the folder has appeared since the check above, that counts as success.
  return CreateDirectoryW(path.c_str(), nullptr) != FALSE ||
         GetLastError() == ERROR_ALREADY_EXISTS;
}

// Replaces a file that is already there. With empty `bytes` nothing is written, but the file has
// been created or emptied by then, so that is a success. The folder has to exist.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  DWORD written = 0;
  return bytes.empty() || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                     &written, nullptr) &&
                           written == bytes.size());
}

std::optional<std::string> ReadBytes(const std::wstring& path) {
  // Sharing for reading and writing lets this open a file that another process still holds open
  // for writing.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr)) return std::nullopt;
    // A successful read of 0 bytes marks the end of the file. An empty file therefore gives an
    // empty string, and nullopt is kept for failures.
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Asks for the size first, then converts. Because the length is passed explicitly, the result has
// no terminating null: L"第4" becomes 3 + 1 = 4 bytes in UTF-8. Empty text returns early because
// the system call treats a length of 0 as an error.
std::string EncodedBytes(UINT code_page, const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                      size, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::string AnsiBytes(const std::wstring& text) { return EncodedBytes(CP_ACP, text); }

std::string Utf8Bytes(const std::wstring& text) { return EncodedBytes(CP_UTF8, text); }

// Gives the bare names of files and folders alike, without descending. A folder that does not
// exist gives the same empty list as an empty one. Sorting makes the result independent of the
// file system's order, so lists can be compared directly.
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Starts by deleting the whole case folder, so nothing from an earlier run remains, and fails if
// something there cannot be removed. MakeFolders also creates the parents of the two nested paths.
bool CaseFolder::Reset() const {
  if (!RemoveTree(root_)) return false;
  for (const wchar_t* sub : {L"Orvane\\t0002", L"DZH\\userdata", L"source"}) {
    if (!MakeFolders(Path(sub))) return false;
  }
  return true;
}

const char* BoxIconName(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kNone: return "none";
    case BoxIcon::kError: return "error";
    case BoxIcon::kInformation: return "information";
    case BoxIcon::kWarning: return "warning";
    case BoxIcon::kQuestion: return "question";
    case BoxIcon::kUnrecognised: return "unrecognised";
  }
  return "?";
}

VelmoraProcess::~VelmoraProcess() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    // TerminateProcess returns before the process is gone. The wait gives it time to let go of its
    // files, which a later removal of the folder needs.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

bool VelmoraProcess::Start(const std::wstring& exe, const std::wstring& folder) {
  // The quotes keep a path with spaces in one piece as the program's first argument. The string is
  // not const because CreateProcessW may write into the buffer it is given.
  std::wstring command_line = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  // Wine under a heavy load now and then fails a start that works a moment
  // later; what the tests look at is the program, not that.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, folder.c_str(), &startup, &created) != FALSE;
  }
  if (!started) return false;
  // The thread's id is enough for the focus and active window queries, so its handle can go at
  // once. The process handle is kept until the destructor.
  CloseHandle(created.hThread);
  process_ = created.hProcess;
  process_id_ = created.dwProcessId;
  thread_id_ = created.dwThreadId;
  return true;
}

HWND VelmoraProcess::MainWindow() const {
  MainSearch search{process_id_, nullptr};
  EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Looks at least once, even with a timeout of 0. With `visible` false a window that exists but is
// still hidden is accepted.
HWND VelmoraProcess::WaitForMainWindow(bool visible, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  do {
    HWND window = MainWindow();
    if (window && (!visible || IsWindowVisible(window))) return window;
    // Waiting 0 ms only asks for the state: WAIT_TIMEOUT means that the process is still running,
    // and another result ends the wait early with null.
    if (WaitForSingleObject(process_, 0) != WAIT_TIMEOUT) return nullptr;
    Sleep(kPollMs);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

HWND VelmoraProcess::OwnWindow(const std::wstring& caption) const {
  OwnWindowSearch search{process_id_, &caption, nullptr};
  EnumWindows(&FindOwnWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND VelmoraProcess::WaitForOwnWindow(const std::wstring& caption, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  do {
    if (HWND window = OwnWindow(caption)) return window;
    if (WaitForSingleObject(process_, 0) != WAIT_TIMEOUT) return nullptr;
    Sleep(kPollMs);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

// With a timeout of 0 it looks once, and when there is no box it still sleeps one poll interval
// before returning nullopt. Once a box is found, reading its text and icon can take longer than
// timeout_ms.
std::optional<MessageBoxInfo> VelmoraProcess::WaitForMessageBox(DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  do {
    BoxSearch search{process_id_, nullptr};
    EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      MessageBoxInfo info;
      info.box = search.found;
      info.owner = GetWindow(search.found, GW_OWNER);
      info.caption = CaptionOf(search.found);
      // A dialog without this control, or one that does not answer in time, leaves `text` empty,
      // but the box is still returned.
      if (HWND text = GetDlgItem(search.found, kMessageBoxTextId)) {
        info.text = TextThroughMessage(text).value_or(L"");
      }
      // The box may not have painted its icon yet when it is first found.
      const ULONGLONG icon_deadline = GetTickCount64() + 3000;
      // Only kUnrecognised is tried again. A box without an icon gives kNone and returns at once,
      // and after 3 seconds the last result stands.
      do {
        info.icon = IdentifyBoxIcon(search.found);
        if (info.icon != BoxIcon::kUnrecognised) break;
        Sleep(kPollMs);
      } while (GetTickCount64() < icon_deadline);
      return info;
    }
    if (WaitForSingleObject(process_, 0) != WAIT_TIMEOUT) return std::nullopt;
    Sleep(kPollMs);
  } while (GetTickCount64() < deadline);
  return std::nullopt;
}

bool VelmoraProcess::PressOk(const MessageBoxInfo& box, DWORD timeout_ms) {
  return PressButton(box, IDOK, timeout_ms);
}

// Posts the notification that the button itself would send to its box, then waits for the box to
// go away. False means that the message could not be posted or that the box was still showing at
// the deadline.
bool VelmoraProcess::PressButton(const MessageBoxInfo& box, int button_id, DWORD timeout_ms) {
  if (!PostMessageW(box.box, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED), 0)) return false;
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  do {
    if (!IsWindow(box.box) || !IsWindowVisible(box.box)) return true;
    Sleep(kPollMs);
  } while (GetTickCount64() < deadline);
  return false;
}

bool VelmoraProcess::Click(int control_id) {
  HWND main = MainWindow();
  HWND control = main ? GetDlgItem(main, control_id) : nullptr;
  // Posted rather than sent: a click handler that opens a message box does not return until the
  // box is closed, and a sent click would keep the caller waiting just as long. True means that
  // the click was queued, not that it has been handled.
  return control && PostMessageW(control, BM_CLICK, 0, 0);
}

std::optional<std::wstring> VelmoraProcess::ControlText(int control_id) {
  HWND main = MainWindow();
  HWND control = main ? GetDlgItem(main, control_id) : nullptr;
  if (!control) return std::nullopt;
  return TextThroughMessage(control);
}

HWND VelmoraProcess::ControlWindow(int control_id) const {
  HWND main = MainWindow();
  return main ? GetDlgItem(main, control_id) : nullptr;
}

std::optional<int> VelmoraProcess::ProgressPosition(int control_id) {
  HWND control = ControlWindow(control_id);
  DWORD_PTR position = 0;
  // Position 0 is a valid answer, so a missing or silent control gives nullopt instead.
  if (!control || !SendMessageTimeoutW(control, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG,
                                       kSendTimeoutMs, &position)) {
    return std::nullopt;
  }
  return static_cast<int>(position);
}

// WM_NULL has no effect, but the window's own thread has to process it, so a reply shows that the
// thread is handling messages. `elapsed_ms` must not be null. It is also set when there is no main
// window or no reply.
bool VelmoraProcess::Answers(UINT timeout_ms, DWORD* elapsed_ms) {
  HWND main = MainWindow();
  const ULONGLONG start = GetTickCount64();
  DWORD_PTR result = 0;
  const bool answered =
      main && SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms, &result) != 0;
  *elapsed_ms = static_cast<DWORD>(GetTickCount64() - start);
  return answered;
}

AnswerWatch::AnswerWatch(HWND window) : window_(window) {
  // The thread works on this very object, so the object has to stay where it is until Stop has
  // joined the thread.
  thread_ = CreateThread(nullptr, 0, &AnswerWatch::Run, this, 0, nullptr);
}

AnswerWatch::~AnswerWatch() { Stop(); }

// Can be called more than once: the first call ends the thread, later ones return the same pings,
// and the destructor's call then has nothing left to stop. pings_ has no lock, so it is read only
// after the thread has ended. A ping under way is waited for, which can take up to its 5 seconds.
std::vector<AnswerWatch::Ping> AnswerWatch::Stop() {
  if (thread_) {
    InterlockedExchange(&stop_, 1);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  return pings_;
}

DWORD WINAPI AnswerWatch::Run(void* context) {
  auto* watch = static_cast<AnswerWatch*>(context);
  constexpr DWORD kPingEveryMs = 50;
  constexpr UINT kLongestWaitMs = 5000;
  // Exchanging 0 for 0 changes nothing and serves as an atomic read of the flag.
  while (InterlockedCompareExchange(&watch->stop_, 0, 0) == 0) {
    Ping ping;
    ping.at = GetTickCount64();
    DWORD_PTR result = 0;
    ping.answered = SendMessageTimeoutW(watch->window_, WM_NULL, 0, 0, SMTO_NORMAL,
                                        kLongestWaitMs, &result) != 0;
    ping.answered_in_ms = static_cast<DWORD>(GetTickCount64() - ping.at);
    watch->pings_.push_back(ping);
    // A ping without a reply is recorded and the watch goes on. It ends here only when the window
    // itself no longer exists.
    if (!ping.answered && !IsWindow(watch->window_)) break;
    const DWORD spent = ping.answered_in_ms;
    // Keeps the starts of the pings about 50 ms apart: after a reply in 12 ms it sleeps 38, and
    // after one in 70 ms it goes on at once.
    if (spent < kPingEveryMs) Sleep(kPingEveryMs - spent);
  }
  return 0;
}

// GetFocus would see just the calling thread's windows, so the focus is asked for by the program's
// thread id. cbSize must be filled in before the call or it fails.
HWND VelmoraProcess::FocusWindow() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(thread_id_, &info) ? info.hwndFocus : nullptr;
}

HWND VelmoraProcess::ActiveWindow() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(thread_id_, &info) ? info.hwndActive : nullptr;
}

// The close request is posted, so a program that asks something before closing does not block the
// caller. With no main window it just waits for the process to end.
std::optional<DWORD> VelmoraProcess::CloseAndWait(DWORD timeout_ms) {
  if (HWND main = MainWindow()) PostMessageW(main, WM_CLOSE, 0, 0);
  return WaitForExit(timeout_ms);
}

std::optional<DWORD> VelmoraProcess::WaitForExit(DWORD timeout_ms) {
  // On a timeout the process keeps running. It can be waited for again, and the destructor ends it
  // if it is still there.
  if (WaitForSingleObject(process_, timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD exit_code = 0;
  GetExitCodeProcess(process_, &exit_code);
  return exit_code;
}

// Compares the icon's pixels on the screen with each standard icon drawn on the same background,
// and takes the closest. The box has to be painted and uncovered for this to work.
BoxIcon IdentifyBoxIcon(HWND box) {
  HWND icon_static = IconStatic(box);
  if (!icon_static) return BoxIcon::kNone;
  RECT rect{};
  GetWindowRect(icon_static, &rect);
  const int size = GetSystemMetrics(SM_CXICON);
  PixelCanvas screen(size, size);
  if (!screen.valid() || !screen.CopyFromScreen(rect.left, rect.top)) {
    return BoxIcon::kUnrecognised;
  }
  // The standard icons leave their corners transparent, so the top-left
  // pixel is the box's own background.
  const uint32_t background = screen.At(0, 0);
  const std::pair<const wchar_t*, BoxIcon> candidates[] = {
      {MAKEINTRESOURCEW(32513), BoxIcon::kError},        // IDI_ERROR
      {MAKEINTRESOURCEW(32516), BoxIcon::kInformation},  // IDI_INFORMATION
      {MAKEINTRESOURCEW(32515), BoxIcon::kWarning},      // IDI_WARNING
      {MAKEINTRESOURCEW(32514), BoxIcon::kQuestion},     // IDI_QUESTION
  };
  BoxIcon best = BoxIcon::kUnrecognised;
  // For 32 by 32 icons this is 1024 / 20 = 51. The comparison below is strict, so up to 50
  // differing pixels are accepted, and on a tie the earlier candidate stays.
  int fewest = size * size / 20;  // beyond 5 % the pixels match no icon
  for (const auto& [id, icon] : candidates) {
    HICON standard = LoadIconW(nullptr, id);
    if (!standard) continue;
    const int mismatches = IconMismatches(screen, standard, background);
    if (mismatches < fewest) {
      fewest = mismatches;
      best = icon;
    }
  }
  return best;
}

bool SaveWindowScreenshot(HWND window, const std::wstring& bmp_path) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return false;
  return SaveScreenScreenshot(rect, bmp_path);
}

bool SaveScreenScreenshot(const RECT& rect, const std::wstring& bmp_path) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  PixelCanvas canvas(width, height);
  if (!canvas.valid() || !canvas.CopyFromScreen(rect.left, rect.top)) return false;

  // Bottom-up 24-bit rows, each padded to 4 bytes, as BMP files hold them.
  const size_t row_size = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
  // With a width of 5, row_size is (15 + 3) rounded down to a multiple of 4, so 16: 15 bytes of
  // colour and one of padding, left at zero.
  std::string pixels(row_size * static_cast<size_t>(height), '\0');
  for (int y = 0; y < height; ++y) {
    // Turns the picture over: the canvas row 0 goes into the last row of the buffer, and the
    // bottom row into the first.
    char* row = &pixels[row_size * static_cast<size_t>(height - 1 - y)];
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = canvas.At(x, y);
      // BMP pixels are stored as blue, green, red.
      row[x * 3 + 0] = static_cast<char>(rgb & 0xFF);
      row[x * 3 + 1] = static_cast<char>((rgb >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<char>((rgb >> 16) & 0xFF);
    }
  }
  BITMAPFILEHEADER file_header{};
  BITMAPINFOHEADER info_header{};
  file_header.bfType = 0x4D42;  // "BM"
  file_header.bfOffBits = sizeof(file_header) + sizeof(info_header);
  file_header.bfSize = static_cast<DWORD>(file_header.bfOffBits + pixels.size());
  info_header.biSize = sizeof(info_header);
  info_header.biWidth = width;
  info_header.biHeight = height;
  info_header.biPlanes = 1;
  info_header.biBitCount = 24;
  info_header.biCompression = BI_RGB;
  info_header.biSizeImage = static_cast<DWORD>(pixels.size());
  std::string bytes(reinterpret_cast<const char*>(&file_header), sizeof(file_header));
  bytes.append(reinterpret_cast<const char*>(&info_header), sizeof(info_header));
  bytes += pixels;
  const size_t separator = bmp_path.find_last_of(L"\\/");
  // The result can be ignored, because WriteBytes fails when the folder is not there.
  if (separator != std::wstring::npos) MakeFolders(bmp_path.substr(0, separator));
  return WriteBytes(bmp_path, bytes);
}

std::optional<std::wstring> ClipboardText() {
  bool opened = false;
  // Another process may have the clipboard open at the moment, so this tries up to 50 times with
  // 20 ms between, about a second in total.
  for (int attempt = 0; attempt < 50 && !(opened = OpenClipboard(nullptr) != FALSE); ++attempt) {
    Sleep(20);
  }
  if (!opened) return std::nullopt;
  std::optional<std::wstring> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The handle belongs to the clipboard, so it is unlocked but not freed, and the text is
      // copied out before the clipboard is closed. Without Unicode text there the result is
      // nullopt.
      text = std::wstring(chars);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace velmora::gui
