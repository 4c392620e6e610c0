// The main window taking files and finding its folders, and the 查看股票
// window from the keyboard, with its CSV: files dropped on the window
// (WM_DROPFILES with a drop made inside the program, as the shell makes it) are
// copied into the data folder after the name checks, asking before one
// replaces a file, the trees compared before and after; the system menu's
// 打开数据文件夹 and 打开位置文件 ask the shell for the right paths (seen
// through the program's VELMORA_SHELL_LOG); the location file is read
// again when it changed, on activation and before a button's work; the
// lower memo marks what an install read; the window fits the work area at
// 200 %; in 查看股票 the keys work on after Enter, the table opens at its
// newest rows, a correction is marked 改正 and the CSV is the table in
// Chinese, in the documents folder, named after the stock and indicator.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/tool_windows/stock_window_ids.h"
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"

namespace velmora::gui {
namespace {

constexpr DWORD kWaitMs = 20000;
constexpr wchar_t kDropCaption[] = L"放入数据文件";
constexpr wchar_t kStockCaption[] = L"查看股票";

std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }

std::wstring Wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// Every file below a folder with its bytes, by its path from there.
using Tree = std::map<std::wstring, std::string>;
void AddTree(const std::wstring& folder, const std::wstring& prefix, Tree& tree) {
  for (const std::wstring& name : FolderEntries(folder)) {
    const std::wstring path = folder + L"\\" + name;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      AddTree(path, prefix + name + L"\\", tree);
    } else {
      tree[prefix + name] = ReadBytes(path).value_or("<unreadable>");
    }
  }
}
Tree TreeOf(const std::wstring& folder) {
  Tree tree;
  AddTree(folder, L"", tree);
  return tree;
}
std::string Describe(const Tree& tree) {
  std::string text;
  for (const auto& [path, bytes] : tree) text += Narrow(path) + " (" + std::to_string(bytes.size()) + ")\n";
  return text;
}

