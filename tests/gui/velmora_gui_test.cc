// The GUI tests: the real Velmora.exe started from a prepared folder and
// driven from outside, as a user would use it. Each test lays out its own
// case folder below VELMORA_GUI_WORK and checks what the window and its
// message boxes show and what lands on disk. Run by scripts/test-gui.sh
// under Xvfb; the closing line counts passed and failed tests.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/main_window/main_window_texts.h"
#include "app/tool_windows/history_window_ids.h"
#include "install/install_texts.h"
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"
#include "tests/gui/window_test_fixture.h"

namespace velmora::gui {
namespace {

constexpr wchar_t kInstalledText[] = L"数据安装完毕。注意，同一日期下导入第一个数据！";
constexpr wchar_t kInstalledCaption[] = L"重要提示";
constexpr wchar_t kWaitingForInstallText[] = L"另一个安装正在进行，等待中…";
constexpr wchar_t kClosingNote[] = L"正在完成本次安装，安装结束后窗口自动关闭……";
// The longest the window may take to answer while an install runs.
constexpr UINT kAnswerWithinMs = 200;
// The completion box's second paragraph for one record of 2017-08-07 into
// one file: the day that went in, then the counts.
constexpr wchar_t kOneOrvaneRecord[] =
    L"\n\nOrvane：新增 2017-08-07 的记录（1 只股票）\nOrvane：新增 1 条记录（1 个文件）";
constexpr wchar_t kOneDzhRecord[] =
    L"\n\n大智慧：新增 2017-08-07 的记录（1 只股票）\n大智慧：新增 1 条记录（1 个文件）";

// Shows wide text in a failure message.
std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }

// The civil date of a day counted from 1970-01-01 (the proleptic Gregorian
// calendar's days-to-date conversion).
void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  year = static_cast<int>(year_of_era + era * 400) + (month <= 2 ? 1 : 0);
}

// One day record: the key, then the single-precision value, little-endian.
std::string Record(uint32_t key, float value) {
  uint32_t bits = 0;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  std::string bytes;
  for (uint32_t word : {key, bits}) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((word >> shift) & 0xFF);
  }
  return bytes;
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[4];
  for (unsigned char b : bytes) {
    std::snprintf(digits, sizeof(digits), "%02X ", b);
    hex += digits;
  }
  return hex;
}

// An error box's text is the error's own message, a blank line, and the
// explanation; a completion box's, the system's text and the summary.
constexpr wchar_t kParagraphBreak[] = L"\n\n";
std::wstring FirstParagraph(const std::wstring& text) {
  return text.substr(0, text.find(kParagraphBreak));
}
std::wstring Explanation(const std::wstring& text) {
  const size_t at = text.find(kParagraphBreak);
  return at == std::wstring::npos ? std::wstring() : text.substr(at + 2);
}

// Memo text with each line ended by CR LF, as the window fills its memos.
std::wstring MemoLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  return text;
}

