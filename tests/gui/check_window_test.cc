// The 检查源文件 window, driven from outside as a user would use it: opened
// through its system-menu command, its report compared with what
// velmora-install.exe's check prints for the same folders, the folders
// compared before and after, its buttons and keys, and its texts measured at
// 100 %, 150 % and 200 %. Screenshots go into VELMORA_SCREENSHOTS.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/tool_windows/check_window_ids.h"
#include "app/tool_windows/check_window_texts.h"
#include "install/install_texts.h"
#include "tests/cli/run_program.h"
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"
#include "tests/gui/window_test_fixture.h"

namespace velmora::gui {
namespace {

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::u16string Utf16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }

// The window's first size, at 96 dpi, as it opens.
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 420;

// Every file below `folder` with its bytes, by path relative to it.
using Tree = std::map<std::wstring, std::string>;
void ReadTree(const std::wstring& folder, const std::wstring& relative, Tree& tree) {
  for (const std::wstring& name : FolderEntries(folder)) {
    const std::wstring path = folder + L"\\" + name;
    const std::wstring key = relative + name;
    if (FileExists(path)) {
      tree[key] = ReadBytes(path).value_or("<unreadable>");
    } else {
      tree[key + L"\\"] = "";
      ReadTree(path, key + L"\\", tree);
    }
  }
}

RECT ClientRectOn(HWND control, HWND window) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != FALSE;
}

// A week of one stock, with what the check finds: a date that does not
// convert, a value that does not, an empty value; a DZH series with a bad
// date; and a spreadsheet the install does not read.
void WriteSources(const std::wstring& source_dir) {
  const std::pair<const wchar_t*, std::wstring> files[] = {
      {L"5abc.txt",
       L"1 600000 20170807 1.25\r\n1 600000 2017x807 2\r\n1 600000 20170809 1,5\r\n"
       L"1 600000 20170810 \r\n"},
      {L"资金流向.txt", L"sh600000\t2017-08-07\t3.5\r\nsh600000\t2017/x8/07\t4\r\n"},
      {L"资金流向.xls", L"not a text file\r\n"},
  };
  for (const auto& [name, text] : files) {
    ASSERT_TRUE(WriteBytes(source_dir + name, AnsiBytes(text))) << Narrow(name);
  }
}

class CheckWindowTest : public WindowTest {
 protected:
  void SetUpCase() override {
    folder_ = CaseRoot(L"CheckWindow.");
    scratch_ = folder_ + L".scratch";
    ASSERT_TRUE(RemoveTree(folder_));
    ASSERT_TRUE(RemoveTree(scratch_));
    for (const wchar_t* sub : {L"Orvane\\t0002", L"DZH\\userdata", L"source"}) {
      ASSERT_TRUE(MakeFolders(Path(sub)));
    }
    ASSERT_TRUE(MakeFolders(scratch_));
    const std::wstring location = L"股票软件安装位置\r\n\r\nOrvane：\r\n" + Path(L"Orvane") +
                                  L"\r\n大智慧：\r\n" + Path(L"DZH") + L"\r\n数据：\r\n" +
                                  SourceDir() + L"\r\n";
    ASSERT_TRUE(WriteBytes(LocationPath(), AnsiBytes(location)));
    WriteSources(SourceDir());
  }

  std::wstring Path(const std::wstring& relative) const { return folder_ + L"\\" + relative; }
  std::wstring SourceDir() const { return Path(L"source\\"); }
  std::wstring LocationPath() const { return Path(L"股软位置.ini"); }

  // 400 stocks of 1,000 days each in one numbered file: long enough to
  // watch a check or an install run.
  void WriteLongSource() {
    std::string source;
    char line[64];
    for (int stock = 0; stock < 400; ++stock) {
      for (int day = 0; day < 1000; ++day) {
        std::snprintf(line, sizeof(line), "1 %06d %04d%02d%02d %d.5\r\n", 600000 + stock,
                      2000 + day / 336, 1 + day / 28 % 12, 1 + day % 28, day % 97);
        source += line;
      }
    }
    ASSERT_TRUE(WriteBytes(SourceDir() + L"7long.txt", source));
  }