// Drops `paths` on the program's main window from inside its process, as
// the shell does (drop_helper.cc): the helper DLL, from the build's
// tests\gui folder, is loaded there once, then its DropListedFiles runs on
// a thread of the program with the paths in `list` (which the program's
// VELMORA_TEST_DROP names). True when the drop was posted.
bool DropFiles(VelmoraProcess& process, const std::wstring& velmora_exe, const std::wstring& list,
               const std::vector<std::wstring>& paths) {
  std::wstring text;
  for (const std::wstring& path : paths) text += path + L"\n";
  if (!WriteBytes(list, std::string(reinterpret_cast<const char*>(text.data()),
                                    text.size() * sizeof(wchar_t)))) {
    return false;
  }
  std::wstring dll = velmora_exe.substr(0, velmora_exe.find_last_of(L"\\/"));
  dll = dll.substr(0, dll.find_last_of(L"\\/")) + L"\\tests\\gui\\velmora_drop_helper.dll";
  HMODULE here = LoadLibraryW(dll.c_str());
  if (!here) return false;
  const auto drop = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(here, "DropListedFiles")));
  HANDLE target = OpenProcess(PROCESS_ALL_ACCESS, FALSE, process.process_id());
  if (!drop || !target) return false;
  const auto run = [&](LPTHREAD_START_ROUTINE routine, void* argument) {
    HANDLE thread = CreateRemoteThread(target, nullptr, 0, routine, argument, 0, nullptr);
    if (!thread) return DWORD{0xFFFFFFFF};
    WaitForSingleObject(thread, 10000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
  };
  // LoadLibraryW lies at the same address in every process of the prefix.
  const size_t bytes = (dll.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(target, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  bool posted = false;
  if (remote && WriteProcessMemory(target, remote, dll.c_str(), bytes, nullptr)) {
    const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    if (run(load, remote) != 0) posted = run(drop, nullptr) == 0;
  }
  if (remote) VirtualFreeEx(target, remote, 0, MEM_RELEASE);
  CloseHandle(target);
  return posted;
}

// What a run of velmora-install.exe wrote.
struct ConsoleRun {
  DWORD exit_code = 1;
  std::wstring err;
};

// Runs velmora-install.exe (in the build's cli folder) with `arguments`.
ConsoleRun RunInstaller(const std::wstring& velmora_exe, const std::wstring& arguments,
                        const std::wstring& folder) {
  std::wstring installer = velmora_exe.substr(0, velmora_exe.find_last_of(L"\\/"));
  installer = installer.substr(0, installer.find_last_of(L"\\/")) + L"\\cli\\velmora-install.exe";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const std::wstring err_path = folder + L"\\err.txt";
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring command_line = L"\"" + installer + L"\" " + arguments;
  PROCESS_INFORMATION created{};
  ConsoleRun run;
  const bool started = CreateProcessW(installer.c_str(), command_line.data(), nullptr, nullptr,
                                      TRUE, 0, nullptr, folder.c_str(), &startup, &created);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) return run;
  WaitForSingleObject(created.hProcess, 60000);
  GetExitCodeProcess(created.hProcess, &run.exit_code);
  CloseHandle(created.hProcess);
  CloseHandle(created.hThread);
  run.err = Wide(ReadBytes(err_path).value_or(""));
  DeleteFileW(err_path.c_str());
  return run;
}

// Presses `keys` in turn and lets them go in the reverse order, through
// SendInput, to the foreground window.
void TypeKeys(const std::vector<WORD>& keys) {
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

class WindowItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paths_ = PathsFromEnvironment();
    ASSERT_FALSE(paths_.velmora_exe.empty()) << "VELMORA_EXE is not set";
    ASSERT_FALSE(paths_.work_root.empty()) << "VELMORA_GUI_WORK is not set";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = paths_.work_root + L"\\items_" + Wide(info->name());
    ASSERT_TRUE(RemoveTree(folder_));
    for (const wchar_t* sub : {L"Orvane\\t0002", L"DZH\\userdata", L"source"}) {
      ASSERT_TRUE(MakeFolders(Path(sub)));
    }
    WriteLocation(L"Orvane", L"DZH", L"source\\");
    ASSERT_TRUE(CopyFileW(paths_.velmora_exe.c_str(), Path(L"Velmora.exe").c_str(), FALSE));
    // Outside the case folder, whose trees the tests compare.
    drop_list_ = folder_ + L"_drop.txt";
    ASSERT_TRUE(SetEnvironmentVariableW(L"VELMORA_TEST_DROP", drop_list_.c_str()));
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"VELMORA_SHELL_LOG", nullptr);
    SetEnvironmentVariableW(L"VELMORA_TEST_DROP", nullptr);
  }

  std::wstring Path(const std::wstring& relative) const { return folder_ + L"\\" + relative; }

  std::wstring LocationText(const std::wstring& orvane, const std::wstring& dzh,
                            const std::wstring& source) const {
    return L"股票软件安装位置（第4、6、8行）\r\n\r\nOrvane 安装目录：\r\n" + Path(orvane) +
           L"\r\n大智慧安装目录：\r\n" + Path(dzh) + L"\r\n自定义数据目录：\r\n" + Path(source) +
           L"\r\n";
  }
  void WriteLocation(const std::wstring& orvane, const std::wstring& dzh,
                     const std::wstring& source) {
    ASSERT_TRUE(WriteBytes(Path(L"股软位置.ini"), AnsiBytes(LocationText(orvane, dzh, source))));
  }

  HWND Start() {
    process_ = std::make_unique<VelmoraProcess>();
    EXPECT_TRUE(process_->Start(Path(L"Velmora.exe"), folder_));
    main_ = process_->WaitForMainWindow(true);
    EXPECT_TRUE(main_) << "the main window did not show";
    return main_;
  }

  // Waits until the control shows text that `accept` takes; the text then.
  template <typename Accept>
  std::wstring WaitForText(HWND control, Accept&& accept) {
    std::wstring text;
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    do {
      text = WindowTextOf(control).value_or(L"");
      if (accept(text)) return text;
      Sleep(50);
    } while (GetTickCount64() < deadline);
    return text;
  }
  std::wstring WaitForMemo(int id, const std::wstring& part) {
    return WaitForText(process_->ControlWindow(id), [&](const std::wstring& text) {
      return text.find(part) != std::wstring::npos;
    });
  }

  // The next box: its caption checked, `button` pressed; its text.
  std::wstring AnswerBox(const std::wstring& caption, int button = IDOK) {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox(30000);
    EXPECT_TRUE(box) << "no box \"" << Narrow(caption) << "\"";
    if (!box) return L"";
    EXPECT_EQ(Narrow(box->caption), Narrow(caption)) << Narrow(box->text);
    EXPECT_TRUE(process_->PressButton(*box, button));
    return box->text;
  }

  DriverPaths paths_;
  std::wstring folder_;
  std::wstring drop_list_;
  std::unique_ptr<VelmoraProcess> process_;
  HWND main_ = nullptr;
};