// A control's rectangle when its position and its size are each scaled.
RECT Scaled(int left, int top, int width, int height, int dpi) {
  const int x = MulDiv(left, dpi, 96);
  const int y = MulDiv(top, dpi, 96);
  return RECT{x, y, x + MulDiv(width, dpi, 96), y + MulDiv(height, dpi, 96)};
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// Sets the user's decimal separator in the registry, as the regional
// settings do, and puts the previous setting back when done.
class DecimalSeparatorSetting {
 public:
  explicit DecimalSeparatorSetting(const wchar_t* separator) {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    wchar_t previous[16] = {};
    DWORD size = sizeof(previous);
    DWORD type = 0;
    had_value_ = RegQueryValueExW(key_, L"sDecimal", nullptr, &type,
                                  reinterpret_cast<BYTE*>(previous), &size) == ERROR_SUCCESS;
    previous_ = previous;
    Set(separator);
  }
  ~DecimalSeparatorSetting() {
    if (!key_) return;
    if (had_value_) {
      Set(previous_.c_str());
    } else {
      RegDeleteValueW(key_, L"sDecimal");
    }
    RegCloseKey(key_);
  }
  DecimalSeparatorSetting(const DecimalSeparatorSetting&) = delete;
  DecimalSeparatorSetting& operator=(const DecimalSeparatorSetting&) = delete;

  bool ok() const { return key_ != nullptr; }
  void Set(const wchar_t* separator) {
    RegSetValueExW(key_, L"sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(separator),
                   static_cast<DWORD>((wcslen(separator) + 1) * sizeof(wchar_t)));
  }

 private:
  HKEY key_ = nullptr;
  bool had_value_ = false;
  std::wstring previous_;
};

class VelmoraGuiTest : public WindowTest {
 protected:
  void SetUpCase() override {
    case_ = CaseFolder(CaseRoot());
    folder_ = case_.root();
    ResetCaseFolder();
  }

  // An empty case folder with the three folders of an install (the two
  // programs' folders holding their own empty t0002 and userdata).
  void ResetCaseFolder() { ASSERT_TRUE(case_.Reset()) << Narrow(folder_); }

  std::wstring Path(const std::wstring& relative) const { return case_.Path(relative); }
  std::wstring OrvaneDir() const { return case_.OrvaneDir(); }
  std::wstring DzhDir() const { return case_.DzhDir(); }
  std::wstring SourceDir() const { return case_.SourceDir(); }
  std::wstring OrvaneRecordFile(const std::wstring& user, const std::wstring& name) const {
    return case_.OrvaneRecordFile(user, name);
  }

  // 股软位置.ini as a user writes it: labels on the free lines, the folders
  // on lines 4, 6 and 8, in the ANSI code page with CR LF.
  std::vector<std::wstring> LocationLines(const std::wstring& source_line) const {
    return {L"股票软件安装位置（第4、6、8行）", L"", L"Orvane 安装目录：", OrvaneDir(),
            L"大智慧安装目录：",                DzhDir(), L"自定义数据目录：", source_line};
  }
  void WriteLocationFile(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    ASSERT_TRUE(WriteBytes(Path(L"股软位置.ini"), AnsiBytes(text)));
  }
  void WriteStandardLocationFile() { WriteLocationFile(LocationLines(SourceDir())); }
  void WriteSource(const std::wstring& name, const std::string& bytes) {
    ASSERT_TRUE(WriteBytes(SourceDir() + name, bytes)) << Narrow(name);
  }

  // Copies the program into the case folder as `exe_name` and starts it there.
  void StartVelmora(const std::wstring& exe_name = L"Velmora.exe") {
    ASSERT_TRUE(CopyFileW(paths_.velmora_exe.c_str(), Path(exe_name).c_str(), FALSE))
        << Narrow(paths_.velmora_exe);
    process_ = std::make_unique<VelmoraProcess>();
    ASSERT_TRUE(process_->Start(Path(exe_name), folder_));
  }

  HWND OpenWindow() {
    HWND window = process_->WaitForMainWindow(true);
    EXPECT_TRUE(window) << "the main window did not show";
    return window;
  }

  HWND Control(HWND main, int id) { return GetDlgItem(main, id); }

  std::wstring Memo(int id) { return process_->ControlText(id).value_or(L"<unreadable>"); }

  // Waits for the next box, checks that it is the given kind, presses OK.
  void ExpectBox(const std::wstring& text, const std::wstring& caption, BoxIcon icon, HWND owner) {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
    ASSERT_TRUE(box) << "no message box \"" << Narrow(text) << "\"";
    EXPECT_EQ(Narrow(box->text), Narrow(text));
    EXPECT_EQ(Narrow(box->caption), Narrow(caption));
    EXPECT_EQ(BoxIconName(box->icon), BoxIconName(icon));
    EXPECT_EQ(box->owner, owner);
    EXPECT_TRUE(process_->PressOk(*box));
  }

  void ExpectNoFurtherBox() {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox(700);
    EXPECT_FALSE(box) << "unexpected box: " << Narrow(box ? box->text : L"");
    if (box) process_->PressOk(*box);
  }

  // The client area and the six controls' rectangles, scaled to `dpi`.
  void ExpectGeometry(HWND main, int dpi) {
    RECT client{};
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, MulDiv(301, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(523, dpi, 96));

    struct ControlCase {
      int id;
      const wchar_t* class_name;
      const wchar_t* text;
      RECT place;
    };
    const ControlCase controls[] = {
        {kImage1Id, L"Static", L"", Scaled(0, 0, 301, 523, dpi)},
        {kButton1Id, L"Button", L"Orvane", Scaled(38, 470, 75, 24, dpi)},
        {kMemo1Id, L"Edit", nullptr, Scaled(8, 9, 281, 127, dpi)},
        {kButton2Id, L"Button", L"大智慧", Scaled(188, 470, 75, 24, dpi)},
        {kMemo2Id, L"Edit", nullptr, Scaled(8, 135, 281, 313, dpi)},
        {kButton3Id, L"Button", L"一键安装", Scaled(122, 470, 57, 25, dpi)},
        // Between Memo2 and the buttons.
        {kProgressBarId, L"msctls_progress32", nullptr, Scaled(8, 455, 281, 8, dpi)},
    };
    for (const ControlCase& expected : controls) {
      SCOPED_TRACE(::testing::Message() << "control id " << expected.id);
      HWND control = Control(main, expected.id);
      ASSERT_TRUE(control);
      wchar_t class_name[64] = {};
      GetClassNameW(control, class_name, 64);
      EXPECT_EQ(_wcsicmp(class_name, expected.class_name), 0) << Narrow(class_name);
      RECT rect{};
      GetWindowRect(control, &rect);
      MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
      EXPECT_EQ(rect.left, expected.place.left);
      EXPECT_EQ(rect.top, expected.place.top);
      EXPECT_EQ(rect.right, expected.place.right);
      EXPECT_EQ(rect.bottom, expected.place.bottom);
      if (expected.text) {
        EXPECT_EQ(Narrow(Memo(expected.id)), Narrow(expected.text));
      }
    }
  }

  // A long install: kLongFiles numbered source files ("1long.txt", ...) of
  // kLongStocks stocks of kLongDays days each, and every file the one-click
  // install leaves from them (record files and text copies) with its bytes.
  static constexpr int kLongFiles = 3;
  static constexpr int kLongStocks = 200;
  static constexpr int kLongDays = 1000;
  struct ExpectedFile {
    std::wstring path;
    std::string bytes;
    int source_file;  // 1 to kLongFiles
  };
  // With `bad_last_value`, the last line of the last file holds "abc",
  // which fails the import at its very end.
  std::vector<ExpectedFile> WriteLongInstall(bool bad_last_value) {
    std::vector<ExpectedFile> expected;
    for (int f = 1; f <= kLongFiles; ++f) {
      const std::wstring user = std::to_wstring(f);
      const std::wstring series = L"DZH_" + user + L"long";
      std::string source;
      std::string copy;
      for (int stock = 0; stock < kLongStocks; ++stock) {
        const std::wstring code = std::to_wstring(600000 + stock);
        std::string orvane_records;
        std::string dzh_records;
        for (int day = 0; day < kLongDays; ++day) {
          const int64_t days_since_1970 = 14610 + day;  // from 2010-01-01
          int year = 0;
          unsigned month = 0;
          unsigned day_of_month = 0;
          CivilFromDays(days_since_1970, year, month, day_of_month);
          char value[16];
          std::snprintf(value, sizeof(value), "%d.25", (stock * 7 + day * 3 + f) % 1000);
          const bool bad = bad_last_value && f == kLongFiles && stock == kLongStocks - 1 &&
                           day == kLongDays - 1;
          char line[64];
          std::snprintf(line, sizeof(line), "1 %06d %04d%02u%02u %s\r\n", 600000 + stock, year,
                        month, day_of_month, bad ? "abc" : value);
          source += line;
          // The copy takes the value's text as it stands, before converting it.
          std::snprintf(line, sizeof(line), "sh%06d\t%04d-%02u-%02u\t%s\r\n", 600000 + stock,
                        year, month, day_of_month, bad ? "abc" : value);
          copy += line;
          const float number = static_cast<float>(std::atof(value));
          orvane_records +=
              Record(static_cast<uint32_t>(year * 10000 + month * 100 + day_of_month), number);
          dzh_records += Record(static_cast<uint32_t>(days_since_1970 * 86400), number);
        }
        expected.push_back({OrvaneRecordFile(user, L"1_" + code + L".dat"), orvane_records, f});
        expected.push_back(
            {DzhDir() + L"\\userdata\\selfdata\\" + series + L"\\sh" + code + L".dat",
             dzh_records, f});
      }
      WriteSource(user + L"long.txt", source);
      expected.push_back({SourceDir() + series + L".txt", copy, f});
    }
    return expected;
  }

  // Every file of `expected` holds whole records only, as a leading part
  // of its expected bytes; with `complete_up_to` = n, those from the first
  // n source files hold all of them.
  void ExpectWholeFiles(const std::vector<ExpectedFile>& expected, int complete_up_to) {
    int reported = 0;
    for (const ExpectedFile& file : expected) {
      const std::optional<std::string> bytes = ReadBytes(file.path);
      const bool complete = file.source_file <= complete_up_to;
      std::string problem;
      if (!bytes) {
        if (complete) problem = "missing";
      } else if (complete ? *bytes != file.bytes
                          : file.bytes.compare(0, bytes->size(), *bytes) != 0 ||
                                (file.path.find(L".dat") != std::wstring::npos &&
                                 bytes->size() % 8 != 0)) {
        problem = std::to_string(bytes->size()) + " bytes, not the " +
                  (complete ? "" : "leading ") + "expected ones of " +
                  std::to_string(file.bytes.size());
      }
      if (problem.empty()) continue;
      ADD_FAILURE() << Narrow(file.path) << ": " << problem;
      if (++reported == 5) return;  // enough to see what went wrong
    }
  }

  // The files of `expected` that the Orvane import writes.
  std::vector<ExpectedFile> OrvaneFiles(const std::vector<ExpectedFile>& expected) const {
    std::vector<ExpectedFile> files;
    for (const ExpectedFile& file : expected) {
      if (file.path.compare(0, DzhDir().size(), DzhDir()) != 0) files.push_back(file);
    }
    return files;
  }

  // Clicks a button and waits until the install it starts shows.
  // The look before the install runs first, its bar running to and fro
  // (PBS_MARQUEE); the install's own bar tells how far it has come.
  void ClickAndWaitForInstall(int button) {
    ASSERT_TRUE(process_->Click(button));
    const ULONGLONG deadline = GetTickCount64() + 60000;
    const auto installing = [&] {
      HWND bar = process_->ControlWindow(kProgressBarId);
      return !IsWindowEnabled(process_->ControlWindow(button)) && IsWindowVisible(bar) &&
             (GetWindowLongW(bar, GWL_STYLE) & PBS_MARQUEE) == 0;
    };
    // Seen once is enough: an install that waits for another one may show
    // the look's moving bar again right after.
    bool started = false;
    while (!(started = installing()) && GetTickCount64() < deadline) Sleep(5);
    ASSERT_TRUE(started) << "no install started";
  }

  // What the driver saw of the window while an install ran, sampled until
  // the next message box or until the program ended.
  struct InstallWatch {
    int samples = 0;
    int unanswered = 0;
    DWORD slowest_ms = 0;
    int buttons_enabled = 0;     // samples with any of the three buttons enabled
    int bar_hidden = 0;          // samples with the progress bar hidden
    std::vector<int> positions;  // of the bar, each new one as it was seen
  };
  InstallWatch WatchInstall(std::optional<MessageBoxInfo>& box,
                            const std::function<void(int sample)>& meanwhile = {}) {
    InstallWatch watch;
    box.reset();
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (GetTickCount64() < deadline) {
      // The window goes once an install it was closed during has ended.
      if (process_->WaitForExit(0) || !process_->MainWindow()) break;
      DWORD elapsed = 0;
      if (!process_->Answers(kAnswerWithinMs, &elapsed)) {
        if (!process_->MainWindow()) break;  // gone meanwhile
        ++watch.unanswered;
      }
      watch.slowest_ms = std::max(watch.slowest_ms, elapsed);
      for (int id : {kButton1Id, kButton2Id, kButton3Id}) {
        if (IsWindowEnabled(process_->ControlWindow(id))) {
          ++watch.buttons_enabled;
          break;
        }
      }
      if (!IsWindowVisible(process_->ControlWindow(kProgressBarId))) ++watch.bar_hidden;
      const int position = process_->ProgressPosition(kProgressBarId).value_or(-1);
      if (watch.positions.empty() || watch.positions.back() != position) {
        watch.positions.push_back(position);
      }
      if (meanwhile) meanwhile(watch.samples);
      ++watch.samples;
      box = process_->WaitForMessageBox(0);  // also the pause between samples
      if (box) break;
    }
    return watch;
  }

  // The window answered throughout, with its buttons disabled and its bar
  // shown and moving, for at least a few samples.
  void ExpectBusyWindow(const InstallWatch& watch, int lowest_position) {
    std::string positions;
    for (int p : watch.positions) positions += std::to_string(p) + " ";
    SCOPED_TRACE("bar positions seen: " + positions);
    std::printf("%d samples, slowest answer %lu ms, bar positions %s\n", watch.samples,
                static_cast<unsigned long>(watch.slowest_ms), positions.c_str());
    EXPECT_GE(watch.samples, 5) << "the install was over too soon to watch";
    EXPECT_EQ(watch.unanswered, 0) << "slowest answer " << watch.slowest_ms << " ms";
    EXPECT_LE(watch.slowest_ms, kAnswerWithinMs);
    EXPECT_EQ(watch.buttons_enabled, 0);
    EXPECT_EQ(watch.bar_hidden, 0);
    int moves = 0;
    for (size_t i = 1; i < watch.positions.size(); ++i) {
      EXPECT_GT(watch.positions[i], watch.positions[i - 1]) << "the bar moved back";
      ++moves;
    }
    EXPECT_GE(moves, 2) << "the bar did not move";
    if (!watch.positions.empty()) {
      EXPECT_GE(watch.positions.front(), lowest_position);
    }
  }

  // After an install: the buttons are enabled again and the bar is hidden.
  bool WaitUntilIdle() {
    const ULONGLONG deadline = GetTickCount64() + 5000;
    for (;;) {
      if (IsWindowEnabled(process_->ControlWindow(kButton1Id)) &&
          IsWindowEnabled(process_->ControlWindow(kButton2Id)) &&
          IsWindowEnabled(process_->ControlWindow(kButton3Id)) &&
          !IsWindowVisible(process_->ControlWindow(kProgressBarId))) {
        return true;
      }
      if (GetTickCount64() >= deadline) return false;
      Sleep(20);
    }
  }

  CaseFolder case_;
  std::wstring folder_;
};

TEST_F(VelmoraGuiTest, WindowHasItsControlsStylesAndTabOrder) {
  WriteStandardLocationFile();
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);

  const LONG style = GetWindowLongW(main, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << std::hex << style;
  const LONG ex_style = GetWindowLongW(main, GWL_EXSTYLE);
  EXPECT_TRUE(ex_style & WS_EX_TOPMOST) << "the window is not topmost";
  EXPECT_FALSE(ex_style & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr) << "an owned window gets no taskbar button";

  ExpectGeometry(main, ScreenDpi());

  // Stacking order, from the top: the progress bar, Button3, Memo2,
  // Button2, Memo1, Button1, and the picture at the bottom.
  std::vector<int> stacking;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    stacking.push_back(GetDlgCtrlID(child));
  }
  EXPECT_EQ(stacking, (std::vector<int>{kProgressBarId, kButton3Id, kMemo2Id, kButton2Id,
                                        kMemo1Id, kButton1Id, kImage1Id}));
  EXPECT_FALSE(IsWindowVisible(Control(main, kProgressBarId))) << "the bar shows with no install";

  const LONG memo1_style = GetWindowLongW(Control(main, kMemo1Id), GWL_STYLE);
  const LONG memo2_style = GetWindowLongW(Control(main, kMemo2Id), GWL_STYLE);
  EXPECT_TRUE(memo1_style & ES_MULTILINE);
  EXPECT_TRUE(memo2_style & ES_MULTILINE);
  // Both scroll: the upper memo's line 8 lies below its height at 100 %.
  EXPECT_TRUE(memo1_style & WS_VSCROLL);
  EXPECT_TRUE(memo2_style & WS_VSCROLL);

  // The tab order differs from the stacking order: Button1, Memo1,
  // Button2, Memo2, Button3, and round again.
  const auto wait_for_focus = [&](HWND expected) {
    const ULONGLONG deadline = GetTickCount64() + 3000;
    while (process_->FocusWindow() != expected && GetTickCount64() < deadline) Sleep(20);
    return process_->FocusWindow() == expected;
  };
  EXPECT_TRUE(wait_for_focus(Control(main, kButton1Id))) << "Button1 does not start with the focus";
  for (int id : {kMemo1Id, kButton2Id, kMemo2Id, kButton3Id, kButton1Id}) {
    SCOPED_TRACE(::testing::Message() << "tab to control id " << id);
    PostMessageW(process_->FocusWindow(), WM_KEYDOWN, VK_TAB, 0x000F0001);
    PostMessageW(process_->FocusWindow(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001u));
    EXPECT_TRUE(wait_for_focus(Control(main, id)));
  }

  // Both memos take typing.
  for (int id : {kMemo1Id, kMemo2Id}) {
    SCOPED_TRACE(::testing::Message() << "typing into control id " << id);
    const std::wstring before = Memo(id);
    SendMessageW(Control(main, id), EM_SETSEL, 0, 0);
    SendMessageW(Control(main, id), WM_CHAR, L'x', 1);
    EXPECT_EQ(Narrow(Memo(id)), Narrow(L"x" + before));
  }
  ExpectCleanExit(*process_);
}

