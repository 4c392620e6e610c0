// The GUI tests: the real Velmora.exe started from a prepared folder and
// driven from outside, as a user would use it. Each test lays out its own
// case folder below VELMORA_GUI_WORK and checks what the window and its
// message boxes show and what lands on disk. Run by scripts/test-gui.sh
// under Xvfb; the closing line counts passed and failed tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "tests/gui/gui_driver.h"

namespace velmora::gui {
namespace {

constexpr wchar_t kInstalledText[] = L"数据安装完毕。注意，同一日期下导入第一个数据！";
constexpr wchar_t kInstalledCaption[] = L"重要提示";

std::wstring Widen(const char* text) {
  std::wstring wide;
  for (const char* c = text; *c; ++c) wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  return wide;
}

// Shows wide text in a failure message.
std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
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

// Sets the system DPI that Wine gives every process started afterwards, and
// puts the previous setting back when done.
class SystemDpiSetting {
 public:
  explicit SystemDpiSetting(DWORD dpi) {
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                        L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts",
                        0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = sizeof(previous_);
    had_value_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
    Set(dpi);
  }
  ~SystemDpiSetting() {
    if (!key_) return;
    if (had_value_) {
      Set(previous_);
    } else {
      RegDeleteValueW(key_, L"LogPixels");
    }
    RegCloseKey(key_);
  }
  SystemDpiSetting(const SystemDpiSetting&) = delete;
  SystemDpiSetting& operator=(const SystemDpiSetting&) = delete;

  bool ok() const { return key_ != nullptr; }

 private:
  void Set(DWORD dpi) {
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                   sizeof(dpi));
  }

  HKEY key_ = nullptr;
  bool had_value_ = false;
  DWORD previous_ = 96;
};

class VelmoraGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paths_ = PathsFromEnvironment();
    ASSERT_FALSE(paths_.velmora_exe.empty()) << "VELMORA_EXE is not set";
    ASSERT_FALSE(paths_.work_root.empty()) << "VELMORA_GUI_WORK is not set";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = paths_.work_root + L"\\" + Widen(info->name());
    ASSERT_TRUE(RemoveTree(folder_)) << Narrow(folder_);
    for (const wchar_t* sub : {L"Orvane", L"DZH", L"source"}) {
      ASSERT_TRUE(MakeFolders(Path(sub))) << Narrow(Path(sub));
    }
  }

  std::wstring Path(const std::wstring& relative) const { return folder_ + L"\\" + relative; }
  std::wstring OrvaneDir() const { return Path(L"Orvane"); }
  std::wstring DzhDir() const { return Path(L"DZH"); }
  std::wstring SourceDir() const { return Path(L"source\\"); }
  std::wstring OrvaneRecordFile(const std::wstring& user, const std::wstring& name) const {
    return OrvaneDir() + L"\\t0002\\signals\\signals_user_" + user + L"\\" + name;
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

  void ExpectCleanExit() {
    std::optional<DWORD> exit_code = process_->CloseAndWait();
    ASSERT_TRUE(exit_code) << "the program did not end when its window was closed";
    EXPECT_EQ(*exit_code, 0u);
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

  DriverPaths paths_;
  std::wstring folder_;
  std::unique_ptr<VelmoraProcess> process_;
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

  // Stacking order, from the top: Button3, Memo2, Button2, Memo1, Button1,
  // and the picture at the bottom.
  std::vector<int> stacking;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    stacking.push_back(GetDlgCtrlID(child));
  }
  EXPECT_EQ(stacking, (std::vector<int>{kButton3Id, kMemo2Id, kButton2Id, kMemo1Id, kButton1Id,
                                        kImage1Id}));

  const LONG memo1_style = GetWindowLongW(Control(main, kMemo1Id), GWL_STYLE);
  const LONG memo2_style = GetWindowLongW(Control(main, kMemo2Id), GWL_STYLE);
  EXPECT_TRUE(memo1_style & ES_MULTILINE);
  EXPECT_TRUE(memo2_style & ES_MULTILINE);
  EXPECT_FALSE(memo1_style & WS_VSCROLL);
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
  ExpectCleanExit();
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
  ExpectCleanExit();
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
  ExpectCleanExit();
}