// Four files dropped: the .txt files whose names the imports take are
// copied (the one of the same name after 是), a text copy's name is named
// in a box, the .csv opens 整理表格; nothing else changes; 否 keeps the
// file there.
TEST_F(WindowItemsTest, DroppedFilesAreCopiedIntoTheDataFolderAfterTheNameChecks) {
  ASSERT_TRUE(WriteBytes(Path(L"source\\5abc.txt"), "1 600000 20170801 1\r\n"));
  ASSERT_TRUE(MakeFolders(Path(L"desk")));
  const std::string new_5abc = "1 600000 20170801 1\r\n1 600000 20170802 2\r\n";
  const std::string flow = AnsiBytes(L"代码\t日期\t数值\r\n") + "sh600000\t2017-08-01\t3.5\r\n";
  ASSERT_TRUE(WriteBytes(Path(L"desk\\5abc.txt"), new_5abc));
  ASSERT_TRUE(WriteBytes(Path(L"desk\\资金流向.txt"), flow));
  ASSERT_TRUE(WriteBytes(Path(L"desk\\notes.csv"), "a,b\r\n"));
  ASSERT_TRUE(WriteBytes(Path(L"desk\\DZH_5abc.txt"), "x\r\n"));
  ASSERT_TRUE(Start());
  EXPECT_EQ(Narrow(WaitForMemo(kMemo2Id, L"5abc.txt")), "5abc.txt\r\n");
  const Tree before = TreeOf(folder_);

  ASSERT_TRUE(DropFiles(*process_, paths_.velmora_exe, drop_list_,
                        {Path(L"desk\\5abc.txt"), Path(L"desk\\资金流向.txt"),
                         Path(L"desk\\notes.csv"), Path(L"desk\\DZH_5abc.txt")}));
  const std::string question = Narrow(AnswerBox(kDropCaption, IDYES));
  EXPECT_EQ(question, "数据文件夹里已有“5abc.txt”。\n用拖入的文件替换它吗？");
  const std::string refused = Narrow(AnswerBox(kDropCaption));
  EXPECT_EQ(refused.rfind("以下文件没有放入数据文件夹：", 0), 0u) << refused;
  // A .csv is a table: not copied, and not refused either; 整理表格 opens on it.
  EXPECT_EQ(refused.find("notes.csv"), std::string::npos) << refused;
  EXPECT_NE(refused.find("“DZH_5abc.txt”没有复制：这是安装时生成的文本副本的名字"),
            std::string::npos)
      << refused;
  EXPECT_EQ(refused.find("资金流向"), std::string::npos) << refused;
  HWND tables = process_->WaitForOwnWindow(L"整理表格");
  EXPECT_TRUE(tables) << "整理表格 did not open on notes.csv";
  if (tables) PostMessageW(tables, WM_CLOSE, 0, 0);
  // Listed in the lower memo, as the folder has them.
  const std::wstring listed = WaitForMemo(kMemo2Id, L"资金流向.txt");
  EXPECT_NE(listed.find(L"5abc.txt\r\n"), std::wstring::npos) << Narrow(listed);
  EXPECT_NE(listed.find(L"资金流向.txt\r\n"), std::wstring::npos) << Narrow(listed);

  Tree expected = before;
  expected[L"source\\5abc.txt"] = new_5abc;
  expected[L"source\\资金流向.txt"] = flow;
  EXPECT_EQ(TreeOf(folder_), expected) << "now:\n" << Describe(TreeOf(folder_)) << "expected:\n"
                                        << Describe(expected);

  // 否 keeps the data folder's file.
  ASSERT_TRUE(WriteBytes(Path(L"desk\\5abc.txt"), "1 600000 20170809 9\r\n"));
  const Tree kept = TreeOf(folder_);
  ASSERT_TRUE(DropFiles(*process_, paths_.velmora_exe, drop_list_, {Path(L"desk\\5abc.txt")}));
  AnswerBox(kDropCaption, IDNO);
  EXPECT_NE(Narrow(AnswerBox(kDropCaption)).find("“5abc.txt”没有复制：保留了数据文件夹里原有的文件"),
            std::string::npos);
  EXPECT_EQ(TreeOf(folder_), kept);

  // The dropped file's header line is told as a header in the summary, not
  // as a skipped line; its data line goes in as before.
  ASSERT_TRUE(process_->Click(kButton2Id));
  const std::string summary = Narrow(AnswerBox(L"重要提示"));
  EXPECT_NE(summary.find("大智慧：新增 1 条记录（1 个文件）；表头 1 行（列名，不是数据）"),
            std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("跳过 1 行"), std::string::npos) << summary;
  EXPECT_TRUE(FileExists(Path(L"DZH\\userdata\\selfdata\\资金流向\\sh600000.dat")));
  ExpectCleanExit(*process_);
}