// Positions, sizes and the client area follow the DPI (here the system DPI,
// which is the monitor's DPI wherever the system has only one).
TEST_F(VelmoraGuiTest, LayoutScalesWithTheDpi) {
  SystemDpiSetting setting(144);
  ASSERT_TRUE(setting.ok());
  WriteStandardLocationFile();
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  ExpectGeometry(main, 144);
  ExpectCleanExit(*process_);
}

TEST_F(VelmoraGuiTest, ExecutableCarriesIconManifestAndVersion) {
  HMODULE exe = LoadLibraryExW(paths_.velmora_exe.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(exe);
  const auto resource_text = [&](const wchar_t* type, const wchar_t* name) {
    HRSRC info = FindResourceW(exe, name, type);
    HGLOBAL data = info ? LoadResource(exe, info) : nullptr;
    const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(exe, info)) : std::string();
  };

  // The icon group holds a 128 x 128 picture and the usual smaller ones.
  HRSRC group_info = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_TRUE(group_info) << "no main icon";
  const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(exe, group_info)));
  std::vector<int> sizes;
  const int count = group[4] | (group[5] << 8);
  for (int i = 0; i < count; ++i) {
    const int width = group[6 + 14 * i];
    sizes.push_back(width == 0 ? 256 : width);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128}));

  const std::string manifest = resource_text(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
  EXPECT_NE(manifest.find("true/pm"), std::string::npos);

  std::string version = resource_text(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1));  // RT_VERSION
  ASSERT_GE(version.size(), 40u + sizeof(VS_FIXEDFILEINFO)) << "no version resource";
  const size_t fixed_at = version.find("\xBD\x04\xEF\xFE");  // VS_FIXEDFILEINFO's signature
  ASSERT_NE(fixed_at, std::string::npos);
  VS_FIXEDFILEINFO fixed{};
  std::memcpy(&fixed, version.data() + fixed_at, sizeof(fixed));
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00050000u);
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  FreeLibrary(exe);
}