  HWND StartVelmora() {
    EXPECT_TRUE(CopyFileW(paths_.velmora_exe.c_str(), Path(L"Velmora.exe").c_str(), FALSE));
    process_ = std::make_unique<VelmoraProcess>();
    EXPECT_TRUE(process_->Start(Path(L"Velmora.exe"), folder_));
    HWND main = process_->WaitForMainWindow(true);
    EXPECT_TRUE(main) << "the main window did not show";
    return main;
  }

  // Chooses 检查源文件… as the system menu chooses it: WM_SYSCOMMAND with its
  // id (another process cannot open the window's menu).
  HWND OpenCheckWindow(HWND main) {
    if (!PostMessageW(main, WM_SYSCOMMAND, kCheckMenuId, 0)) return nullptr;
    HWND window = process_->WaitForOwnWindow(Wide(kCheckCaption));
    EXPECT_TRUE(window) << "no window captioned " << Narrow(Wide(kCheckCaption));
    if (window) {
      EXPECT_EQ(GetWindow(window, GW_OWNER), main);
    }
    return window;
  }

  // The report once the check has ended, when it is other than `earlier`.
  // Read until two reads agree: a text read while it is being replaced can
  // come back cut to the old text's length.
  std::wstring WaitForReport(HWND window, const std::wstring& earlier = L"") {
    HWND report = GetDlgItem(window, kCheckReportId);
    const ULONGLONG deadline = GetTickCount64() + 30000;
    std::wstring text;
    do {
      text = WindowTextOf(report).value_or(L"");
      // 重新检查 is enabled again once the check has ended.
      if (!text.empty() && text != Wide(kCheckRunningText) && text != earlier &&
          IsWindowEnabled(GetDlgItem(window, kRecheckButtonId))) {
        Sleep(100);
        if (WindowTextOf(report).value_or(L"") == text) return text;
      }
      Sleep(50);
    } while (GetTickCount64() < deadline);
    ADD_FAILURE() << "no report came: " << Narrow(text);
    return text;
  }

  // What `velmora-install check` prints for the same location file after
  // its first line, the run's time and command, which only the console's
  // log needs: as UTF-8 with CR LF.
  std::string ConsoleCheck() {
    const testing::ProgramRun run = testing::RunProgram(
        testing::InstallerProgram(), {u"check", u"--location", Utf16(LocationPath())},
        Utf16(scratch_));
    const size_t first_line_end = run.out.find('\n');
    EXPECT_NE(first_line_end, std::string::npos) << run.out;
    EXPECT_EQ(run.out.rfind("20", 0), 0u) << "no time first: " << run.out;
    return first_line_end == std::string::npos ? run.out : run.out.substr(first_line_end + 1);
  }

  Tree CaseTree() const {
    Tree tree;
    ReadTree(folder_, L"", tree);
    return tree;
  }

  void SaveScreenshot(HWND window, const std::wstring& name) {
    if (paths_.screenshot_folder.empty()) return;
    // Painted before the pixels are taken.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);
    EXPECT_TRUE(SaveWindowScreenshot(window, paths_.screenshot_folder + L"\\" + name))
        << Narrow(name);
  }

  // Posts a key press to the window's focus, as the keyboard would queue it.
  void PressKey(WPARAM key) {
    HWND focus = process_->FocusWindow();
    ASSERT_TRUE(focus) << "nothing has the focus";
    ASSERT_TRUE(PostMessageW(focus, WM_KEYDOWN, key, 1));
    ASSERT_TRUE(PostMessageW(focus, WM_KEYUP, key, 0xC0000001));
  }

  // Presses `keys` in turn and lets them go in the reverse order, through
  // SendInput, to the foreground window.
  static void TypeKeys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      inputs.push_back(input);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = *key;
      input.ki.dwFlags = KEYEVENTF_KEYUP;
      inputs.push_back(input);
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)),
              inputs.size());
  }

  bool WaitUntilGone(HWND window) {
    for (int waited = 0; waited < 5000; waited += 20) {
      if (!IsWindow(window) || !IsWindowVisible(window)) return true;
      Sleep(20);
    }
    return false;
  }

  std::wstring folder_;
  std::wstring scratch_;
};

