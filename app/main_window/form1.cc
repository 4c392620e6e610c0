#include "app/main_window/form1.h"

#include <commctrl.h>

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/main_window/main_window_texts.h"
#include "app/main_window/window_claim.h"
#include "app/main_window/window_rules.h"
#include "app/tool_windows/window_undo.h"
#include "app/win32/coloured_button.h"
#include "app/win32/error_box_text.h"
#include "app/win32/message_boxes.h"
#include "app/win32/resource_ids.h"
#include "app/win32/shell_open.h"
#include "base/unicode.h"
#include "check/explanations.h"
#include "check/install_look_texts.h"
#include "check/table_findings.h"
#include "config/config_texts.h"
#include "install/install_lock.h"
#include "install/install_run.h"
#include "install/install_texts.h"
#include "tables/table_command.h"
#include "records/install_summary.h"
#include "records/summary_texts.h"
#include "source/source_files.h"
#include "source/line_layouts.h"
#include "source/source_names.h"
#include "undo/undo.h"

namespace velmora {
namespace {

// A single fixed border with only the system menu and the close button.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW;

// Geometry at 96 dpi; ApplyDpi scales it to the monitor.
struct Place {
  int left;
  int top;
  int width;
  int height;
};
constexpr int kClientWidth = 301;
constexpr int kClientHeight = 523;
constexpr Place kImage1Place{0, 0, kClientWidth, kClientHeight};
constexpr Place kButton1Place{38, 470, 75, 24};
constexpr Place kMemo1Place{8, 9, 281, 127};
constexpr Place kButton2Place{188, 470, 75, 24};
constexpr Place kMemo2Place{8, 135, 281, 313};
constexpr Place kButton3Place{122, 470, 57, 25};
// In the free band between Memo2 (down to 448) and the buttons (from 470).
constexpr Place kProgressBarPlace{8, 455, 281, 8};

// The lower memo's activity line changes at most this often, so that a
// long install's reports never keep the window from answering.
constexpr ULONGLONG kActivityEveryMs = 150;
constexpr UINT_PTR kActivityTimerId = 0x4163;  // apart from any other timer of the window

constexpr int kWindowFontHeight = kUiFontHeight;
constexpr int kButtonFontHeight = 13;   // Button1 and Button2
constexpr int kButton3FontHeight = 11;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Lines as a memo holds them: each one ended by CR LF.
std::u16string MemoText(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

// The findings about the source folder's files, in the order found; the
// folder settings are asked about before an install instead.
std::vector<FolderFinding> FileFindingsOf(const std::vector<FolderFinding>& findings) {
  std::vector<FolderFinding> files;
  for (const FolderFinding& finding : findings) {
    if (finding.kind != FindingKind::kProgramFolderMissing) files.push_back(finding);
  }
  return files;
}

bool SameFindings(const std::vector<FolderFinding>& a, const std::vector<FolderFinding>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].file != b[i].file || a[i].text != b[i].text) return false;
  }
  return true;
}

// How many files the findings name (a file may have more than one).
size_t FilesNamed(const std::vector<FolderFinding>& findings) {
  std::set<std::u16string> files;
  for (const FolderFinding& finding : findings) files.insert(finding.file);
  return files.size();
}

// Whether `command` installs into the folder of location-file line
// `setting_line`: the Orvane import into line 4's, the DZH import into
// line 6's, the one-click install into both.
bool CommandInstallsInto(InstallCommand command, int setting_line) {
  const FolderSetting setting =
      setting_line == LocationLineNumber(FolderSetting::kOrvaneDir) ? FolderSetting::kOrvaneDir
                                                                    : FolderSetting::kDzhDir;
  switch (command) {
    case InstallCommand::kOrvane:
      return setting == FolderSetting::kOrvaneDir;
    case InstallCommand::kDzh:
      return setting == FolderSetting::kDzhDir;
    case InstallCommand::kAll:
      break;
  }
  return true;
}

// Runs a handler so that no exception leaves it into the system's window
// code: whatever escapes is shown in the standard error box instead.
template <typename Action>
void ReportingErrors(Action&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    ShowStandardErrorBox(MessageOfException(error));
  }
}

}  // namespace

TForm1::TForm1(HINSTANCE instance, Os& os)
    : WindowBase(instance),
      os_(os),
      // The text copies an undo removed are no longer waiting.
      history_window_(instance, *this, os, [this] { ShowWaitingFiles(); }),
      // A source file written from a table waits for the install.
      table_window_(instance, os, *this, [this] { ShowWaitingFiles(); }),
      check_window_(instance, os, *this),
      correct_window_(instance, os, *this),
      series_window_(instance, os, *this) {}

// Destroyed here, while this class's handlers still exist.
TForm1::~TForm1() {
  if (window()) DestroyWindow(window());
}

bool TForm1::Create(int show_command) {
  if (!RegisterWindowClass(kFormClassName, WindowClassLook::kFramed)) return false;
  // Created hidden; OnCreate gives it its size for the monitor's DPI.
  if (!CreateHandledWindow(kWindowExStyle, kFormClassName, WideText(kFormCaption), kWindowStyle,
                           CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr)) {
    return false;
  }
  ReportingErrors([this] { FormCreate(); });
  ShowWindow(window(), show_command);
  UpdateWindow(window());
  return true;
}

// Tab passes over the buttons while an install disables them; the memos
// never are.
std::vector<HWND> TForm1::TabOrder() const {
  return {button1_, memo1_, button2_, memo2_, button3_};
}