TEST_F(VelmoraGuiTest, MissingLocationFileIsReportedBeforeTheWindowOpensEmpty) {
  StartVelmora();
  std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
  ASSERT_TRUE(box) << "no box for the missing location file";
  HWND early = process_->MainWindow();
  EXPECT_FALSE(early && IsWindowVisible(early)) << "the window showed before the box";
  EXPECT_EQ(Narrow(box->text), Narrow(L"股票软件安装位置信息不存在！"));
  EXPECT_EQ(Narrow(box->caption), Narrow(L"\"股软位置.ini\"  格式 : D:\\Orvane"));
  EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kInformation));
  EXPECT_EQ(box->owner, nullptr);
  ASSERT_TRUE(process_->PressOk(*box));

  ASSERT_TRUE(OpenWindow());
  ExpectNoFurtherBox();
  EXPECT_EQ(Narrow(Memo(kMemo1Id)), "");
  EXPECT_EQ(Narrow(Memo(kMemo2Id)), "");
  ExpectCleanExit(*process_);
}

TEST_F(VelmoraGuiTest, ShortLocationFileShowsTheListIndexErrorThenOpens) {
  WriteLocationFile({L"股票软件安装位置", L"", L"Orvane 安装目录：", OrvaneDir(), L"大智慧安装目录："});
  StartVelmora();
  std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
  ASSERT_TRUE(box) << "no error box for a location file of 5 lines";
  HWND early = process_->MainWindow();
  EXPECT_FALSE(early && IsWindowVisible(early)) << "the window showed before the error box";
  // ")" gets no "."
  EXPECT_EQ(Narrow(FirstParagraph(box->text)), "List index out of bounds (5)");
  const std::wstring explanation = Explanation(box->text);
  for (const wchar_t* part : {L"只有 5 行，缺少第 6 行（大智慧的安装文件夹）", L"股软位置.ini",
                              L"重新打开 Velmora"}) {
    EXPECT_NE(explanation.find(part), std::wstring::npos) << Narrow(box->text);
  }
  EXPECT_EQ(Narrow(box->caption), "Velmora");
  EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kError));
  ASSERT_TRUE(process_->PressOk(*box));

  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  ExpectNoFurtherBox();
  EXPECT_EQ(Narrow(Memo(kMemo1Id)), "") << "the rest of the start-up ran after the error";
  EXPECT_EQ(Narrow(Memo(kMemo2Id)), "");

  // A click names the missing line as missing, not as empty.
  ASSERT_TRUE(process_->Click(kButton1Id));
  std::optional<MessageBoxInfo> click_box = process_->WaitForMessageBox();
  ASSERT_TRUE(click_box) << "no error box for the click";
  const std::wstring message = FirstParagraph(click_box->text);
  EXPECT_NE(message.find(L"只有 5 行，没有第 8 行"), std::wstring::npos) << Narrow(message);
  EXPECT_EQ(message.find(L"是空的"), std::wstring::npos) << Narrow(message);
  EXPECT_NE(Explanation(click_box->text).find(L"重新打开 Velmora"), std::wstring::npos)
      << Narrow(click_box->text);
  ASSERT_TRUE(process_->PressOk(*click_box));
  ExpectCleanExit(*process_);
}

// A typo in the Orvane folder stops the install before anything is written.
TEST_F(VelmoraGuiTest, OrvaneFolderWithATypoStopsTheInstallNamingLine4) {
  std::vector<std::wstring> lines = LocationLines(SourceDir());
  lines[3] = Path(L"Orvan");
  WriteLocationFile(lines);
  WriteSource(L"5abc.txt", "1 600000 20170807 1.25\r\n");
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(process_->Click(kButton3Id));
  std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
  ASSERT_TRUE(box) << "no error box";
  const std::wstring message = FirstParagraph(box->text);
  for (const std::wstring& part : {std::wstring(L"第 4 行"), Path(L"Orvan"), std::wstring(L"可能是写错了")}) {
    EXPECT_NE(message.find(part), std::wstring::npos) << Narrow(box->text);
  }
  // Said once, by the message itself.
  EXPECT_NE(message.find(L"本次没有导入任何数据"), std::wstring::npos) << Narrow(box->text);
  EXPECT_EQ(Explanation(box->text).find(L"本次没有"), std::wstring::npos) << Narrow(box->text);
  ASSERT_TRUE(process_->PressOk(*box));
  ExpectNoFurtherBox();  // neither a completion box nor the DZH step
  EXPECT_FALSE(FileExists(SourceDir() + L"DZH_5abc.txt"));
  const std::vector<std::wstring> entries = FolderEntries(folder_);
  EXPECT_EQ(std::find(entries.begin(), entries.end(), L"Orvan"), entries.end())
      << "the mistyped folder was created";
  EXPECT_TRUE(FolderEntries(OrvaneDir() + L"\\t0002").empty()) << "something was written into Orvane";
  ExpectCleanExit(*process_);
}

TEST_F(VelmoraGuiTest, NoWaitingFileShowsTheTwoLines) {
  const std::wstring no_files = MemoLines(
      {L"                   -----------------------------------", L"     没有待导入的文件，请制作自定义数据 "});
  struct Case {
    const char* name;
    bool empty_source_setting;
  };
  for (const Case& c : {Case{"empty source folder", false}, Case{"empty line 8", true}}) {
    SCOPED_TRACE(c.name);
    const std::vector<std::wstring> lines = LocationLines(c.empty_source_setting ? L"" : SourceDir());
    WriteLocationFile(lines);
    StartVelmora();
    ASSERT_TRUE(OpenWindow());
    ExpectNoFurtherBox();
    EXPECT_EQ(Narrow(Memo(kMemo1Id)), Narrow(MemoLines(lines)));
    EXPECT_EQ(Narrow(Memo(kMemo2Id)), Narrow(no_files));
    ExpectCleanExit(*process_);
  }
}