TEST_F(CheckWindowTest, ShowsWhatTheConsoleCheckPrintsAndChangesNothing) {
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  const Tree before = CaseTree();
  HWND window = OpenCheckWindow(main);
  ASSERT_TRUE(window);
  const std::wstring report = WaitForReport(window);
  EXPECT_EQ(CaseTree(), before) << "the check changed the folders";
  const std::string console = ConsoleCheck();
  EXPECT_EQ(Narrow(report), console);
  // What the check found, each with its line.
  for (const char* part : {"5abc.txt:2: ", "5abc.txt:3: ", "资金流向.txt:2: ", "检查完毕："}) {
    EXPECT_NE(Narrow(report).find(part), std::string::npos) << part << "\n" << Narrow(report);
  }
  SaveScreenshot(window, L"check-window.bmp");

  // 复制 puts the whole report on the clipboard.
  ASSERT_TRUE(OpenClipboard(nullptr) && EmptyClipboard() && CloseClipboard());
  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kCheckCopyButtonId), BM_CLICK, 0, 0));
  std::optional<std::wstring> copied;
  for (int waited = 0; waited < 5000 && !copied; waited += 50) {
    Sleep(50);
    copied = ClipboardText();
  }
  EXPECT_EQ(Narrow(copied.value_or(L"<nothing>")), Narrow(report));

  // 重新检查 reads the files again: the two bad lines corrected, the report
  // is the console's again.
  ASSERT_TRUE(WriteBytes(SourceDir() + L"5abc.txt",
                         AnsiBytes(L"1 600000 20170807 1.25\r\n1 600000 20170808 2\r\n")));
  ASSERT_TRUE(WriteBytes(SourceDir() + L"资金流向.txt",
                         AnsiBytes(L"sh600000\t2017-08-07\t3.5\r\nsh600000\t2017-08-08\t4\r\n")));
  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kRecheckButtonId), BM_CLICK, 0, 0));
  const std::wstring again = WaitForReport(window, report);
  EXPECT_EQ(Narrow(again), ConsoleCheck());
  EXPECT_EQ(Narrow(again).find("5abc.txt:2: "), std::string::npos) << Narrow(again);

  // 关闭 closes it; the main window stays.
  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kCheckCloseButtonId), BM_CLICK, 0, 0));
  EXPECT_TRUE(WaitUntilGone(window));
  DWORD elapsed = 0;
  EXPECT_TRUE(process_->Answers(200, &elapsed));
  ExpectCleanExit(*process_);
}

TEST_F(CheckWindowTest, KeysMoveAlongTheControlsPressTheButtonsAndClose) {
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  HWND window = OpenCheckWindow(main);
  ASSERT_TRUE(window);
  WaitForReport(window);
  // Choosing the item again brings the same window forward.
  ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, kCheckMenuId, 0));
  Sleep(300);
  EXPECT_EQ(process_->OwnWindow(Wide(kCheckCaption)), window);
  WaitForReport(window);

  // Tab goes round the view and the three buttons in order.
  const int tab_order[] = {kCheckReportId, kRecheckButtonId, kCheckCopyButtonId,
                           kCheckCloseButtonId, kCheckReportId};
  ASSERT_EQ(process_->FocusWindow(), GetDlgItem(window, tab_order[0]));
  for (size_t i = 1; i < std::size(tab_order); ++i) {
    PressKey(VK_TAB);
    Sleep(100);
    EXPECT_EQ(process_->FocusWindow(), GetDlgItem(window, tab_order[i])) << "after Tab " << i;
  }
  // Shift+Tab goes back, and Ctrl+A in the view selects the whole report:
  // typed through the system's input, which sets the keys' state.
  ASSERT_EQ(GetForegroundWindow(), window);
  TypeKeys({VK_SHIFT, VK_TAB});
  Sleep(100);
  EXPECT_EQ(process_->FocusWindow(), GetDlgItem(window, kCheckCloseButtonId));
  TypeKeys({VK_TAB});
  Sleep(100);
  HWND view = GetDlgItem(window, kCheckReportId);
  ASSERT_EQ(process_->FocusWindow(), view);
  TypeKeys({VK_CONTROL, 'A'});
  Sleep(100);
  DWORD_PTR selection = 0;
  ASSERT_TRUE(SendMessageTimeoutW(view, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &selection));
  EXPECT_EQ(LOWORD(selection), 0);
  EXPECT_EQ(HIWORD(selection), WindowTextOf(view).value_or(L"").size());

  // Enter in the view presses the default button, 关闭.
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntilGone(window)) << "Enter did not close the window";

  // Esc closes it, and nothing else.
  window = OpenCheckWindow(main);
  ASSERT_TRUE(window);
  WaitForReport(window);
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(WaitUntilGone(window)) << "Esc did not close the window";
  EXPECT_TRUE(process_->MainWindow());
  ExpectCleanExit(*process_);
}

