// The Win32 side of the GUI tests: lays out a case folder the way a user
// would (Velmora.exe, 股软位置.ini beside it, a source folder and empty
// install folders), starts the real program, and drives it from outside as a
// user would: it finds the window and its message boxes, reads what they
// show, clicks buttons and presses OK. Nothing here knows the program's
// insides beyond its control ids.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::gui {

// Where the driver finds the program and puts its work, from the
// environment: VELMORA_EXE (the built Velmora.exe), VELMORA_GUI_WORK (a
// folder for the case folders), VELMORA_SCREENSHOT (the .bmp to write, may
// be unset), VELMORA_SCREENSHOTS (the folder for the other windows' .bmp
// files, may be unset). Windows paths.
struct DriverPaths {
  std::wstring velmora_exe;
  std::wstring work_root;
  std::wstring screenshot;
  std::wstring screenshot_folder;
};
DriverPaths PathsFromEnvironment();

// File helpers on Windows paths; they report failure by their result.
bool RemoveTree(const std::wstring& path);
bool MakeFolders(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
std::optional<std::string> ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
// Text in the system's ANSI code page, as a user's editor would save it.
std::string AnsiBytes(const std::wstring& text);
// Text in UTF-8, for the driver's own output.
std::string Utf8Bytes(const std::wstring& text);

// Names of the entries of a folder (files and folders, "." and ".." left
// out), sorted.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

// A test's case folder, laid out as a trader's machine has it: the two
// programs' install folders, each holding only its own empty folder (t0002,
// userdata), and an empty source folder.
class CaseFolder {
 public:
  explicit CaseFolder(std::wstring root = {}) : root_(std::move(root)) {}
  // Removes whatever is there and lays the folder out afresh.
  bool Reset() const;
  const std::wstring& root() const { return root_; }
  std::wstring Path(const std::wstring& relative) const { return root_ + L"\\" + relative; }
  std::wstring OrvaneDir() const { return Path(L"Orvane"); }
  std::wstring DzhDir() const { return Path(L"DZH"); }
  std::wstring SourceDir() const { return Path(L"source\\"); }
  // A record file of Orvane's signals_user_`user` folder.
  std::wstring OrvaneRecordFile(const std::wstring& user, const std::wstring& name) const {
    return OrvaneDir() + L"\\t0002\\signals\\signals_user_" + user + L"\\" + name;
  }

 private:
  std::wstring root_;
};

// The icon a message box shows, told apart by its pixels.
enum class BoxIcon { kNone, kError, kInformation, kWarning, kQuestion, kUnrecognised };
const char* BoxIconName(BoxIcon icon);

struct MessageBoxInfo {
  HWND box = nullptr;
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;
  BoxIcon icon = BoxIcon::kNone;
};

// One run of the program. The destructor ends it if the test has not.
class VelmoraProcess {
 public:
  VelmoraProcess() = default;
  ~VelmoraProcess();
  VelmoraProcess(const VelmoraProcess&) = delete;
  VelmoraProcess& operator=(const VelmoraProcess&) = delete;

  // Starts `exe` with `folder` as its current folder. False if it cannot.
  bool Start(const std::wstring& exe, const std::wstring& folder);

  // The program's main window (class TForm1, caption "Velmora5.0"), once it
  // exists and, with `visible`, is shown; null after the time-out.
  HWND WaitForMainWindow(bool visible, DWORD timeout_ms = 10000);
  // The main window now, shown or not; null if there is none.
  HWND MainWindow() const;

  // A visible top-level window of the program with this caption, other
  // than a message box (one of the main window's own windows), once it
  // shows; null after the time-out.
  HWND WaitForOwnWindow(const std::wstring& caption, DWORD timeout_ms = 10000);
  // The same now; null if there is none.
  HWND OwnWindow(const std::wstring& caption) const;

  // The next visible message box of the program, with what it shows; none
  // after the time-out.
  std::optional<MessageBoxInfo> WaitForMessageBox(DWORD timeout_ms = 10000);
  // Presses the box's OK button and waits until the box is gone.
  bool PressOk(const MessageBoxInfo& box, DWORD timeout_ms = 5000);
  // The same with the box's button `button_id` (IDYES, IDNO, ...).
  bool PressButton(const MessageBoxInfo& box, int button_id, DWORD timeout_ms = 5000);

  // Clicks a control of the main window by its id, as a mouse click would;
  // posted, since the click handler's own box holds up the program's thread.
  bool Click(int control_id);
  // The text of a control of the main window, through WM_GETTEXT.
  std::optional<std::wstring> ControlText(int control_id);
  // A control of the main window; null if there is none.
  HWND ControlWindow(int control_id) const;
  // The position of a progress bar, through PBM_GETPOS.
  std::optional<int> ProgressPosition(int control_id);

  // Whether the main window answers a message (WM_NULL) within
  // `timeout_ms`, and how long it took.
  bool Answers(UINT timeout_ms, DWORD* elapsed_ms);

  // The thread's focus window and active window, seen from outside.
  HWND FocusWindow() const;
  HWND ActiveWindow() const;

  // Closes the main window and waits for the process to end; its exit
  // code, or none if it did not end in time.
  std::optional<DWORD> CloseAndWait(DWORD timeout_ms = 10000);
  // Waits for the process to end by itself; its exit code, or none.
  std::optional<DWORD> WaitForExit(DWORD timeout_ms);

  DWORD process_id() const { return process_id_; }
  DWORD thread_id() const { return thread_id_; }

 private:
  HANDLE process_ = nullptr;
  DWORD process_id_ = 0;
  DWORD thread_id_ = 0;
};

// The text of any window of another process, through WM_GETTEXT; none
// when it does not answer.
std::optional<std::wstring> WindowTextOf(HWND window);

// Sets the system DPI that Wine gives every process started afterwards, and
// puts the previous setting back when done.
class SystemDpiSetting {
 public:
  explicit SystemDpiSetting(DWORD dpi);
  ~SystemDpiSetting();
  SystemDpiSetting(const SystemDpiSetting&) = delete;
  SystemDpiSetting& operator=(const SystemDpiSetting&) = delete;

  bool ok() const { return key_ != nullptr; }

 private:
  void Set(DWORD dpi);

  HKEY key_ = nullptr;
  bool had_value_ = false;
  DWORD previous_ = 96;
};

// Pings a window every 50 ms from a thread of the driver, as another
// program would (SendMessageTimeout with WM_NULL), from construction until
// Stop, and keeps how long each answer took.
class AnswerWatch {
 public:
  struct Ping {
    ULONGLONG at = 0;  // GetTickCount64 when it was sent
    DWORD answered_in_ms = 0;
    bool answered = false;
  };
  explicit AnswerWatch(HWND window);
  ~AnswerWatch();
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;

  // Stops pinging; every ping sent. A ping waits up to 5 s for its answer,
  // so a window that holds still is measured, not just found slow.
  std::vector<Ping> Stop();

 private:
  static DWORD WINAPI Run(void* watch);

  HWND window_;
  HANDLE thread_ = nullptr;
  volatile LONG stop_ = 0;
  std::vector<Ping> pings_;  // the thread's until it has ended
};

// The top-left corner of the box's icon as drawn on screen, compared with
// each standard icon drawn on the same background.
BoxIcon IdentifyBoxIcon(HWND box);

// The clipboard's text, as a user pastes it: none when it holds no text.
// Waits a little while another program has it open.
std::optional<std::wstring> ClipboardText();
// Empties the clipboard, so that the text found there next was put there
// after.
void EmptyTheClipboard();

// Saves the on-screen pixels of `window`'s outer rectangle as a 24-bit BMP.
bool SaveWindowScreenshot(HWND window, const std::wstring& bmp_path);
// The same for a rectangle of the screen.
bool SaveScreenScreenshot(const RECT& rect, const std::wstring& bmp_path);

}  // namespace velmora::gui