TEST_F(VelmoraGuiTest, WaitingFilesAreListedByNameAndNothingElse) {
  WriteStandardLocationFile();
  WriteSource(L"5abc.txt", "1 600000 20170807 1.25\r\n");
  WriteSource(L"大智慧指标.txt", "");
  WriteSource(L"b.TXT", "");
  WriteSource(L"notes.csv", "");
  ASSERT_TRUE(MakeFolders(SourceDir() + L"old.txt"));  // a plain folder is no file
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);

  const std::wstring listing = Memo(kMemo2Id);
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ(listing.substr(listing.size() - 2), L"\r\n");
  // The names, up to the blank line before the notes on the files that
  // are not read (notes.csv).
  std::vector<std::wstring> names;
  for (size_t start = 0; start < listing.size();) {
    const size_t end = listing.find(L"\r\n", start);
    if (end == start) break;
    names.push_back(listing.substr(start, end - start));
    start = end == std::wstring::npos ? listing.size() : end + 2;
  }
  std::sort(names.begin(), names.end());  // the folder's own order is not fixed
  EXPECT_EQ(names, (std::vector<std::wstring>{L"5abc.txt", L"b.TXT", L"大智慧指标.txt"}))
      << Narrow(listing);
  EXPECT_EQ(Narrow(Memo(kMemo1Id)), Narrow(MemoLines(LocationLines(SourceDir()))));

  if (!paths_.screenshot.empty()) {
    Sleep(500);  // let the window finish painting
    EXPECT_TRUE(SaveWindowScreenshot(main, paths_.screenshot)) << Narrow(paths_.screenshot);
  }
  ExpectCleanExit(*process_);
}

TEST_F(VelmoraGuiTest, ButtonsShowTheirNoticeWhenNoFileWaits) {
  WriteStandardLocationFile();
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  // Enter presses the focused button: Button1, which has the focus first.
  {
    const ULONGLONG deadline = GetTickCount64() + 3000;
    while (process_->FocusWindow() != Control(main, kButton1Id) && GetTickCount64() < deadline) {
      Sleep(20);
    }
    PostMessageW(process_->FocusWindow(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    while (Memo(kMemo2Id).find(L"没有导入") == std::wstring::npos && GetTickCount64() < deadline) {
      Sleep(20);
    }
    EXPECT_EQ(Narrow(Memo(kMemo2Id)), Narrow(L"没有导入的文件，请先制作Orvane自定义数据"));
  }
  struct Case {
    int button;
    const wchar_t* notice;
  };
  const Case cases[] = {
      {kButton1Id, L"没有导入的文件，请先制作Orvane自定义数据"},
      {kButton2Id, L"没有导入的文件，请先制作DZH自定义数据"},
      // Orvane's notice first, then the DZH import runs and replaces it.
      {kButton3Id, L"没有导入的文件，请先制作DZH自定义数据"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "button id " << c.button);
    ASSERT_TRUE(WaitUntilIdle()) << "the previous install did not end";
    SendMessageW(Control(main, kMemo2Id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"before"));
    ASSERT_TRUE(process_->Click(c.button));
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (Memo(kMemo2Id) != c.notice && GetTickCount64() < deadline) Sleep(20);
    EXPECT_EQ(Narrow(Memo(kMemo2Id)), Narrow(c.notice));  // the whole text, no line end
    ExpectNoFurtherBox();
  }
  ExpectCleanExit(*process_);
}

TEST_F(VelmoraGuiTest, OneClickInstallsANumberedFileIntoBothPrograms) {
  WriteStandardLocationFile();
  WriteSource(L"5abc.txt", "1 600000 20170807 1.25\r\n");
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  const std::wstring orvane_file = OrvaneRecordFile(L"5", L"1_600000.dat");
  const std::wstring dzh_file = DzhDir() + L"\\userdata\\selfdata\\DZH_5abc\\sh600000.dat";
  const std::string orvane_record("\x37\xC8\x33\x01\x00\x00\xA0\x3F", 8);
  const std::string dzh_record("\x80\xAD\x87\x59\x00\x00\xA0\x3F", 8);

  ASSERT_TRUE(process_->Click(kButton3Id));
  {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
    ASSERT_TRUE(box) << "no completion box after the Orvane import";
    // The first box shows before the DZH import has run.
    EXPECT_EQ(Hex(ReadBytes(orvane_file).value_or("")), Hex(orvane_record));
    EXPECT_FALSE(FileExists(dzh_file)) << "the DZH import ran before the first box was closed";
    EXPECT_EQ(Narrow(box->text), Narrow(std::wstring(kInstalledText) + kOneOrvaneRecord));
    EXPECT_EQ(Narrow(box->caption), Narrow(kInstalledCaption));
    EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kInformation));
    EXPECT_EQ(box->owner, main);
    ASSERT_TRUE(process_->PressOk(*box));
  }
  ExpectBox(std::wstring(kInstalledText) + kOneDzhRecord, kInstalledCaption,
            BoxIcon::kInformation, main);
  ExpectNoFurtherBox();

  EXPECT_EQ(Hex(ReadBytes(orvane_file).value_or("<missing>")), Hex(orvane_record));
  EXPECT_EQ(ReadBytes(SourceDir() + L"DZH_5abc.txt").value_or("<missing>"),
            "sh600000\t2017-08-07\t1.25\r\n");
  EXPECT_EQ(Hex(ReadBytes(dzh_file).value_or("<missing>")), Hex(dzh_record));
  ExpectCleanExit(*process_);
}

// A one-click install of a few seconds: the window answers throughout, its
// buttons are disabled and its bar moves, clicks meanwhile start nothing,
// and the boxes, their order and the files are those of an install that
// held the window.
TEST_F(VelmoraGuiTest, LongInstallKeepsTheWindowAnswering) {
  WriteStandardLocationFile();
  const std::vector<ExpectedFile> expected = WriteLongInstall(false);
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  EXPECT_FALSE(IsWindowVisible(Control(main, kProgressBarId))) << "a bar before any install";

  ClickAndWaitForInstall(kButton3Id);
  std::optional<MessageBoxInfo> box;
  const InstallWatch orvane = WatchInstall(box, [&](int sample) {
    if (sample != 2) return;
    // Each way a click can reach the window.
    process_->Click(kButton1Id);
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kButton2Id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(main, kButton2Id)));
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(kButton3Id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(main, kButton3Id)));
  });
  {
    SCOPED_TRACE("the Orvane import");
    ExpectBusyWindow(orvane, 0);
  }
  ASSERT_TRUE(box) << "no completion box after the Orvane import";
  EXPECT_EQ(Narrow(FirstParagraph(box->text)), Narrow(kInstalledText));
  EXPECT_EQ(Narrow(box->caption), Narrow(kInstalledCaption));
  EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kInformation));
  EXPECT_EQ(box->owner, main);
  // Shown before the DZH import starts: the Orvane part is all there, the
  // DZH part not begun.
  ExpectWholeFiles(OrvaneFiles(expected), kLongFiles);
  EXPECT_EQ(FolderEntries(DzhDir() + L"\\userdata"), std::vector<std::wstring>{})
      << "the DZH import ran before the first box was closed";
  ASSERT_TRUE(process_->PressOk(*box));

  const InstallWatch dzh = WatchInstall(box);
  {
    SCOPED_TRACE("the DZH import");
    ExpectBusyWindow(dzh, orvane.positions.back());
  }
  ASSERT_TRUE(box) << "no completion box after the DZH import";
  EXPECT_EQ(Narrow(FirstParagraph(box->text)), Narrow(kInstalledText));
  EXPECT_EQ(box->owner, main);
  ASSERT_TRUE(process_->PressOk(*box));
  ExpectNoFurtherBox();  // the clicks during the install started nothing
  EXPECT_TRUE(WaitUntilIdle()) << "the buttons or the bar stayed as during the install";
  ExpectWholeFiles(expected, kLongFiles);
  ExpectCleanExit(*process_);
}