// A long check runs as the main window's job: both windows answer within
// 200 ms throughout, the main window's buttons are disabled and its bar
// shows until the report is there.
TEST_F(CheckWindowTest, BothWindowsAnswerWhileALongCheckRuns) {
  WriteLongSource();
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  if (!PostMessageW(main, WM_SYSCOMMAND, kCheckMenuId, 0)) FAIL() << "cannot choose the item";
  HWND window = process_->WaitForOwnWindow(Wide(kCheckCaption));
  ASSERT_TRUE(window);
  HWND view = GetDlgItem(window, kCheckReportId);
  int samples = 0;
  DWORD slowest = 0;
  int idle_samples = 0;  // the buttons enabled or the bar hidden while the check ran
  const ULONGLONG deadline = GetTickCount64() + 60000;
  while (GetTickCount64() < deadline) {
    const std::wstring text = WindowTextOf(view).value_or(L"");
    if (!text.empty() && text != Wide(kCheckRunningText)) break;
    for (HWND target : {main, window}) {
      const ULONGLONG start = GetTickCount64();
      DWORD_PTR result = 0;
      EXPECT_TRUE(SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 200, &result));
      slowest = std::max(slowest, static_cast<DWORD>(GetTickCount64() - start));
    }
    if (IsWindowEnabled(process_->ControlWindow(kButton3Id)) ||
        !IsWindowVisible(process_->ControlWindow(kProgressBarId))) {
      ++idle_samples;
    }
    ++samples;
    Sleep(50);
  }
  const std::wstring report = WaitForReport(window);
  std::printf("%d samples, slowest answer %lu ms\n", samples, static_cast<unsigned long>(slowest));
  EXPECT_GE(samples, 5) << "the check was over too soon to watch";
  EXPECT_LE(slowest, 200u);
  // The first sample may come before the job has started.
  EXPECT_LE(idle_samples, 1);
  EXPECT_EQ(Narrow(report), ConsoleCheck());
  EXPECT_TRUE(IsWindowEnabled(process_->ControlWindow(kButton3Id)));
  EXPECT_FALSE(IsWindowVisible(process_->ControlWindow(kProgressBarId)));
  ExpectCleanExit(*process_);
}

// Closed while its check runs, the window goes at once; the check ends
// unseen, and the window opened again checks anew.
TEST_F(CheckWindowTest, ClosedDuringItsCheckItGoesAndOpensAgainLater) {
  WriteLongSource();
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  HWND window = OpenCheckWindow(main);
  ASSERT_TRUE(window);
  ASSERT_EQ(Narrow(WindowTextOf(GetDlgItem(window, kCheckReportId)).value_or(L"")),
            Narrow(Wide(kCheckRunningText)));
  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kCheckReportId), WM_KEYDOWN, VK_ESCAPE, 1));
  EXPECT_TRUE(WaitUntilGone(window));
  // The job's end enables the buttons again.
  for (int waited = 0; waited < 30000 && !IsWindowEnabled(process_->ControlWindow(kButton3Id));
       waited += 50) {
    Sleep(50);
  }
  ASSERT_TRUE(IsWindowEnabled(process_->ControlWindow(kButton3Id)));
  DWORD elapsed = 0;
  EXPECT_TRUE(process_->Answers(200, &elapsed));
  EXPECT_FALSE(process_->OwnWindow(Wide(kCheckCaption)));
  window = OpenCheckWindow(main);
  ASSERT_TRUE(window);
  EXPECT_EQ(Narrow(WaitForReport(window)), ConsoleCheck());
  ExpectCleanExit(*process_);
}