// The two system-menu items ask the shell to open line 8's folder and the
// location file; with no data folder the window says where to write one.
TEST_F(WindowItemsTest, SystemMenuOpensTheDataFolderAndTheLocationFile) {
  const std::wstring log = Path(L"shell.log");
  ASSERT_TRUE(SetEnvironmentVariableW(L"VELMORA_SHELL_LOG", log.c_str()));
  ASSERT_TRUE(Start());
  const auto wait_for_log = [&](size_t lines) {
    std::string text;
    for (const ULONGLONG until = GetTickCount64() + kWaitMs; GetTickCount64() < until; Sleep(50)) {
      text = ReadBytes(log).value_or("");
      if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
    }
    return text;
  };
  ASSERT_TRUE(PostMessageW(main_, WM_SYSCOMMAND, kOpenDataFolderMenuId, 0));
  EXPECT_EQ(wait_for_log(1), "open\t" + Narrow(Path(L"source\\")) + "\n");
  ASSERT_TRUE(PostMessageW(main_, WM_SYSCOMMAND, kOpenLocationFileMenuId, 0));
  const std::string both = wait_for_log(2);
  const std::string second = both.substr(std::min(both.size(), both.find('\n') + 1));
  // The program names its own folder as the system gives it: letter case
  // aside, the location file beside it.
  const std::wstring expected_second = L"open\t" + Path(L"股软位置.ini") + L"\n";
  EXPECT_EQ(CompareStringOrdinal(Wide(second).c_str(), -1, expected_second.c_str(), -1, TRUE),
            CSTR_EQUAL)
      << second;

  // A data folder that is not there: nothing asked of the shell, a box says
  // which line to fix.
  ASSERT_TRUE(RemoveTree(Path(L"source")));
  ASSERT_TRUE(PostMessageW(main_, WM_SYSCOMMAND, kOpenDataFolderMenuId, 0));
  const std::string box = Narrow(AnswerBox(L"打开"));
  EXPECT_EQ(box.rfind("数据文件夹不存在，请在股软位置.ini 第 8 行写上数据文件夹", 0), 0u) << box;
  EXPECT_EQ(ReadBytes(log).value_or(""), both);
  ExpectCleanExit(*process_);
}