// Closing the window during an install does not break it off: the window
// says so, refuses to let Windows end the session meanwhile, and closes by
// itself once the install has ended; a failure is still shown first.
TEST_F(VelmoraGuiTest, ClosingDuringAnInstallLetsItFinish) {
  struct Case {
    const char* name;
    int button;
    bool bad_last_value;
  };
  const Case cases[] = {
      {"one-click install", kButton3Id, false},
      {"Orvane import failing at its last line", kButton1Id, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCaseFolder();
    WriteStandardLocationFile();
    const std::vector<ExpectedFile> expected = WriteLongInstall(c.bad_last_value);
    StartVelmora();
    HWND main = OpenWindow();
    ASSERT_TRUE(main);
    if (c.bad_last_value) {
      // The look asks about the last line first; 是 installs all the same.
      ASSERT_TRUE(process_->Click(c.button));
      std::optional<MessageBoxInfo> look = process_->WaitForMessageBox(30000);
      ASSERT_TRUE(look) << "the look did not ask about the last line";
      EXPECT_EQ(Narrow(look->caption), "安装前检查");
      ASSERT_TRUE(process_->PressButton(*look, IDYES));
      const ULONGLONG deadline = GetTickCount64() + 5000;
      while (!IsWindowVisible(process_->ControlWindow(kProgressBarId)) &&
             GetTickCount64() < deadline) {
        Sleep(5);
      }
    } else {
      ClickAndWaitForInstall(c.button);
    }
    DWORD_PTR session_answer = 1;
    std::wstring memo_after_close;
    std::optional<MessageBoxInfo> box;
    const InstallWatch watch = WatchInstall(box, [&](int sample) {
      if (sample == 2) {
        PostMessageW(main, WM_CLOSE, 0, 0);
      } else if (sample == 4) {
        PostMessageW(main, WM_CLOSE, 0, 0);  // a second close changes nothing
        SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 2000,
                            &session_answer);
        memo_after_close = Memo(kMemo2Id);
      }
    });
    EXPECT_GE(watch.samples, 5) << "the install was over too soon to watch";
    EXPECT_EQ(watch.unanswered, 0);
    EXPECT_EQ(session_answer, 0u) << "Windows may end the session during the install";
    const std::wstring note = std::wstring(kClosingNote) + L"\r\n";
    EXPECT_GE(memo_after_close.size(), note.size());
    EXPECT_EQ(Narrow(memo_after_close.substr(memo_after_close.size() - std::min(memo_after_close.size(), note.size()))),
              Narrow(note));
    EXPECT_EQ(memo_after_close.find(kClosingNote), memo_after_close.rfind(kClosingNote))
        << "the note shown twice";
    if (c.bad_last_value) {
      ASSERT_TRUE(box) << "the failure was not shown";
      EXPECT_EQ(Narrow(FirstParagraph(box->text)), "'abc' is not a valid floating point value.");
      EXPECT_EQ(box->owner, main);
      ASSERT_TRUE(process_->PressOk(*box));
    } else {
      EXPECT_FALSE(box) << "a box after the close: " << Narrow(box ? box->text : L"");
      if (box) process_->PressOk(*box);
    }
    const std::optional<DWORD> exit_code = process_->WaitForExit(30000);
    ASSERT_TRUE(exit_code) << "the window did not close when the install had ended";
    EXPECT_EQ(*exit_code, 0u);
    if (c.button == kButton3Id) {
      ExpectWholeFiles(expected, kLongFiles);
    } else {
      ExpectWholeFiles(OrvaneFiles(expected), c.bad_last_value ? kLongFiles - 1 : kLongFiles);
      EXPECT_EQ(FolderEntries(DzhDir() + L"\\userdata"), std::vector<std::wstring>{});
    }
  }
}