// 重新检查 during an install checks nothing and says why; after the
// install it checks again.
TEST_F(CheckWindowTest, RecheckDuringAnInstallSaysWhyItWaits) {
  WriteLongSource();
  ASSERT_TRUE(DeleteFileW((SourceDir() + L"5abc.txt").c_str()));  // it would stop the install
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  HWND window = OpenCheckWindow(main);
  ASSERT_TRUE(window);
  const std::wstring first = WaitForReport(window);
  ASSERT_TRUE(process_->Click(kButton1Id));
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (IsWindowEnabled(process_->ControlWindow(kButton1Id)) && GetTickCount64() < deadline) {
    Sleep(5);
  }
  ASSERT_FALSE(IsWindowEnabled(process_->ControlWindow(kButton1Id))) << "no install started";
  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kRecheckButtonId), BM_CLICK, 0, 0));
  EXPECT_EQ(Narrow(WaitForReport(window, first)), Narrow(Wide(kCheckBusyText)));

  std::optional<MessageBoxInfo> box = process_->WaitForMessageBox(60000);
  ASSERT_TRUE(box) << "the install did not end";
  EXPECT_EQ(Narrow(box->caption), Narrow(Wide(kInstalledCaption))) << Narrow(box->text);
  ASSERT_TRUE(process_->PressOk(*box));
  for (int waited = 0; waited < 5000 && !IsWindowEnabled(process_->ControlWindow(kButton1Id));
       waited += 20) {
    Sleep(20);
  }
  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kRecheckButtonId), BM_CLICK, 0, 0));
  const std::wstring after = WaitForReport(window, Wide(kCheckBusyText));
  EXPECT_EQ(Narrow(after), ConsoleCheck());
  ExpectCleanExit(*process_);
}

// While a box of the main window is up (an install's completion box), the
// check window still takes its keys.
TEST_F(CheckWindowTest, KeysWorkWhileTheMainWindowShowsABox) {
  ASSERT_TRUE(WriteBytes(SourceDir() + L"5abc.txt", AnsiBytes(L"1 600000 20170807 1.25\r\n")));
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  HWND window = OpenCheckWindow(main);
  ASSERT_TRUE(window);
  WaitForReport(window);
  ASSERT_TRUE(process_->Click(kButton1Id));
  std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
  ASSERT_TRUE(box) << "no completion box";
  ASSERT_EQ(box->owner, main);
  // The user turns to the check window: it gets back its focus, the
  // report, and the keys as the keyboard queues them there.
  SetForegroundWindow(window);
  for (int waited = 0; waited < 2000 && process_->FocusWindow() != GetDlgItem(window, kCheckReportId);
       waited += 50) {
    Sleep(50);
  }
  ASSERT_EQ(process_->FocusWindow(), GetDlgItem(window, kCheckReportId));
  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kCheckReportId), WM_KEYDOWN, VK_TAB, 1));
  Sleep(200);
  EXPECT_EQ(process_->FocusWindow(), GetDlgItem(window, kRecheckButtonId));
  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kRecheckButtonId), WM_KEYDOWN, VK_ESCAPE, 1));
  EXPECT_TRUE(WaitUntilGone(window)) << "Esc did not close the window";
  EXPECT_TRUE(process_->PressOk(*box));
  ExpectCleanExit(*process_);
}