// The location file fixed while the window is open: on activation the upper
// memo shows its new lines and the lower memo the new folder's files; fixed
// again, a click installs into the newest folders at once; the files the
// install read are marked 已安装 afterwards.
TEST_F(WindowItemsTest, LocationFileIsReadAgainWhenItChanged) {
  for (const wchar_t* sub : {L"Orvane2\\t0002", L"DZH2\\userdata", L"source2", L"Orvane3\\t0002",
                             L"source3"}) {
    ASSERT_TRUE(MakeFolders(Path(sub)));
  }
  ASSERT_TRUE(WriteBytes(Path(L"source\\5abc.txt"), "1 600000 20170801 1\r\n"));
  ASSERT_TRUE(WriteBytes(Path(L"source2\\6def.txt"), "1 600000 20170801 1\r\n"));
  ASSERT_TRUE(WriteBytes(Path(L"source3\\7ghi.txt"), "1 600000 20170801 1.5\r\n"));
  ASSERT_TRUE(Start());
  HWND memo1 = process_->ControlWindow(kMemo1Id);
  EXPECT_EQ(Narrow(WaitForMemo(kMemo2Id, L"5abc.txt")), "5abc.txt\r\n");

  WriteLocation(L"Orvane2", L"DZH2", L"source2\\");
  PostMessageW(main_, WM_ACTIVATE, WA_ACTIVE, 0);
  const std::wstring lines = LocationText(L"Orvane2", L"DZH2", L"source2\\");
  EXPECT_EQ(Narrow(WaitForText(memo1, [&](const std::wstring& text) { return text == lines; })),
            Narrow(lines));
  EXPECT_EQ(Narrow(WaitForMemo(kMemo2Id, L"6def.txt")), "6def.txt\r\n");

  // Changed once more, no activation between: the click reads it first.
  WriteLocation(L"Orvane3", L"DZH2", L"source3\\");
  const Tree before = TreeOf(folder_);
  ASSERT_TRUE(process_->Click(kButton1Id));
  const std::string done = Narrow(AnswerBox(L"重要提示"));
  EXPECT_NE(done.find("Orvane：新增 1 条记录（1 个文件）"), std::string::npos) << done;
  Tree expected = before;
  expected[L"Orvane3\\t0002\\signals\\signals_user_7\\1_600000.dat"] =
      ReadBytes(Path(L"Orvane3\\t0002\\signals\\signals_user_7\\1_600000.dat")).value_or("<none>");
  expected[L"source3\\DZH_7ghi.txt"] =
      ReadBytes(Path(L"source3\\DZH_7ghi.txt")).value_or("<none>");
  const Tree after = TreeOf(folder_);
  // Only the newest folders changed (and the journal beside the location file).
  for (auto file = after.begin(); file != after.end(); ++file) {
    if (file->first.rfind(L"Orvane3\\", 0) == 0 || file->first.rfind(L"source3\\", 0) == 0) {
      continue;
    }
    if (before.count(file->first) == 0) {
      EXPECT_EQ(file->first.find(L"Orvane2"), std::wstring::npos) << Narrow(file->first);
      EXPECT_EQ(file->first.find(L"source2"), std::wstring::npos) << Narrow(file->first);
    }
  }
  EXPECT_EQ(after.count(L"Orvane3\\t0002\\signals\\signals_user_7\\1_600000.dat"), 1u)
      << Describe(after);
  EXPECT_EQ(after.at(L"source2\\6def.txt"), before.at(L"source2\\6def.txt"));
  EXPECT_EQ(FolderEntries(Path(L"Orvane2\\t0002")).size(), 0u);
  EXPECT_EQ(FolderEntries(Path(L"Orvane\\t0002")).size(), 0u);
  // What the install read is marked; its text copy waits for 大智慧.
  const std::wstring memo2 = WaitForMemo(kMemo2Id, L"（已安装）");
  EXPECT_NE(memo2.find(L"7ghi.txt  （已安装）\r\n"), std::wstring::npos) << Narrow(memo2);
  EXPECT_NE(memo2.find(L"DZH_7ghi.txt\r\n"), std::wstring::npos) << Narrow(memo2);
  EXPECT_EQ(memo2.find(L"DZH_7ghi.txt  （已安装）"), std::wstring::npos) << Narrow(memo2);
  ExpectCleanExit(*process_);
}

// The upper memo scrolls (line 8 comes into view), and at 200 % the window
// fits the work area: on a screen with room it keeps its size, on a small
// one it is laid out smaller. Runs on the small screen too (Placement).
TEST_F(WindowItemsTest, UpperMemoScrollsAndTheWindowFitsTheWorkAreaPlacement) {
  ASSERT_TRUE(WriteBytes(Path(L"source\\5abc.txt"), "1 600000 20170801 1\r\n"));
  RECT work_area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  for (const DWORD dpi : {96u, 192u}) {
    SCOPED_TRACE(dpi);
    SystemDpiSetting setting(dpi);
    ASSERT_TRUE(setting.ok());
    ASSERT_TRUE(Start());
    HWND memo1 = process_->ControlWindow(kMemo1Id);
    WaitForMemo(kMemo2Id, L"5abc.txt");
    EXPECT_TRUE(GetWindowLongW(memo1, GWL_STYLE) & WS_VSCROLL);
    // Scrolled to its end, the memo shows its last line: line 8 and after.
    SendMessageTimeoutW(memo1, WM_VSCROLL, SB_BOTTOM, 0, SMTO_NORMAL, 5000, nullptr);
    DWORD_PTR first_visible = 0;
    SendMessageTimeoutW(memo1, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_NORMAL, 5000, &first_visible);
    EXPECT_GT(first_visible, 0u);
    RECT outer{};
    GetWindowRect(main_, &outer);
    RECT client{};
    GetClientRect(main_, &client);
    const int work_height = work_area.bottom - work_area.top;
    if (dpi == 96) {
      EXPECT_EQ(client.bottom, 523);  // as it always was, screen or not
    } else {
      EXPECT_LE(outer.bottom - outer.top, work_height);
      if (work_height >= 1100) {
        EXPECT_EQ(client.bottom, 1046);
      }
    }
    if (!paths_.screenshot_folder.empty() && work_height >= 1100) {
      Sleep(300);
      EXPECT_TRUE(SaveWindowScreenshot(main_, paths_.screenshot_folder + L"\\main_window_" +
                                                  std::to_wstring(dpi * 100 / 96) + L".bmp"));
    }
    ExpectCleanExit(*process_);
  }
}