bool TForm1::OnDialogKey(WPARAM key, bool control_held) {
  if (control_held || key != VK_RETURN) return false;
  // Enter presses the focused button, as Space does.
  const HWND focus = GetFocus();
  if (focus != button1_ && focus != button2_ && focus != button3_) return false;
  OnCommand(GetDlgCtrlID(focus), BN_CLICKED);
  return true;
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == kUndoMenuId || (wparam & 0xFFF0) == kHistoryMenuId ||
          (wparam & 0xFFF0) == kStockMenuId || (wparam & 0xFFF0) == kCheckMenuId ||
          (wparam & 0xFFF0) == kCorrectMenuId || (wparam & 0xFFF0) == kTableMenuId ||
          (wparam & 0xFFF0) == kSeriesMenuId ||
          (wparam & 0xFFF0) == kOpenDataFolderMenuId ||
          (wparam & 0xFFF0) == kOpenLocationFileMenuId) {
        OnSystemCommand(wparam & 0xFFF0);
        return 0;
      }
      return DefaultHandling(message, wparam, lparam);
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_DRAWITEM:
      OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_ERASEBKGND:
      return 1;  // Image1 covers the whole client area
    case WM_PRINTCLIENT: {
      // Themed buttons ask for what lies behind their rounded corners,
      // which is the picture.
      RECT client{};
      GetClientRect(window(), &client);
      picture_.Draw(reinterpret_cast<HDC>(wparam), client);
      return 1;
    }
    case WM_ACTIVATE:
      OnActivate(wparam);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SETTINGCHANGE:
      OnSettingChange(reinterpret_cast<const wchar_t*>(lparam));
      return 0;
    case WM_CLOSE:
      FormClose();
      return 0;
    case WM_QUERYENDSESSION:
      return OnQueryEndSession();
    case WM_ENDSESSION:
      OnEndSession(wparam != FALSE);
      return 0;
    case kWorkerEventMessage:
      OnWorkerEvents();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      if (wparam == kActivityTimerId) OnActivityTimer();
      return 0;
    default:
      if (message == ActivityMailbox::Message()) {
        OnActivityReported();
        return 0;
      }
      if (message == TaskbarProgress::ButtonCreatedMessage()) {
        taskbar_.Connect(window());
        return 0;
      }
      if (message == WindowClaim::BringForwardMessage()) {
        OnBringForward();
        return 1;
      }
      return DefaultHandling(message, wparam, lparam);
  }
}