// A window whose install waits for another one (a second window beside
// another location file naming the same folders) says so in its lower memo
// and keeps answering; its install runs once the first has ended.
TEST_F(VelmoraGuiTest, WindowWaitingForAnotherInstallKeepsAnswering) {
  WriteStandardLocationFile();
  const std::vector<ExpectedFile> expected = WriteLongInstall(false);
  const std::wstring beside = Path(L"beside");
  ASSERT_TRUE(MakeFolders(beside));
  ASSERT_TRUE(CopyFileW(paths_.velmora_exe.c_str(), (beside + L"\\Velmora.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(Path(L"股软位置.ini").c_str(), (beside + L"\\股软位置.ini").c_str(), FALSE));
  StartVelmora();
  HWND first = OpenWindow();
  ASSERT_TRUE(first);
  VelmoraProcess waiting;
  ASSERT_TRUE(waiting.Start(beside + L"\\Velmora.exe", beside));
  HWND second = waiting.WaitForMainWindow(true);
  ASSERT_TRUE(second);
  const std::wstring listing = waiting.ControlText(kMemo2Id).value_or(L"<unreadable>");

  ClickAndWaitForInstall(kButton1Id);
  ASSERT_TRUE(waiting.Click(kButton1Id));
  // Its look comes first (it takes no lock); then its install waits.
  for (const ULONGLONG look_deadline = GetTickCount64() + 10000;
       waiting.ControlText(kMemo2Id).value_or(L"") != kWaitingForInstallText &&
       GetTickCount64() < look_deadline;) {
    Sleep(5);
  }
  int samples = 0;
  int unanswered = 0;
  int notices = 0;  // samples that showed the notice
  int enabled = 0;  // samples with the waiting window's button enabled
  const ULONGLONG deadline = GetTickCount64() + 20000;
  // Until the first install's box: the second window waits all that time.
  std::optional<MessageBoxInfo> box;
  while (!box && GetTickCount64() < deadline) {
    DWORD elapsed = 0;
    if (!waiting.Answers(kAnswerWithinMs, &elapsed)) ++unanswered;
    if (waiting.ControlText(kMemo2Id).value_or(L"") == kWaitingForInstallText) ++notices;
    if (IsWindowEnabled(waiting.ControlWindow(kButton1Id))) ++enabled;
    ++samples;
    box = process_->WaitForMessageBox(0);
  }
  ASSERT_TRUE(box) << "no box after the first install";
  EXPECT_GE(samples, 5);
  EXPECT_EQ(unanswered, 0);
  // The last samples may come after the wait, as the first install's lock
  // goes before its box comes.
  EXPECT_GE(notices, samples - 2) << "the lower memo did not tell of the wait";
  EXPECT_LE(enabled, 1) << "the waiting window's buttons were enabled";
  EXPECT_EQ(box->owner, first);
  ASSERT_TRUE(process_->PressOk(*box));

  // Then its own install runs: nothing new, and its box.
  std::optional<MessageBoxInfo> second_box = waiting.WaitForMessageBox(20000);
  ASSERT_TRUE(second_box) << "no box after the waiting install";
  EXPECT_EQ(Narrow(FirstParagraph(second_box->text)), Narrow(kInstalledText));
  EXPECT_NE(Narrow(second_box->text).find("没有新增记录，所有日期都已有数据"), std::string::npos)
      << Narrow(second_box->text);
  EXPECT_EQ(second_box->owner, second);
  EXPECT_EQ(Narrow(waiting.ControlText(kMemo2Id).value_or(L"")), Narrow(listing))
      << "the listing did not come back after the wait";
  ASSERT_TRUE(waiting.PressOk(*second_box));
  ExpectWholeFiles(OrvaneFiles(expected), kLongFiles);
  const std::optional<DWORD> waiting_exit = waiting.CloseAndWait();
  ASSERT_TRUE(waiting_exit);
  EXPECT_EQ(*waiting_exit, 0u);
  ExpectCleanExit(*process_);
}

// A second start beside the same location file brings the first window to
// the front and ends; beside another location file it opens its own. Two
// first windows, beside two location files, are brought forward in turn.
TEST_F(VelmoraGuiTest, SecondStartBesideTheSameLocationFileBringsTheFirstWindowForward) {
  WriteStandardLocationFile();
  StartVelmora();
  HWND here = OpenWindow();
  ASSERT_TRUE(here);
  const std::wstring elsewhere = Path(L"elsewhere");
  ASSERT_TRUE(MakeFolders(elsewhere));
  for (const wchar_t* exe : {L"\\Velmora.exe", L"\\Velmora2.exe"}) {
    ASSERT_TRUE(CopyFileW(paths_.velmora_exe.c_str(), (elsewhere + exe).c_str(), FALSE));
  }
  ASSERT_TRUE(CopyFileW(Path(L"股软位置.ini").c_str(), (elsewhere + L"\\股软位置.ini").c_str(), FALSE));
  VelmoraProcess beside_other;
  ASSERT_TRUE(beside_other.Start(elsewhere + L"\\Velmora.exe", elsewhere));
  HWND there = beside_other.WaitForMainWindow(true);
  ASSERT_TRUE(there) << "no window beside another location file";
  EXPECT_NE(there, here);

  const auto wait_for_front = [](HWND window) {
    const ULONGLONG deadline = GetTickCount64() + 3000;
    while (GetForegroundWindow() != window && GetTickCount64() < deadline) Sleep(20);
    return GetForegroundWindow() == window;
  };
  std::wstring here_upper = Path(L"Velmora.exe");
  CharUpperBuffW(here_upper.data(), static_cast<DWORD>(here_upper.size()));
  struct Case {
    const char* name;
    std::wstring exe;
    std::wstring current_folder;
    HWND first;
  };
  const Case cases[] = {
      {"the first program again", Path(L"Velmora.exe"), folder_, here},
      {"the other first program again", elsewhere + L"\\Velmora.exe", elsewhere, there},
      // Started from another folder: the location file is the one beside it.
      {"its path in upper case", here_upper, Path(L"source"), here},
      {"a copy beside the other location file", elsewhere + L"\\Velmora2.exe", folder_, there},
  };
  ASSERT_TRUE(wait_for_front(there)) << "the new window did not come to the front";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND in_front_before = c.first == here ? there : here;
    ASSERT_EQ(GetForegroundWindow(), in_front_before);
    VelmoraProcess second;
    ASSERT_TRUE(second.Start(c.exe, c.current_folder));
    const std::optional<DWORD> exit_code = second.WaitForExit(15000);
    ASSERT_TRUE(exit_code) << "the second start did not end";
    EXPECT_EQ(*exit_code, 0u);
    EXPECT_TRUE(wait_for_front(c.first)) << "the first window is not in front";
  }
  EXPECT_TRUE(IsWindow(here));
  EXPECT_TRUE(IsWindow(there));
  const std::optional<DWORD> other_exit = beside_other.CloseAndWait();
  ASSERT_TRUE(other_exit);
  EXPECT_EQ(*other_exit, 0u);
  ExpectCleanExit(*process_);
}

// The system menu's items: the history names the install, undo asks first
// (naming it and what it takes back), takes it back and says so; the tree
// is as before the install, and a second undo finds nothing.
TEST_F(VelmoraGuiTest, SystemMenuTakesBackTheLastInstallAndListsTheInstalls) {
  WriteStandardLocationFile();
  WriteSource(L"5abc.txt", "1 600000 20170807 1.25\r\n1 600000 20170808 2\r\n");
  const std::vector<std::wstring> source_before = FolderEntries(SourceDir());
  const std::vector<std::wstring> orvane_before = FolderEntries(OrvaneDir());
  const std::vector<std::wstring> dzh_before = FolderEntries(DzhDir());
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  // The items are chosen as the system menu chooses them: a WM_SYSCOMMAND
  // with their ids (another process cannot open this window's menu).
  ASSERT_TRUE(process_->Click(kButton3Id));
  ExpectBox(std::wstring(kInstalledText) +
                L"\n\nOrvane：新增 2 个日期的记录：2017-08-07（1 只股票）、2017-08-08（1 只股票）"
                L"\nOrvane：新增 2 条记录（1 个文件）",
            kInstalledCaption, BoxIcon::kInformation, main);
  ExpectBox(std::wstring(kInstalledText) +
                L"\n\n大智慧：新增 2 个日期的记录：2017-08-07（1 只股票）、2017-08-08（1 只股票）"
                L"\n大智慧：新增 2 条记录（1 个文件）",
            kInstalledCaption, BoxIcon::kInformation, main);
  ASSERT_TRUE(FileExists(OrvaneRecordFile(L"5", L"1_600000.dat")));

  // The installs are listed in a window of their own (its tests are in
  // history_window_test.cc); it goes again with 关闭.
  ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, kHistoryMenuId, 0));
  {
    HWND history = process_->WaitForOwnWindow(L"安装记录");
    ASSERT_TRUE(history) << "no history window";
    EXPECT_EQ(GetWindow(history, GW_OWNER), main);
    ASSERT_TRUE(WaitUntilIdle()) << "the history was not read";
    ASSERT_TRUE(PostMessageW(GetDlgItem(history, kHistoryCloseButtonId), BM_CLICK, 0, 0));
    for (int waited = 0; waited < 3000 && IsWindow(history); waited += 20) Sleep(20);
    ASSERT_FALSE(IsWindow(history)) << "关闭 did not close the history window";
  }

  ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, kUndoMenuId, 0));
  {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
    ASSERT_TRUE(box) << "undo did not ask first";
    EXPECT_EQ(Narrow(box->caption), "撤销上次安装");
    EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kQuestion));
    const std::string text = Narrow(box->text);
    EXPECT_EQ(text.rfind("撤销第 1 次安装（", 0), 0u) << text;
    EXPECT_NE(text.find("，一键安装）？\n将从 2 个记录文件收回 4 条记录，删除 1 个文本副本。"),
              std::string::npos) << text;
    // Answered by its Yes button; then it goes.
    ASSERT_TRUE(PostMessageW(box->box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0));
    for (int waited = 0; waited < 5000 && IsWindow(box->box) && IsWindowVisible(box->box);
         waited += 20) {
      Sleep(20);
    }
    ASSERT_FALSE(IsWindow(box->box) && IsWindowVisible(box->box)) << "the question stayed";
  }
  {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
    ASSERT_TRUE(box) << "no box after the undo";
    EXPECT_EQ(Narrow(box->caption), "撤销上次安装");
    EXPECT_NE(Narrow(box->text).find("已撤销第 1 次安装"), std::string::npos) << Narrow(box->text);
    EXPECT_NE(Narrow(box->text).find("已从 2 个记录文件收回 4 条记录"), std::string::npos)
        << Narrow(box->text);
    EXPECT_EQ(box->owner, main);
    ASSERT_TRUE(process_->PressOk(*box));
  }
  // The folders the install made are gone, and its text copy.
  EXPECT_EQ(FolderEntries(OrvaneDir()), orvane_before);
  EXPECT_EQ(FolderEntries(DzhDir()), dzh_before);
  EXPECT_EQ(FolderEntries(SourceDir()), source_before);

  ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, kUndoMenuId, 0));
  ExpectBox(L"没有可以撤销的安装", L"撤销上次安装", BoxIcon::kInformation, main);
  ExpectCleanExit(*process_);
}

TEST_F(VelmoraGuiTest, ValueThatIsNotANumberIsReportedWithAFinalFullStop) {
  WriteStandardLocationFile();
  WriteSource(L"5abc.txt", "1 600000 20170807 abc\r\n");
  // The error box's caption comes from the file name: first letter kept,
  // the rest in lower case, up to the first ".".
  StartVelmora(L"VELMORA.EXE");
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(process_->Click(kButton1Id));
  std::optional<MessageBoxInfo> box = BoxPastTheLook(*process_);
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(Narrow(FirstParagraph(box->text)), "'abc' is not a valid floating point value.");
  EXPECT_EQ(Narrow(box->caption), "Velmora");
  EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kError));
  EXPECT_EQ(box->owner, main);
  ASSERT_TRUE(process_->PressOk(*box));
  ExpectNoFurtherBox();  // no completion box after a failure
  ExpectCleanExit(*process_);
}