// 查看股票 from the keyboard: the code typed and Enter, then the keys go on
// from the files found: Tab, Shift+Tab, the arrows and Esc; the chosen file
// stays in the selection's colour without the focus; the table opens at
// its newest rows; a corrected value is marked 改正; 另存为 CSV… proposes
// the stock and indicator in the documents folder and saves the table as
// it shows, in Chinese, after a byte-order mark.
TEST_F(WindowItemsTest, StockWindowFromTheKeyboardAndItsCsv) {
  std::string lines;
  for (int day = 1; day <= 28; ++day) {
    lines += "1 600000 201702" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " " +
             std::to_string(day) + "\r\n";
  }
  for (int day = 1; day <= 31; ++day) {
    lines += "1 600000 201703" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " " +
             std::to_string(100 + day) + "\r\n";
  }
  ASSERT_TRUE(WriteBytes(Path(L"source\\5abc.txt"), lines));
  const std::wstring location = L" --location \"" + Path(L"股软位置.ini") + L"\"";
  ASSERT_EQ(RunInstaller(paths_.velmora_exe, L"all" + location, folder_).exit_code, 0u);
  // One value corrected: the newest install only corrects.
  lines.replace(lines.find("20170310 110"), 12, "20170310 7.5");
  ASSERT_TRUE(WriteBytes(Path(L"source\\5abc.txt"), lines));
  const ConsoleRun corrected = RunInstaller(paths_.velmora_exe, L"correct orvane" + location, folder_);
  ASSERT_EQ(corrected.exit_code, 0u) << Narrow(corrected.err);

  ASSERT_TRUE(Start());
  ASSERT_TRUE(PostMessageW(main_, WM_SYSCOMMAND, kStockMenuId, 0));
  HWND window = process_->WaitForOwnWindow(kStockCaption);
  ASSERT_TRUE(window);
  HWND code = GetDlgItem(window, kStockCodeEditId);
  HWND files = GetDlgItem(window, kStockFilesId);
  HWND records = GetDlgItem(window, kStockRecordsId);
  HWND status = GetDlgItem(window, kStockStatusId);
  HWND summary = GetDlgItem(window, kStockSummaryId);
  for (int waited = 0; waited < 5000 && GetForegroundWindow() != window; waited += 50) Sleep(50);
  ASSERT_EQ(GetForegroundWindow(), window);
  ASSERT_EQ(process_->FocusWindow(), code);
  TypeKeys({'6'});
  for (const WORD key : {'0', '0', '0', '0', '0'}) TypeKeys({key});
  TypeKeys({VK_RETURN});
  EXPECT_EQ(Narrow(WaitForText(status, [](const std::wstring& text) {
              return text == L"股票 600000 的记录文件 2 个：";
            })),
            "股票 600000 的记录文件 2 个：");
  WaitForText(summary, [](const std::wstring& text) { return text.rfind(L"记录文件 \"", 0) == 0; });
  for (int waited = 0; waited < 5000 && process_->FocusWindow() != files; waited += 50) Sleep(50);
  EXPECT_EQ(process_->FocusWindow(), files) << "the focus after Enter";

  // The table at its newest rows: the last one is in view.
  DWORD_PTR top = 0;
  DWORD_PTR per_page = 0;
  DWORD_PTR count = 0;
  SendMessageTimeoutW(records, LVM_GETTOPINDEX, 0, 0, SMTO_NORMAL, 5000, &top);
  SendMessageTimeoutW(records, LVM_GETCOUNTPERPAGE, 0, 0, SMTO_NORMAL, 5000, &per_page);
  SendMessageTimeoutW(records, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &count);
  EXPECT_EQ(count, 59u);
  EXPECT_GT(top, 0u);
  EXPECT_GE(top + per_page, count);

  // Tab to the table, Shift+Tab back, the chosen file in the selection's
  // colour meanwhile.
  TypeKeys({VK_TAB});
  Sleep(200);
  EXPECT_EQ(process_->FocusWindow(), records) << "after Tab";
  {
    RECT list{};
    GetWindowRect(files, &list);
    HWND header = reinterpret_cast<HWND>(SendMessageW(files, LVM_GETHEADER, 0, 0));
    RECT header_rect{};
    GetWindowRect(header, &header_rect);
    const int y = header_rect.bottom + 6;  // within the first row
    HDC screen = GetDC(nullptr);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    int highlighted = 0;
    int looked = 0;
    for (int x = list.left + 4; x < list.right - 24; x += 3, ++looked) {
      if (GetPixel(screen, x, y) == highlight) ++highlighted;
    }
    ReleaseDC(nullptr, screen);
    EXPECT_GT(highlighted * 2, looked) << "the chosen file's row is not in the selection's colour";
  }
  TypeKeys({VK_SHIFT, VK_TAB});
  Sleep(200);
  EXPECT_EQ(process_->FocusWindow(), files) << "after Shift+Tab";

  // The corrected value marked 改正, nothing else marked.
  EmptyTheClipboard();
  PostMessageW(GetDlgItem(window, kStockCopyButtonId), BM_CLICK, 0, 0);
  std::optional<std::wstring> table;
  for (const ULONGLONG until = GetTickCount64() + kWaitMs; !table && GetTickCount64() < until;) {
    Sleep(50);
    table = ClipboardText();
  }
  ASSERT_TRUE(table);
  EXPECT_NE(table->find(L"\t2017-03-10\t7.5\t\t改正\r\n"), std::wstring::npos) << Narrow(*table);
  EXPECT_EQ(table->find(L"新装"), std::wstring::npos) << Narrow(*table);

  // Down chooses the DZH file; its CSV is saved with the proposed name in
  // the documents folder.
  if (!paths_.screenshot_folder.empty()) {
    EXPECT_TRUE(SaveWindowScreenshot(window, paths_.screenshot_folder + L"\\stock_window_keys.bmp"));
  }
  // (复制 took the focus: the arrow goes to the list itself.)
  PostMessageW(files, WM_KEYDOWN, VK_DOWN, 0);
  WaitForText(summary, [](const std::wstring& text) { return text.find(L"DZH_5abc") != std::wstring::npos; });
  wchar_t documents[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
  const std::wstring csv_path = std::wstring(documents) + L"\\sh600000_DZH_5abc.csv";
  DeleteFileW(csv_path.c_str());
  const Tree before_save = TreeOf(folder_);
  PostMessageW(GetDlgItem(window, kStockSaveButtonId), BM_CLICK, 0, 0);
  std::optional<MessageBoxInfo> dialog = process_->WaitForMessageBox();
  ASSERT_TRUE(dialog) << "no save-as dialog";
  EXPECT_EQ(Narrow(dialog->caption), "另存为 CSV");
  PostMessageW(dialog->box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  std::optional<std::string> saved;
  for (const ULONGLONG until = GetTickCount64() + kWaitMs; !saved && GetTickCount64() < until;) {
    Sleep(100);
    saved = ReadBytes(csv_path);
  }
  ASSERT_TRUE(saved) << "nothing saved as " << Narrow(csv_path);
  EXPECT_EQ(saved->rfind("\xEF\xBB\xBF序号,日期,数值,说明,最近安装\r\n1,2017-02-01,1,,\r\n", 0), 0u)
      << *saved;
  EXPECT_NE(saved->find("\r\n59,2017-03-31,131,,\r\n"), std::string::npos) << *saved;
  EXPECT_EQ(saved->find("1485"), std::string::npos) << "a raw key of seconds: " << *saved;
  EXPECT_FALSE(FileExists(csv_path + L".part"));
  EXPECT_EQ(TreeOf(folder_), before_save) << "written into the program's folders";
  DeleteFileW(csv_path.c_str());

  // Esc closes the window from the list.
  TypeKeys({VK_ESCAPE});
  for (int waited = 0; waited < 5000 && process_->OwnWindow(kStockCaption); waited += 50) Sleep(50);
  EXPECT_FALSE(process_->OwnWindow(kStockCaption));
  ExpectCleanExit(*process_);
}

}  // namespace
}  // namespace velmora::gui