bool TForm1::OnCreate() {
  decimal_separator_ = os_.DecimalSeparator();
  dpi_ = DpiForWindow(window());
  CreateControls();
  if (!image1_ || !button1_ || !memo1_ || !button2_ || !memo2_ || !button3_ || !progress_bar_) {
    return false;
  }
  picture_.Load(instance(), IDR_BACKGROUND);  // decoration: the window works without it
  AddSystemMenuItems();
  // Files dropped from the file manager: copied into the data folder.
  DragAcceptFiles(window(), TRUE);
  const SIZE outer = ApplyDpi();
  SetWindowPos(window(), nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// The layout and the three buttons stay as they are; taking back and
// listing installs live in the system menu.
void TForm1::AddSystemMenuItems() {
  HMENU menu = GetSystemMenu(window(), FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kUndoMenuId, WideText(kUndoMenuText));
  AppendMenuW(menu, MF_STRING, kHistoryMenuId, WideText(kHistoryMenuText));
  AppendMenuW(menu, MF_STRING, kStockMenuId, WideText(kStockMenuText));
  AppendMenuW(menu, MF_STRING, kCheckMenuId, WideText(kCheckMenuText));
  AppendMenuW(menu, MF_STRING, kCorrectMenuId, WideText(kCorrectMenuText));
  AppendMenuW(menu, MF_STRING, kTableMenuId, WideText(kTableMenuText));
  AppendMenuW(menu, MF_STRING, kSeriesMenuId, WideText(kSeriesMenuText));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kOpenDataFolderMenuId, WideText(kOpenDataFolderMenuText));
  AppendMenuW(menu, MF_STRING, kOpenLocationFileMenuId, WideText(kOpenLocationFileMenuText));
}

HWND TForm1::CreateControl(int id, const wchar_t* class_name, const wchar_t* text, DWORD style,
                           DWORD ex_style) {
  return CreateWindowExW(ex_style, class_name, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                         0, 0, 0, 0, window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         instance(), nullptr);
}

void TForm1::CreateControls() {
  constexpr DWORD kMemoStyle = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  image1_ = CreateControl(kImage1Id, WC_STATICW, L"", SS_OWNERDRAW, 0);
  button1_ = CreateControl(kButton1Id, WC_BUTTONW, WideText(kButton1Text),
                           WS_TABSTOP | BS_OWNERDRAW, 0);
  // A vertical scroll bar, so that every line of the location file can be
  // brought into view (line 8 lies below the memo's height at 100 %).
  memo1_ = CreateControl(kMemo1Id, WC_EDITW, L"", kMemoStyle | WS_VSCROLL, WS_EX_CLIENTEDGE);
  button2_ = CreateControl(kButton2Id, WC_BUTTONW, WideText(kButton2Text),
                           WS_TABSTOP | BS_OWNERDRAW, 0);
  memo2_ = CreateControl(kMemo2Id, WC_EDITW, L"", kMemoStyle | WS_VSCROLL, WS_EX_CLIENTEDGE);
  button3_ = CreateControl(kButton3Id, WC_BUTTONW, WideText(kButton3Text),
                           WS_TABSTOP | BS_OWNERDRAW, 0);
  progress_bar_ = CreateControl(kProgressBarId, PROGRESS_CLASSW, L"", 0, 0);
  // Shown only while an install runs.
  ShowWindow(progress_bar_, SW_HIDE);
  SendMessageW(progress_bar_, PBM_SETRANGE32, 0, ProgressMeter::kRange);
  // Stacking order from bottom to top; raising each in turn leaves Image1
  // at the bottom, then the six controls of the window's design, and the
  // progress bar on top.
  for (HWND control : {image1_, button1_, memo1_, button2_, memo2_, button3_, progress_bar_}) {
    SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // No length limit on either memo (the default would stop at 32767).
  SendMessageW(memo1_, EM_SETLIMITTEXT, 0, 0);
  SendMessageW(memo2_, EM_SETLIMITTEXT, 0, 0);
}

UINT TForm1::FittingLayoutDpi() const {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  RECT work_area{};
  if (GetMonitorInfoW(MonitorFromWindow(window(), MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    work_area = monitor.rcWork;
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  }
  const SIZE framed = OuterSizeForClient(0, 0, kWindowStyle, kWindowExStyle, dpi_);
  return LayoutDpiThatFits(dpi_, kClientHeight, framed.cy, work_area.bottom - work_area.top);
}

SIZE TForm1::ApplyDpi() {
  layout_dpi_ = FittingLayoutDpi();
  const UINT dpi = layout_dpi_;
  UniqueFont window_font = CreateUiFont(kWindowFontHeight, FW_NORMAL, dpi);
  UniqueFont button_font = CreateUiFont(kButtonFontHeight, FW_BOLD, dpi);
  UniqueFont button3_font = CreateUiFont(kButton3FontHeight, FW_BOLD, dpi);
  const auto set_font = [](HWND control, const UniqueFont& font) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  };
  set_font(memo1_, window_font);
  set_font(memo2_, window_font);
  set_font(button1_, button_font);
  set_font(button2_, button_font);
  set_font(button3_, button3_font);
  // The controls now use the new fonts, so the old ones can go.
  window_font_ = std::move(window_font);
  button_font_ = std::move(button_font);
  button3_font_ = std::move(button3_font);

  const std::pair<HWND, Place> places[] = {
      {image1_, kImage1Place}, {button1_, kButton1Place}, {memo1_, kMemo1Place},
      {button2_, kButton2Place}, {memo2_, kMemo2Place},   {button3_, kButton3Place},
      {progress_bar_, kProgressBarPlace},
  };
  for (const auto& [control, place] : places) {
    SetWindowPos(control, nullptr, ScaleForDpi(place.left, dpi), ScaleForDpi(place.top, dpi),
                 ScaleForDpi(place.width, dpi), ScaleForDpi(place.height, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(window(), nullptr, TRUE);
  // The frame at the monitor's DPI, the client area at the layout's.
  return OuterSizeForClient(ScaleForDpi(kClientWidth, dpi), ScaleForDpi(kClientHeight, dpi),
                            kWindowStyle, kWindowExStyle, dpi_);
}

void TForm1::OnCommand(int id, int code) {
  // One install at a time: a click that reaches the window during one (a
  // key press, a queued click) starts nothing.
  if (code != BN_CLICKED || Busy()) return;
  switch (id) {
    case kButton1Id:
      ReportingErrors([this] { Button1Click(); });
      break;
    case kButton2Id:
      ReportingErrors([this] { Button2Click(); });
      break;
    case kButton3Id:
      ReportingErrors([this] { Button3Click(); });
      break;
    default:
      break;
  }
}

// The push buttons are owner-drawn, so that each text has its own colour.
void TForm1::OnDrawItem(const DRAWITEMSTRUCT& item) {
  switch (item.CtlID) {
    case kImage1Id:
      picture_.Draw(item.hDC, item.rcItem);
      break;
    case kButton1Id:
      DrawColouredPushButton(item, kBlack);
      break;
    case kButton2Id:
      DrawColouredPushButton(item, GetSysColor(COLOR_WINDOWTEXT));
      break;
    case kButton3Id:
      DrawColouredPushButton(item, kRed);
      break;
    default:
      break;
  }
}

void TForm1::OnActivate(WPARAM wparam) {
  if (LOWORD(wparam) == WA_INACTIVE) {
    const HWND focus = GetFocus();
    if (focus && IsChild(window(), focus)) last_focus_ = focus;
    return;
  }
  // The user may have come back from editing the location file.
  if (!Busy() && !asking_) ReportingErrors([this] { RereadLocationIfChanged(); });
  // The first control in tab order has the focus until the user moves it.
  HWND focus = last_focus_ && IsWindow(last_focus_) ? last_focus_ : button1_;
  // A button disabled by an install cannot take it: the window keeps it.
  SetFocus(IsWindowEnabled(focus) ? focus : window());
}

void TForm1::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  const SIZE outer = ApplyDpi();
  SetWindowPos(window(), nullptr, suggested.left, suggested.top, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::OnSettingChange(const wchar_t* area) {
  if (IsLocaleSettingArea(Utf16View(area))) decimal_separator_ = os_.DecimalSeparator();
}

void TForm1::FormCreate() {
  RECT work_area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  RECT outer{};
  GetWindowRect(window(), &outer);
  const ScreenPoint corner =
      StartupPosition(ScreenRect{work_area.left, work_area.top, work_area.right, work_area.bottom},
                      outer.right - outer.left, outer.bottom - outer.top);
  SetWindowPos(window(), nullptr, corner.x, corner.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  SetWindowTextW(memo1_, L"");
  SetWindowTextW(memo2_, L"");  // Memo2 has had its vertical scroll bar since creation

  const LocationFile location = ReadLocationFile(os_);
  location_path_ = location.path;
  switch (location.status) {
    case LocationStatus::kMissing:
      // No folders, but where the file was looked for: what refuses them
      // names the missing file, not an empty line of it.
      folders_ = location.settings;
      ShowInformationBox(nullptr, kLocationMissingText, kLocationMissingCaption);
      return;
    case LocationStatus::kFailed:
      folders_ = location.settings;  // what was read before the failure stays
      ShowStandardErrorBox(location.error.message,
                           ExplainLocationFailure(location, Audience::kWindow));
      return;
    case LocationStatus::kRead:
      folders_ = location.settings;
      break;
  }
  location_lines_ = location.lines;
  ShowLocationLines(location);
  ShowWaitingFiles();
}

void TForm1::RereadLocationIfChanged() {
  LocationFile location = ReadLocationFile(os_);
  if (location.status != LocationStatus::kRead) return;
  if (location.lines == location_lines_ && location.settings.OrvaneDir == folders_.OrvaneDir &&
      location.settings.DzhDir == folders_.DzhDir &&
      location.settings.SourceDir == folders_.SourceDir) {
    return;
  }
  // Assigned into the same object: the stock window refers to it.
  folders_ = location.settings;
  location_path_ = location.path;
  location_lines_ = location.lines;
  installed_files_.clear();
  ShowLocationLines(location);
  ShowWaitingFiles();
}

void TForm1::ShowLocationLines(const LocationFile& location) {
  SetText(memo1_, MemoText(location.lines));
}

void TForm1::ShowWaitingFiles() { ShowWaitingFiles(LookAtFolders(folders_, os_)); }

void TForm1::ShowWaitingFiles(const std::vector<FolderFinding>& findings) {
  // An empty SourceDir would list the root of the current drive; it lists
  // nothing, as the imports refuse an empty folder setting too.
  std::vector<std::u16string> names;
  if (!folders_.SourceDir.empty()) names = ListTextFiles(os_, folders_.SourceDir);
  // Each name on its line as the console and the check show it: a line end
  // in a name would split it in two.
  for (std::u16string& name : names) {
    const bool installed = installed_files_.count(name) != 0;
    name = ShownName(name);
    if (installed) name += kInstalledFileMark;
  }
  if (names.empty()) names = {kNoWaitingFilesRule, kNoWaitingFilesNotice};
  file_findings_ = FileFindingsOf(findings);
  SetText(memo2_, MemoText(names) + FileFindingsMemoText());
}

// After the names (or a notice), a blank line, then the notes on the files
// that will not install as their names suggest, each naming its file and
// what to do.
std::u16string TForm1::FileFindingsMemoText() const {
  if (file_findings_.empty()) return {};
  std::vector<std::u16string> lines = {u"", FileFindingsHeading(FilesNamed(file_findings_))};
  for (const FolderFinding& finding : file_findings_) lines.push_back(finding.text);
  return MemoText(lines);
}

std::u16string TForm1::SummaryWithFileFindings(const std::u16string& summary) const {
  if (file_findings_.empty()) return summary;
  const std::u16string count = FileFindingsCountLine(FilesNamed(file_findings_));
  return summary.empty() ? count : summary + u"\n" + count;
}

bool TForm1::ConfirmProgramFolders(InstallCommand command,
                                   const std::vector<FolderFinding>& findings) {
  std::vector<std::u16string> asked;
  for (const FolderFinding& finding : findings) {
    if (finding.kind == FindingKind::kProgramFolderMissing &&
        CommandInstallsInto(command, finding.setting_line)) {
      asked.push_back(finding.text);
    }
  }
  if (asked.empty()) return true;
  asking_ = true;
  const bool yes = AskYesOrNo(window(), ProgramFolderQuestion(asked), kProgramFolderCaption,
                              QuestionIcon::kWarning);
  asking_ = false;
  // The window may have gone meanwhile (closed while the box was up).
  return yes && window();
}

void TForm1::KeepFileFindings(const std::vector<FolderFinding>& findings) {
  const std::vector<FolderFinding> now = FileFindingsOf(findings);
  if (SameFindings(now, file_findings_)) return;
  // The memo's notes are what the completion box points to: bring them up
  // to date (and the waiting files with them).
  ShowWaitingFiles(findings);
}

void TForm1::FormClose() {
  if (!Busy()) {
    DestroyWindow(window());
    return;
  }
  // Breaking off would leave a record file or a text copy half-written, so
  // the install runs to its end and the window closes then.
  if (closing_) return;
  closing_ = true;
  ShowClosingNote();
}

// While an install waits for another one, the lower memo says so; when the
// wait ends it shows its text again.
void TForm1::ShowWaitingForInstall(bool waiting) {
  if (waiting) {
    memo2_before_wait_ = WindowText(memo2_);
    SetText(memo2_, kWaitingForInstallText);
    if (closing_) ShowClosingNote();
    return;
  }
  SetText(memo2_, memo2_before_wait_);
  if (closing_) ShowClosingNote();
}

void TForm1::ShowClosingNote() {
  std::u16string text = WindowText(memo2_);
  if (text.find(kClosingNote) != std::u16string::npos) return;
  if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, u"\r\n") != 0)) {
    text += u"\r\n";
  }
  text += kClosingNote;
  text += u"\r\n";
  SetText(memo2_, text);
  const int length = GetWindowTextLengthW(memo2_);
  SendMessageW(memo2_, EM_SETSEL, length, length);
  SendMessageW(memo2_, EM_SCROLLCARET, 0, 0);
}

LRESULT TForm1::OnQueryEndSession() {
  // Windows shows the reason, given when the install started, and lets the
  // user wait for it or shut down all the same.
  return Busy() ? FALSE : TRUE;
}

void TForm1::OnEndSession(bool ending) {
  if (!ending || !Busy()) return;
  // The process ends when this returns: let the install finish first,
  // without waiting for anyone to read a box.
  session_ending_ = true;
  closing_ = true;
  worker_.Abandon();
  worker_.Finish();
}

void TForm1::OnBringForward() {
  if (IsIconic(window())) ShowWindow(window(), SW_RESTORE);
  // A box the window shows is what the user has to answer first.
  SetForegroundWindow(GetLastActivePopup(window()));
}

ConversionSettings TForm1::CurrentConversions() const {
  return ConversionSettingsNow(decimal_separator_);
}

void TForm1::Button1Click() { StartJournaledInstall(InstallCommand::kOrvane, 1); }

void TForm1::Button2Click() { StartJournaledInstall(InstallCommand::kDzh, 1); }

void TForm1::Button3Click() { StartJournaledInstall(InstallCommand::kAll, 2); }

// Every button's install is journaled beside the location file, so that the
// system menu can take it back. The worker gets its own copy of the
// request; the OS layer keeps no state, and this thread does not use it
// while the install runs.
void TForm1::StartJournaledInstall(InstallCommand command, int commands) {
  if (asking_ || Busy()) return;
  RereadLocationIfChanged();
  // Before anything is written: what the folder listings tell. It opens no
  // file, so it is quick enough for the window's own thread.
  const std::vector<FolderFinding> findings = LookAtFolders(folders_, os_);
  if (!ConfirmProgramFolders(command, findings)) return;
  KeepFileFindings(findings);
  std::vector<std::u16string> left_out;
  if (!ConfirmUnexpectedFiles(command, findings, left_out)) return;
  InstallRequest request;
  request.command = command;
  request.folders = folders_;
  request.conversions = CurrentConversions();
  request.location_path = location_path_;
  request.left_out = std::move(left_out);
  LookForFailingLinesThenInstall(std::move(request), commands);
}

bool TForm1::ConfirmUnexpectedFiles(InstallCommand command,
                                    const std::vector<FolderFinding>& findings,
                                    std::vector<std::u16string>& left_out) {
  const std::vector<FolderFinding> unexpected = UnexpectedInstalls(command, findings);
  if (unexpected.empty()) return true;
  asking_ = true;
  const bool yes = AskYesOrNo(window(), UnexpectedFilesQuestion(unexpected), kLookCaption,
                              QuestionIcon::kWarning);
  asking_ = false;
  // The window may have gone meanwhile (closed while the box was up).
  if (!window()) return false;
  if (!yes) left_out = FilesToLeaveOut(unexpected);
  return true;
}

namespace {

// What the look on the worker leaves for the window thread.
struct FailingLinesLook {
  FailingLines lines;
  std::vector<std::u16string> tables;  // the waiting tables, as the check tells them
  std::u16string failure;  // what stopped the look; nothing is installed then
};

}  // namespace

void TForm1::LookForFailingLinesThenInstall(InstallRequest request, int commands) {
  auto look = std::make_shared<FailingLinesLook>();
  auto work = [look, request, &os = os_](ImportProgress& progress) {
    try {
      look->lines = LookForFailingLines(request.folders, request.conversions, os,
                                        request.command, request.left_out, &progress);
      // The tables 整理 can write, .csv and .txt: asked about before the
      // failing lines, which a .txt table would otherwise be among.
      look->tables = WaitingTableLines(request.folders, request.conversions, os);
    } catch (const std::exception& error) {
      look->failure = MessageOfException(error);
    }
  };
  auto done = [this, look, request, commands] {
    if (!look->failure.empty()) {
      ShowStandardErrorBox(window(), look->failure);
      return;
    }
    if (!ConfirmWaitingTables(look->tables, request)) return;
    if (look->lines.count > 0) {
      asking_ = true;
      const bool yes = AskYesOrNo(window(), FailingLinesQuestion(look->lines), kLookCaption,
                                  QuestionIcon::kWarning);
      asking_ = false;
      if (!window() || closing_) return;
      if (!yes) {
        // Nothing written: the check's window shows every problem instead.
        check_window_.Show(window(), request.folders, request.conversions);
        return;
      }
    }
    RunInstall(request, commands);
  };
  RunInBackground(std::move(work), std::move(done));
}

bool TForm1::ConfirmWaitingTables(const std::vector<std::u16string>& tables,
                                  const InstallRequest& request) {
  if (tables.empty()) return true;
  std::u16string question = kTablesWaitingHeading;
  for (const std::u16string& line : tables) question += u"\n" + line;
  question += u"\n\n";
  question += kTablesWaitingQuestion;
  asking_ = true;
  const bool open = AskYesOrNoDefaultYes(window(), question, kLookCaption, QuestionIcon::kQuestion);
  asking_ = false;
  if (!window() || closing_) return false;
  if (!open) return true;
  table_window_.Show(window(), request.folders, request.conversions);
  return false;
}

void TForm1::ShowTableWindow(std::vector<std::u16string> dropped) {
  table_window_.Show(window(), folders_, CurrentConversions(), std::move(dropped));
}

void TForm1::RunInstall(InstallRequest request, int commands) {
  install_request_ = request;
  correct_orvane_wanted_ = false;
  correct_dzh_wanted_ = false;
  StartWork(commands, [request, &os = os_, &mailbox = activity_mailbox_, window = window()](
                             ImportProgress& progress,
                             const WorkerThread::OutcomeSink& show) mutable {
    ActivityForwarding forwarding(progress, mailbox, window);
    request.progress = &forwarding;
    RunJournaledInstall(request, os, show);
  });
}

void TForm1::OnActivityReported() {
  std::optional<InstallActivity> activity = activity_mailbox_.Take();
  if (!activity || !Busy()) return;
  activity_waiting_ = std::move(activity);
  if (activity_timer_) return;  // the timer shows it
  const ULONGLONG since = GetTickCount64() - activity_shown_at_;
  if (since >= kActivityEveryMs) {
    ShowActivity(*activity_waiting_);
    return;
  }
  activity_timer_ =
      SetTimer(window(), kActivityTimerId, static_cast<UINT>(kActivityEveryMs - since), nullptr) != 0;
  if (!activity_timer_) ShowActivity(*activity_waiting_);
}

void TForm1::OnActivityTimer() {
  KillTimer(window(), kActivityTimerId);
  activity_timer_ = false;
  if (activity_waiting_ && Busy()) ShowActivity(*activity_waiting_);
}

void TForm1::ShowActivity(InstallActivity activity) {
  activity_waiting_.reset();
  activity_shown_at_ = GetTickCount64();
  // Once the window has been closed, the closing note is the memo's last word.
  if (closing_) return;
  if (!showing_activity_) {
    memo2_before_activity_ = WindowText(memo2_);
    showing_activity_ = true;
  }
  std::u16string text = memo2_before_activity_;
  if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, u"\r\n") != 0)) {
    text += u"\r\n";
  }
  SetText(memo2_, text + ActivityText(activity) + u"\r\n");
  const int length = GetWindowTextLengthW(memo2_);
  SendMessageW(memo2_, EM_SETSEL, length, length);
  SendMessageW(memo2_, EM_SCROLLCARET, 0, 0);
}

void TForm1::EndActivity() {
  if (activity_timer_) KillTimer(window(), kActivityTimerId);
  activity_timer_ = false;
  activity_waiting_.reset();
  activity_mailbox_.Take();  // a report of the command that has ended
  if (!showing_activity_) return;
  showing_activity_ = false;
  SetText(memo2_, memo2_before_activity_);
  if (closing_) ShowClosingNote();
}

void TForm1::StartWork(int commands, WorkerThread::Work work) {
  if (Busy()) return;
  worker_.Start(window(), std::move(work));
  meter_ = ProgressMeter(commands);
  ShowInstallControls(true);
}

void TForm1::OnWorkerEvents() {
  // A box shown for an outcome runs a message loop, which may call this
  // again: each event is taken once, so nothing is handled twice.
  while (std::optional<WorkerEvent> event = worker_.TakeEvent()) {
    switch (event->kind) {
      case WorkerEvent::Kind::kProgress:
        ShowProgress(meter_.Report(event->files_done, event->files_total, event->lines_done));
        break;
      case WorkerEvent::Kind::kWaitingForInstall:
        ShowWaitingForInstall(true);
        break;
      case WorkerEvent::Kind::kWaitOver:
        ShowWaitingForInstall(false);
        break;
      case WorkerEvent::Kind::kOutcome:
        OnCommandEnded(event->outcome);
        worker_.OutcomeShown();
        break;
      case WorkerEvent::Kind::kEnded:
        OnWorkEnded();
        return;
    }
  }
}

void TForm1::OnCommandEnded(const CommandResult& result) {
  EndActivity();
  ShowProgress(meter_.CommandEnded());
  if (GetForegroundWindow() != window()) {
    FLASHWINFO flash{sizeof(flash), window(), FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
  }
  // The files it read are listed again at the end, marked as installed;
  // the notice of an empty source folder stays as the command gave it.
  if (result.outcome != CommandOutcome::kNoSourceFiles) {
    for (const SourceFileSummary& file : result.summary.files) installed_files_.insert(file.name);
    refresh_after_work_ = true;
  }
  if (session_ending_) return;
  // After a close the window goes when the install has ended, and that is
  // the sign it has; a failure is still shown, so none goes unseen.
  if (closing_ && result.outcome != CommandOutcome::kFailed) return;
  ReportingErrors([&] { ShowOutcome(result); });
}

void TForm1::OnWorkEnded() {
  worker_.Finish();
  EndActivity();
  ShowInstallControls(false);
  if (closing_) {
    job_done_ = nullptr;
    DestroyWindow(window());
    return;
  }
  if (refresh_after_work_) {
    refresh_after_work_ = false;
    ReportingErrors([this] { ShowWaitingFiles(); });
  }
  // After an install whose boxes asked for it: its correction, before
  // anything else takes the worker.
  if (!job_done_ && StartCorrection()) return;
  RunJobDone();
}

bool TForm1::StartCorrection() {
  const std::optional<InstallCommand> command = CorrectionCommand(
      install_request_.command, correct_orvane_wanted_, correct_dzh_wanted_);
  correct_orvane_wanted_ = false;
  correct_dzh_wanted_ = false;
  if (!command) return false;
  auto results = std::make_shared<std::vector<CommandResult>>();
  auto work = [results, request = CorrectionRequest(install_request_, *command),
               &os = os_](ImportProgress& progress) mutable {
    request.progress = &progress;
    RunJournaledInstall(request, os,
                        [&](const CommandResult& result) { results->push_back(result); });
  };
  auto done = [this, results] {
    ShowCorrectionResults(window(), *results, decimal_separator_);
    // The text copies were written again; the history has one more entry.
    ShowWaitingFiles();
    history_window_.Reread();
  };
  return RunInBackground(std::move(work), std::move(done));
}

void TForm1::OfferCorrection(const CommandResult& result) {
  const bool orvane = result.summary.label == kOrvaneImportLabel;
  const std::u16string summary =
      SummaryWithFileFindings(SummaryBeforeCorrectionOffer(result.summary));
  // After a yes to the Orvane half, a one-click install corrects DZH with it.
  if (!orvane && correct_orvane_wanted_) {
    ShowInformationBox(
        window(),
        InstalledBoxText(kInstalledText, summary + u"\n" + CorrectionComingText(result.summary)),
        kInstalledCaption);
    return;
  }
  const bool yes = AskYesOrNo(
      window(),
      InstalledBoxText(kInstalledText, summary) + u"\n\n" + CorrectionOfferText(result.summary),
      kInstalledCaption, QuestionIcon::kQuestion);
  (orvane ? correct_orvane_wanted_ : correct_dzh_wanted_) = yes;
}

bool TForm1::RunInBackground(std::function<void(ImportProgress& progress)> work,
                             std::function<void()> done) {
  if (Busy() || closing_) return false;
  // The moving bar first: a job is never shown, even for an instant, as
  // an install's bar.
  ShowJobProgress(true);
  StartWork(1, [work = std::move(work)](ImportProgress& progress,
                                           const WorkerThread::OutcomeSink&) { work(progress); });
  job_done_ = std::move(done);
  return true;
}

// A job's end on the window thread; `done` may start the next job. After
// an install the history window, if open, reads the journal again.
void TForm1::RunJobDone() {
  if (!job_done_) {
    history_window_.Reread();
    return;
  }
  std::function<void()> done = std::move(job_done_);
  job_done_ = nullptr;
  ShowJobProgress(false);
  ReportingErrors(done);
}

// A job cannot tell how far it has come: the bar runs to and fro instead.
void TForm1::ShowJobProgress(bool job) {
  const LONG_PTR style = GetWindowLongPtrW(progress_bar_, GWL_STYLE);
  SetWindowLongPtrW(progress_bar_, GWL_STYLE, job ? (style | PBS_MARQUEE) : (style & ~PBS_MARQUEE));
  SendMessageW(progress_bar_, PBM_SETMARQUEE, job ? TRUE : FALSE, 0);
}

// The system menu's own items too, and the history window's undo: nothing
// is taken back or looked at while an install or a job runs.
void TForm1::ShowJobsRunning(bool running) {
  if (HMENU menu = GetSystemMenu(window(), FALSE)) {
    for (const unsigned item : {kUndoMenuId, kHistoryMenuId, kStockMenuId, kCheckMenuId,
                                kCorrectMenuId, kTableMenuId, kSeriesMenuId,
                                kOpenDataFolderMenuId,
                                kOpenLocationFileMenuId}) {
      EnableMenuItem(menu, item, MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
    }
  }
  history_window_.SetBusy(running);
}

void TForm1::ShowInstallControls(bool installing) {
  if (installing) {
    const HWND focus = GetFocus();
    install_focus_ = focus && IsChild(window(), focus) ? focus : nullptr;
    ShutdownBlockReasonCreate(window(), WideText(kShutdownBlockReason));
    ShowProgress(0);
    ShowWindow(progress_bar_, SW_SHOWNA);
  } else {
    ShowWindow(progress_bar_, SW_HIDE);
    taskbar_.Hide();
    ShutdownBlockReasonDestroy(window());
  }
  for (HWND button : {button1_, button2_, button3_}) EnableWindow(button, installing ? FALSE : TRUE);
  ShowJobsRunning(installing);
  if (!installing && install_focus_ && IsWindow(install_focus_)) {
    // Back to where the user was, now or when the window is activated again.
    if (GetActiveWindow() == window()) {
      SetFocus(install_focus_);
    } else {
      last_focus_ = install_focus_;
    }
  }
}

void TForm1::ShowProgress(int position) {
  SendMessageW(progress_bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  taskbar_.Show(position, ProgressMeter::kRange);
}

void TForm1::ShowOutcome(const CommandResult& result) {
  switch (result.outcome) {
    case CommandOutcome::kInstalled:
      if (install_request_.conflict == DayConflict::kKeepFirst && OffersCorrection(result)) {
        OfferCorrection(result);
        break;
      }
      ShowInformationBox(
          window(),
          InstalledBoxText(kInstalledText,
                           SummaryWithFileFindings(InstallSummaryText(result.summary))),
          kInstalledCaption);
      break;
    case CommandOutcome::kNoSourceFiles: {
      // The notice stays as it is; the notes on the files (one not read,
      // say) come after it.
      const std::u16string notes = FileFindingsMemoText();
      SetText(memo2_, notes.empty() ? result.notice : result.notice + u"\r\n" + notes);
      break;
    }
    case CommandOutcome::kFailed:
      // Owned by this window, whose command failed, also when the user is
      // in another program when it ends.
      ShowStandardErrorBox(window(), result.error.message,
                           ExplainFailure(result, decimal_separator_, Audience::kWindow));
      break;
  }
}

void TForm1::OnSystemCommand(WPARAM item) {
  // Undo changes record files: not while this window's own install runs.
  if (Busy()) return;
  ReportingErrors([this] { RereadLocationIfChanged(); });
  if (item == kOpenDataFolderMenuId) {
    ReportingErrors([this] { OpenDataFolder(); });
    return;
  }
  if (item == kOpenLocationFileMenuId) {
    ReportingErrors([this] { OpenLocationFile(); });
    return;
  }
  if (item == kCheckMenuId) {
    check_window_.Show(window(), folders_, CurrentConversions());
    return;
  }
  if (item == kTableMenuId) {
    ShowTableWindow();
    return;
  }
  if (item == kSeriesMenuId) {
    series_window_.Show(window(), folders_, location_path_);
    return;
  }
  if (item == kCorrectMenuId) {
    correct_window_.Show(window(), folders_, CurrentConversions(), location_path_);
    return;
  }
  if (item == kStockMenuId) {
    ReportingErrors([this] { ShowStockWindow(); });
  } else if (item == kUndoMenuId) {
    ReportingErrors([this] { UndoLastInstall(); });
  } else {
    ReportingErrors([this] { ShowInstallHistory(); });
  }
}

// Asks first, naming the install and what it would take back; ends with a
// box saying what was taken back, or why nothing was. Both the look and the
// undo run on the worker, so the window answers meanwhile.
void TForm1::UndoLastInstall() {
  UndoRequest request;
  request.location_path = location_path_;
  request.folders = folders_;
  // The text copies it removed are no longer waiting, nor its files installed.
  TakeBackInstall(window(), *this, os_, request, [this] {
    installed_files_.clear();
    ShowWaitingFiles();
  });
}

void TForm1::ShowInstallHistory() { history_window_.Show(window(), location_path_, folders_); }

void TForm1::ShowStockWindow() {
  if (!stock_window_) {
    stock_window_ = std::make_unique<StockWindow>(instance(), os_, *this, folders_, location_path_);
  }
  stock_window_->Open(window());
}

void TForm1::OpenDataFolder() {
  const std::u16string& folder = folders_.SourceDir;
  if (folder.empty() || !os_.FolderExists(folder)) {
    ShowWarningBox(window(), kNoDataFolderText + (folder.empty() ? location_path_ : folder),
                   kOpenFailedCaption);
    return;
  }
  if (!OpenInShell(window(), folder)) {
    ShowWarningBox(window(), kOpenFailedText + folder, kOpenFailedCaption);
  }
}

void TForm1::OpenLocationFile() {
  if (!os_.FileExists(location_path_)) {
    ShowInformationBox(window(), kLocationMissingText, kLocationMissingCaption);
    return;
  }
  if (!OpenInShell(window(), location_path_)) {
    ShowWarningBox(window(), kOpenFailedText + location_path_, kOpenFailedCaption);
  }
}

void TForm1::OnDropFiles(HDROP drop) {
  std::vector<std::u16string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::u16string path(length + 1, u'\0');
    DragQueryFileW(drop, i, reinterpret_cast<wchar_t*>(path.data()), length + 1);
    path.resize(length);
    paths.push_back(std::move(path));
  }
  DragFinish(drop);
  if (paths.empty()) return;
  if (Busy() || asking_) {
    ShowWarningBox(window(), kDropBusyText, kDropCaption);
    return;
  }
  RereadLocationIfChanged();
  // Which dropped file is a table is the engine's rule, read on the worker:
  // 整理表格 looks at a table where it lies and writes its source file into
  // the data folder; the rest are copied.
  struct Sorted {
    std::vector<std::u16string> tables;
    std::vector<std::u16string> others;
  };
  auto sorted = std::make_shared<Sorted>();
  auto work = [sorted, paths = std::move(paths), folders = folders_,
               conversions = CurrentConversions(), &os = os_](ImportProgress&) {
    for (const std::u16string& path : paths) {
      bool table = false;
      try {
        table = IsTableFile(os, folders, conversions, path);
      } catch (const std::exception&) {
        table = false;  // unreadable here: the copy tells what is wrong
      }
      (table ? sorted->tables : sorted->others).push_back(path);
    }
  };
  auto done = [this, sorted] {
    if (!window() || closing_) return;
    PlaceDroppedFiles(std::move(sorted->others), std::move(sorted->tables));
  };
  RunInBackground(std::move(work), std::move(done));
}

void TForm1::PlaceDroppedFiles(std::vector<std::u16string> paths,
                               std::vector<std::u16string> tables) {
  std::vector<DroppedFile> planned =
      PlanDroppedFiles(paths, folders_.SourceDir, os_.PathsIgnoreLetterCase());
  std::vector<DroppedFile> copied;
  std::vector<std::u16string> not_copied;
  for (DroppedFile& file : planned) {
    if (file.target.empty()) {
      not_copied.push_back(file.refusal);
      continue;
    }
    if (os_.FileExists(file.target)) {
      asking_ = true;
      const bool replace = AskYesOrNo(window(), DropReplaceQuestion(ShownName(file.name)),
                                      kDropCaption, QuestionIcon::kQuestion);
      asking_ = false;
      if (!window()) return;  // closed while the box was up
      if (!replace) {
        not_copied.push_back(DropKeptText(ShownName(file.name)));
        continue;
      }
    }
    copied.push_back(std::move(file));
  }
  CopyDroppedFiles(std::move(copied), std::move(not_copied), std::move(tables));
}

void TForm1::CopyDroppedFiles(std::vector<DroppedFile> files,
                              std::vector<std::u16string> not_copied,
                              std::vector<std::u16string> tables) {
  struct Copies {
    std::vector<DroppedFile> files;
    std::vector<std::u16string> not_copied;
  };
  auto copies = std::make_shared<Copies>(Copies{std::move(files), std::move(not_copied)});
  // The tables' window opens once the copies are done: its look runs on
  // the same worker.
  const auto tell = [this, copies, tables = std::move(tables)] {
    ShowWaitingFiles();
    if (!copies->not_copied.empty()) {
      std::u16string text = kDropNotCopiedHeading;
      for (const std::u16string& line : copies->not_copied) text += u"\n" + line;
      ShowWarningBox(window(), text, kDropCaption);
    }
    if (!tables.empty() && window()) ShowTableWindow(tables);
  };
  if (copies->files.empty()) {
    tell();
    return;
  }
  const bool started = RunInBackground(
      [copies, &os = os_](ImportProgress&) {
        for (const DroppedFile& file : copies->files) {
          const Error error = CopyDroppedFile(os, file);
          if (error.failed()) copies->not_copied.push_back(error.message);
        }
      },
      tell);
  if (!started) ShowWarningBox(window(), kDropBusyText, kDropCaption);
}

}  // namespace velmora