TEST_F(VelmoraGuiTest, ShortLocationFileShowsTheListIndexErrorThenOpens) {
  WriteLocationFile({L"股票软件安装位置", L"", L"Orvane 安装目录：", OrvaneDir(), L"大智慧安装目录："});
  StartVelmora();
  std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
  ASSERT_TRUE(box) << "no error box for a location file of 5 lines";
  HWND early = process_->MainWindow();
  EXPECT_FALSE(early && IsWindowVisible(early)) << "the window showed before the error box";
  EXPECT_EQ(Narrow(box->text), "List index out of bounds (5)");  // ")" gets no "."
  EXPECT_EQ(Narrow(box->caption), "Velmora");
  EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kError));
  ASSERT_TRUE(process_->PressOk(*box));

  ASSERT_TRUE(OpenWindow());
  ExpectNoFurtherBox();
  EXPECT_EQ(Narrow(Memo(kMemo1Id)), "") << "the rest of the start-up ran after the error";
  EXPECT_EQ(Narrow(Memo(kMemo2Id)), "");
  ExpectCleanExit();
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
    ExpectCleanExit();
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
  std::vector<std::wstring> names;
  for (size_t start = 0; start < listing.size();) {
    const size_t end = listing.find(L"\r\n", start);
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
  ExpectCleanExit();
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
    SendMessageW(Control(main, kMemo2Id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"before"));
    ASSERT_TRUE(process_->Click(c.button));
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (Memo(kMemo2Id) == L"before" && GetTickCount64() < deadline) Sleep(20);
    EXPECT_EQ(Narrow(Memo(kMemo2Id)), Narrow(c.notice));  // the whole text, no line end
    ExpectNoFurtherBox();
  }
  ExpectCleanExit();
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
    EXPECT_EQ(Narrow(box->text), Narrow(kInstalledText));
    EXPECT_EQ(Narrow(box->caption), Narrow(kInstalledCaption));
    EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kInformation));
    EXPECT_EQ(box->owner, main);
    ASSERT_TRUE(process_->PressOk(*box));
  }
  ExpectBox(kInstalledText, kInstalledCaption, BoxIcon::kInformation, main);
  ExpectNoFurtherBox();

  EXPECT_EQ(Hex(ReadBytes(orvane_file).value_or("<missing>")), Hex(orvane_record));
  EXPECT_EQ(ReadBytes(SourceDir() + L"DZH_5abc.txt").value_or("<missing>"),
            "sh600000\t2017-08-07\t1.25\r\n");
  EXPECT_EQ(Hex(ReadBytes(dzh_file).value_or("<missing>")), Hex(dzh_record));
  ExpectCleanExit();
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
  ExpectBox(L"'abc' is not a valid floating point value.", L"Velmora", BoxIcon::kError, main);
  ExpectNoFurtherBox();  // no completion box after a failure
  ExpectCleanExit();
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
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox();
    CloseHandle(held);
    ASSERT_TRUE(box) << "no error box for a held record file";
    const std::wstring start = L"Cannot open file \"" + held_path + L"\". ";
    EXPECT_EQ(Narrow(box->text.substr(0, start.size())), Narrow(start));
    EXPECT_GT(box->text.size(), start.size() + 1) << "no system text for the error";
    EXPECT_EQ(box->text.back(), L'.');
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
  ExpectCleanExit();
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
  ExpectBox(kInstalledText, kInstalledCaption, BoxIcon::kInformation, main);
  EXPECT_EQ(Hex(ReadBytes(OrvaneRecordFile(L"5", L"1_600000.dat")).value_or("<missing>")),
            Hex(std::string("\x37\xC8\x33\x01\x00\x00\xA0\x3F", 8)));
  ExpectCleanExit();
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
  ExpectCleanExit();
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