// Without a location file the window opens with no folders; its check
// names the missing file rather than an empty line of it.
TEST_F(CheckWindowTest, WithoutALocationFileTheCheckNamesIt) {
  ASSERT_TRUE(DeleteFileW(LocationPath().c_str()));
  ASSERT_TRUE(CopyFileW(paths_.velmora_exe.c_str(), Path(L"Velmora.exe").c_str(), FALSE));
  process_ = std::make_unique<VelmoraProcess>();
  ASSERT_TRUE(process_->Start(Path(L"Velmora.exe"), folder_));
  std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
  ASSERT_TRUE(box) << "no box for the missing location file";
  ASSERT_TRUE(process_->PressOk(*box));
  HWND main = process_->WaitForMainWindow(true);
  ASSERT_TRUE(main);
  HWND window = OpenCheckWindow(main);
  ASSERT_TRUE(window);
  const std::string report = Narrow(WaitForReport(window));
  EXPECT_NE(report.find("位置文件 \"" + Narrow(LocationPath()) + "\" 不存在"), std::string::npos)
      << report;
  EXPECT_EQ(report.find("行是空的"), std::string::npos) << report;
  ExpectCleanExit(*process_);
}

// The buttons fit their texts and the report wraps inside its view, at
// 100 %, 150 % and 200 %, measured in the window font at that scale.
TEST_F(CheckWindowTest, TextsFitAtEachScale) {
  for (const DWORD dpi : {96u, 144u, 192u}) {
    SCOPED_TRACE(::testing::Message() << dpi << " dpi");
    SystemDpiSetting setting(dpi);
    ASSERT_TRUE(setting.ok());
    HWND main = StartVelmora();
    ASSERT_TRUE(main);
    HWND window = OpenCheckWindow(main);
    ASSERT_TRUE(window);
    const std::wstring report = WaitForReport(window);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, MulDiv(kClientWidth, static_cast<int>(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(kClientHeight, static_cast<int>(dpi), 96));

    HFONT font = CreateFontW(-MulDiv(11, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE,
                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             L"Tahoma");
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    const RECT view = ClientRectOn(GetDlgItem(window, kCheckReportId), window);
    std::vector<RECT> placed{view};
    for (int id : {kRecheckButtonId, kCheckCopyButtonId, kCheckCloseButtonId}) {
      HWND button = GetDlgItem(window, id);
      const std::wstring text = WindowTextOf(button).value_or(L"");
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      const RECT rect = ClientRectOn(button, window);
      SCOPED_TRACE(Narrow(text));
      // Room for the text inside the button's edges and focus frame.
      EXPECT_GE(rect.right - rect.left, extent.cx + MulDiv(12, static_cast<int>(dpi), 96));
      EXPECT_GE(rect.bottom - rect.top, extent.cy + MulDiv(4, static_cast<int>(dpi), 96));
      EXPECT_GE(rect.left, 0);
      EXPECT_LE(rect.right, client.right);
      EXPECT_LE(rect.bottom, client.bottom);
      for (const RECT& other : placed) EXPECT_FALSE(Overlap(rect, other));
      placed.push_back(rect);
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);

    // Each line's last character lies inside the view: long lines wrap
    // rather than run out of sight.
    HWND edit = GetDlgItem(window, kCheckReportId);
    RECT edit_client{};
    GetClientRect(edit, &edit_client);
    for (size_t end = report.find(L"\r\n"); end != std::wstring::npos && end > 0;
         end = report.find(L"\r\n", end + 2)) {
      DWORD_PTR position = 0;
      ASSERT_TRUE(SendMessageTimeoutW(edit, EM_POSFROMCHAR, end - 1, 0, SMTO_ABORTIFHUNG, 2000,
                                      &position));
      const int x = static_cast<short>(LOWORD(position));
      EXPECT_GE(x, 0) << "character " << end - 1;
      EXPECT_LT(x, edit_client.right) << "character " << end - 1;
    }
    SaveScreenshot(window, L"check-window-" + std::to_wstring(dpi * 100 / 96) + L".bmp");
    ExpectCleanExit(*process_);
  }
}

}  // namespace
}  // namespace velmora::gui