// As a trader's files exported from a spreadsheet go wrong: the box keeps
// the error's own message as its first paragraph and explains it after a
// blank line.
TEST_F(VelmoraGuiTest, ErrorBoxesExplainWhatHappenedAndWhatToDo) {
  struct Case {
    const char* name;
    const wchar_t* file;
    const char* bytes;
    bool hold_source;  // the source file open in another program
    int button;
    std::wstring first_paragraph;
    std::vector<std::wstring> explains;
  };
  const Case cases[] = {
      {"a missing tab shifts the fields", L"5abc.txt",
       "1 600000 20170807 1\r\n1 600000\t0240111\t1.5\r\n", false, kButton3Id,
       L"'0240111\t' is not a valid integer value.",
       {L"“5abc.txt”的第 2 行", L"此前各行的数据已安装；从本行起未安装", L"多了或少了一列",
        L"改正后再安装一次即可，已安装的日期会被跳过"}},
      {"a DZH date without leading zeros", L"资金.txt", "sh600000\t2024/1/1\t1.5\r\n", false, kButton2Id,
       L"'2024/1//\t1' is not a valid date.", {L"月或日只写了一位"}},
      {"a comma as the decimal sign", L"5abc.txt", "1 600000 20170807 1,25\r\n", false, kButton1Id,
       L"'1,25' is not a valid floating point value.", {L"逗号", L"本机的小数符号是“.”"}},
      {"the source file open in a spreadsheet", L"5abc.txt", "1 600000 20170807 1\r\n", true, kButton3Id,
       L"I/O error 32.", {L"5abc.txt”正被另一个程序打开着", L"例如 Excel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(SourceDir());
    ASSERT_TRUE(MakeFolders(SourceDir()));
    WriteStandardLocationFile();
    WriteSource(c.file, c.bytes);
    StartVelmora();
    HWND main = OpenWindow();
    ASSERT_TRUE(main);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.hold_source) {
      // As a spreadsheet holds the file it has open: no sharing.
      held = CreateFileW((SourceDir() + c.file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    ASSERT_TRUE(process_->Click(c.button));
    std::optional<MessageBoxInfo> box = BoxPastTheLook(*process_);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(Narrow(FirstParagraph(box->text)), Narrow(c.first_paragraph));
    const std::wstring explanation = Explanation(box->text);
    for (const std::wstring& part : c.explains) {
      EXPECT_NE(explanation.find(part), std::wstring::npos)
          << "lacks " << Narrow(part) << " in: " << Narrow(box->text);
    }
    EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kError));
    ASSERT_TRUE(process_->PressOk(*box));
    ExpectNoFurtherBox();  // after a failure, no DZH step and no completion box
    ExpectCleanExit(*process_);
  }
}

TEST_F(VelmoraGuiTest, RecordFileHeldOpenFailsTheImportAndKeepsEarlierRecords) {
  WriteStandardLocationFile();
  WriteSource(L"5abc.txt", "1 600001 20170807 2.5\r\n1 600000 20170807 1.25\r\n");
  const std::wstring held_path = OrvaneRecordFile(L"5", L"1_600000.dat");
  const std::string earlier_record("\x34\xC8\x33\x01\x00\x00\x80\x3F", 8);  // 20170804, 1.0
  ASSERT_TRUE(MakeFolders(OrvaneDir() + L"\\t0002\\signals\\signals_user_5"));
  ASSERT_TRUE(WriteBytes(held_path, earlier_record));
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  {
    // Held the way a charting program holds its data file: no sharing.
    HANDLE held = CreateFileW(held_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(process_->Click(kButton1Id));
    std::optional<MessageBoxInfo> box = BoxPastTheLook(*process_);
    CloseHandle(held);
    ASSERT_TRUE(box) << "no error box for a held record file";
    const std::wstring start = L"Cannot open file \"" + held_path + L"\". ";
    const std::wstring message = FirstParagraph(box->text);
    EXPECT_EQ(Narrow(message.substr(0, start.size())), Narrow(start));
    EXPECT_GT(message.size(), start.size() + 1) << "no system text for the error";
    EXPECT_EQ(message.back(), L'.');
    EXPECT_NE(Explanation(box->text).find(L"请先关闭看盘软件"), std::wstring::npos)
        << Narrow(box->text);
    EXPECT_EQ(Narrow(box->caption), "Velmora");
    EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kError));
    EXPECT_EQ(box->owner, main);
    ASSERT_TRUE(process_->PressOk(*box));
  }
  ExpectNoFurtherBox();
  EXPECT_EQ(Hex(ReadBytes(held_path).value_or("<missing>")), Hex(earlier_record));
  EXPECT_EQ(Hex(ReadBytes(OrvaneRecordFile(L"5", L"1_600001.dat")).value_or("<missing>")),
            Hex(std::string("\x37\xC8\x33\x01\x00\x00\x20\x40", 8)));  // 20170807, 2.5
  EXPECT_EQ(ReadBytes(SourceDir() + L"DZH_5abc.txt").value_or("<missing>"),
            "sh600001\t2017-08-07\t2.5\r\nsh600000\t2017-08-07\t1.25\r\n");
  ExpectCleanExit(*process_);
}

// Read at start. (A change while the program runs cannot be shown here:
// Wine keeps a process's locale data from its start.)
TEST_F(VelmoraGuiTest, ValuesUseTheUsersDecimalSeparator) {
  DecimalSeparatorSetting setting(L",");
  ASSERT_TRUE(setting.ok());
  WriteStandardLocationFile();
  WriteSource(L"5abc.txt", "1 600000 20170807 1,25\r\n");
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(process_->Click(kButton1Id));
  ExpectBox(std::wstring(kInstalledText) + kOneOrvaneRecord, kInstalledCaption,
            BoxIcon::kInformation, main);
  EXPECT_EQ(Hex(ReadBytes(OrvaneRecordFile(L"5", L"1_600000.dat")).value_or("<missing>")),
            Hex(std::string("\x37\xC8\x33\x01\x00\x00\xA0\x3F", 8)));
  ExpectCleanExit(*process_);
}

// scripts/test-gui.sh runs this test once more on a small screen.
TEST_F(VelmoraGuiTest, PlacementKeepsTheWholeTitleBarInsideTheWorkArea) {
  WriteStandardLocationFile();
  StartVelmora();
  HWND main = OpenWindow();
  ASSERT_TRUE(main);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  RECT outer{};
  ASSERT_TRUE(GetWindowRect(main, &outer));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  std::printf("work area %ld,%ld-%ld,%ld; window %ld,%ld %dx%d\n", work.left, work.top, work.right,
              work.bottom, outer.left, outer.top, width, height);
  // The window's formula, then moved down and right into the work area.
  const int formula_left = (work.right - work.left) - width - 1115;
  const int formula_top = (work.bottom - work.top) - height - 600;
  EXPECT_EQ(outer.left, std::max<LONG>(formula_left, work.left));
  EXPECT_EQ(outer.top, std::max<LONG>(formula_top, work.top));
  EXPECT_GE(outer.left, work.left);
  EXPECT_GE(outer.top, work.top);
  if (width <= work.right - work.left && height <= work.bottom - work.top) {
    EXPECT_LE(outer.right, work.right);
    EXPECT_LE(outer.bottom, work.bottom);
  }
  ExpectCleanExit(*process_);
}

}  // namespace
}  // namespace velmora::gui

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  std::printf("%d passed, %d failed\n", run.successful_test_count(), run.failed_test_count());
  return status;
}
