// The 查看股票 window of the real Velmora.exe, opened through its system
// menu item and driven from outside as a user would: a code typed and Enter
// pressed, the files of both programs found, each file's table taken
// through 复制 and compared with what `velmora-install show --csv` prints
// of the same file, the newest install's records marked, 另存为 CSV…
// saving the table in Chinese; the window at 100, 150 and 200 % with its
// screenshots.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/tool_windows/stock_window_ids.h"
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"
#include "tests/gui/window_test_fixture.h"

namespace velmora::gui {
namespace {

constexpr wchar_t kStockCaption[] = L"查看股票";
constexpr DWORD kWaitMs = 15000;

std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }

std::wstring Wide(const std::string& bytes, UINT code_page = CP_UTF8) {
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      length);
  return wide;
}

std::string Record(uint32_t key, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::string bytes;
  for (uint32_t word : {key, bits}) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((word >> shift) & 0xFF);
  }
  return bytes;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    fields.push_back(text.substr(start, at == std::wstring::npos ? at : at - start));
    if (at == std::wstring::npos) return fields;
    start = at + 1;
  }
}

// What a run of velmora-install.exe wrote.
struct ConsoleRun {
  DWORD exit_code = 1;
  std::wstring out;
  std::wstring err;
};

// Runs velmora-install.exe (beside the window's folder in the build: its
// cli folder) with `arguments`, its output through files in `folder`.
ConsoleRun RunInstaller(const std::wstring& velmora_exe, const std::wstring& arguments,
                        const std::wstring& folder) {
  std::wstring installer = velmora_exe.substr(0, velmora_exe.find_last_of(L"\\/"));
  installer = installer.substr(0, installer.find_last_of(L"\\/")) + L"\\cli\\velmora-install.exe";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const std::wstring out_path = folder + L"\\out.txt";
  const std::wstring err_path = folder + L"\\err.txt";
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, CREATE_ALWAYS, 0, nullptr);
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
  // A file gets the ANSI code page.
  run.out = Wide(ReadBytes(out_path).value_or(""), CP_ACP);
  run.err = Wide(ReadBytes(err_path).value_or(""), CP_ACP);
  return run;
}

// The table 复制 should give for a file, from show --csv's rows: number,
// day, value, the marks in the listing's words, and the newest install's
// mark on `marked` records.
std::wstring ExpectedTable(const std::wstring& csv, const std::vector<int>& marked) {
  std::wstring text = L"序号\t日期\t数值\t说明\t最近安装\r\n";
  const std::vector<std::wstring> rows = SplitLines(csv);
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::wstring> fields = Split(rows[i], L',');
    if (fields.size() != 5) continue;
    std::wstring note;
    for (const std::wstring& mark : Split(fields[4], L';')) {
      if (mark.rfind(L"duplicate of ", 0) == 0) note += L"与第 " + mark.substr(13) + L" 条日期重复";
      if (mark.rfind(L"earlier than ", 0) == 0) note += note.empty() ? L"早于前一条" : L"，早于前一条";
    }
    const bool installed =
        std::find(marked.begin(), marked.end(), std::stoi(fields[0])) != marked.end();
    text += fields[0] + L"\t" + fields[2] + L"\t" + fields[3] + L"\t" + note + L"\t" +
            (installed ? L"新装" : L"") + L"\r\n";
  }
  return text;
}

// The text of a cell of the list `list` in another process, as the list
// gives it (LVM_GETITEMTEXT through memory of that process).
std::wstring ListCellText(HWND list, int item, int column) {
  DWORD id = 0;
  GetWindowThreadProcessId(list, &id);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
  if (!process) return L"<cannot open the window's process>";
  constexpr size_t kChars = 256;
  void* remote = VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t),
                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  std::wstring text = L"<no memory in the window's process>";
  if (remote) {
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.cchTextMax = static_cast<int>(kChars);
    cell.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
    std::wstring read(kChars, L'\0');
    DWORD_PTR length = 0;
    if (WriteProcessMemory(process, remote, &cell, sizeof cell, nullptr) &&
        SendMessageTimeoutW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                            reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 5000, &length) &&
        ReadProcessMemory(process, cell.pszText, read.data(), kChars * sizeof(wchar_t), nullptr)) {
      read.resize(wcsnlen(read.c_str(), kChars));
      text = read;
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return text;
}

// The save-as dialog's file name box: the first visible edit control in
// it (the name box, or the edit of the name combo box), and the dialog's
// controls as "class:id" for a failure message.
struct ChildSearch {
  HWND edit = nullptr;
  std::wstring seen;
};

BOOL CALLBACK FindEdit(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  search->seen += std::wstring(name) + L":" + std::to_wstring(GetDlgCtrlID(child)) + L" ";
  if (!search->edit && _wcsicmp(name, L"Edit") == 0 && IsWindowVisible(child)) search->edit = child;
  return TRUE;
}

ChildSearch FileNameBox(HWND dialog) {
  ChildSearch search;
  EnumChildWindows(dialog, &FindEdit, reinterpret_cast<LPARAM>(&search));
  return search;
}

// The most memory of its own the process `id` has had committed, in
// bytes (steadier from run to run than its working set); 0 when it cannot
// be read. (GetProcessMemoryInfo, through kernel32's own name for it, so
// that no other library is linked.)
SIZE_T PeakPrivateBytes(DWORD id) {
  using MemoryInfo = BOOL(WINAPI*)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
  const auto memory_info = reinterpret_cast<MemoryInfo>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "K32GetProcessMemoryInfo")));
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  const bool read = memory_info && process && memory_info(process, &counters, sizeof counters);
  if (process) CloseHandle(process);
  return read ? counters.PeakPagefileUsage : 0;
}

class StockWindowTest : public WindowTest {
 protected:
  void SetUpCase() override {
    folder_ = CaseRoot(L"stock_");
    ASSERT_TRUE(RemoveTree(folder_));
    for (const wchar_t* sub : {L"Orvane\\t0002", L"DZH\\userdata", L"source"}) {
      ASSERT_TRUE(MakeFolders(Path(sub)));
    }
    const std::wstring location = L"股票软件安装位置（第4、6、8行）\r\n\r\nOrvane 安装目录：\r\n" +
                                  Path(L"Orvane") + L"\r\n大智慧安装目录：\r\n" + Path(L"DZH") +
                                  L"\r\n自定义数据目录：\r\n" + Path(L"source\\") + L"\r\n";
    ASSERT_TRUE(WriteBytes(Path(L"股软位置.ini"), AnsiBytes(location)));
  }

  std::wstring Path(const std::wstring& relative) const { return folder_ + L"\\" + relative; }
  std::wstring OrvaneFile() const {
    return Path(L"Orvane") + L"\\t0002\\signals\\signals_user_5\\1_600000.dat";
  }
  std::wstring DzhFile() const {
    return Path(L"DZH") + L"\\userdata\\selfdata\\DZH_5abc\\sh600000.dat";
  }

  ConsoleRun Installer(const std::wstring& arguments) {
    return RunInstaller(paths_.velmora_exe, arguments + L" --location \"" + Path(L"股软位置.ini") + L"\"",
                        folder_);
  }

  // Two installs, the second adding two days to each file, and a record a
  // charting program appended after them that repeats an earlier day.
  void InstallTwice() {
    ASSERT_TRUE(WriteBytes(Path(L"source\\5abc.txt"),
                           "1 600000 20170801 1.5\r\n1 600000 20170803 2.25\r\n"
                           "1 600000 20170802 2\r\n"));
    ASSERT_EQ(Installer(L"all").exit_code, 0u);
    ASSERT_TRUE(WriteBytes(Path(L"source\\5abc.txt"),
                           "1 600000 20170803 9\r\n1 600000 20170804 3\r\n"
                           "1 600000 20170807 -1.75\r\n"));
    ASSERT_EQ(Installer(L"all").exit_code, 0u);
    const std::optional<std::string> bytes = ReadBytes(OrvaneFile());
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(WriteBytes(OrvaneFile(), *bytes + Record(20170803, 7.5f)));
  }

  HWND OpenStockWindow() {
    EXPECT_TRUE(CopyFileW(paths_.velmora_exe.c_str(), Path(L"Velmora.exe").c_str(), FALSE));
    process_ = std::make_unique<VelmoraProcess>();
    EXPECT_TRUE(process_->Start(Path(L"Velmora.exe"), folder_));
    HWND main = process_->WaitForMainWindow(true);
    EXPECT_TRUE(main) << "the main window did not show";
    if (!main) return nullptr;
    PostMessageW(main, WM_SYSCOMMAND, kStockMenuId, 0);
    HWND window = process_->WaitForOwnWindow(kStockCaption);
    EXPECT_TRUE(window) << "the 查看股票 window did not open";
    if (window) {
      EXPECT_EQ(GetWindow(window, GW_OWNER), main);
    }
    return window;
  }

  // Waits until `control` shows `wanted` (or text that starts with it).
  std::wstring WaitForText(HWND control, const std::wstring& wanted, bool prefix = false) {
    std::wstring text;
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    do {
      text = WindowTextOf(control).value_or(L"");
      if (prefix ? text.rfind(wanted, 0) == 0 : text == wanted) return text;
      Sleep(50);
    } while (GetTickCount64() < deadline);
    return text;
  }

  // Presses 复制 and gives what it put on the clipboard.
  std::wstring CopiedTable(HWND window) {
    EmptyTheClipboard();
    PostMessageW(GetDlgItem(window, kStockCopyButtonId), BM_CLICK, 0, 0);
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    do {
      if (std::optional<std::wstring> text = ClipboardText()) return *text;
      Sleep(50);
    } while (GetTickCount64() < deadline);
    return L"<nothing on the clipboard>";
  }

  std::wstring folder_;
};

// The code typed with Enter finds the stock's file in both programs; each
// file's table is show's records with show's marks, the newest install's
// two days marked, and the summary is show's first line and summary; the
// saved CSV is that table; Esc closes the window.
TEST_F(StockWindowTest, LookupFindsTheStockInBothProgramsAndItsTableIsShows) {
  InstallTwice();
  struct Shown {
    std::wstring path;
    std::vector<int> marked;  // the records the second install appended
    ConsoleRun csv;
  };
  std::vector<Shown> files = {{OrvaneFile(), {4, 5}, {}}, {DzhFile(), {4, 5}, {}}};
  for (Shown& file : files) {
    file.csv = Installer(L"show --csv \"" + file.path + L"\"");
    ASSERT_EQ(file.csv.exit_code, 0u) << Narrow(file.csv.err);
  }

  HWND window = OpenStockWindow();
  ASSERT_TRUE(window);
  HWND code = GetDlgItem(window, kStockCodeEditId);
  HWND status = GetDlgItem(window, kStockStatusId);
  HWND summary = GetDlgItem(window, kStockSummaryId);
  ASSERT_TRUE(code && status && summary);

  // Not a code: the window says what to type.
  SendMessageTimeoutW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"60000x"), SMTO_NORMAL, 5000,
                      nullptr);
  PostMessageW(code, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Narrow(WaitForText(status, L"请输入股票代码", true)).rfind("请输入股票代码", 0), 0u);

  SendMessageTimeoutW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"600000"), SMTO_NORMAL, 5000,
                      nullptr);
  PostMessageW(code, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Narrow(WaitForText(status, L"股票 600000 的记录文件 2 个：")),
            "股票 600000 的记录文件 2 个：");

  HWND list = GetDlgItem(window, kStockFilesId);
  ASSERT_TRUE(list);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(Narrow(files[i].path));
    if (i > 0) PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0);  // the next file
    // The listing's first line and its summary, as show --csv gives them on stderr.
    std::wstring notes = files[i].csv.err;
    while (!notes.empty() && (notes.back() == L'\n' || notes.back() == L'\r')) notes.pop_back();
    EXPECT_EQ(Narrow(WaitForText(summary, notes)), Narrow(notes));
    EXPECT_EQ(Narrow(CopiedTable(window)), Narrow(ExpectedTable(files[i].csv.out, files[i].marked)));
  }
  EXPECT_NE(Narrow(files[0].csv.out).find("6,20170803,2017-08-03,7.5,duplicate of 2;earlier than 5"),
            std::string::npos)
      << Narrow(files[0].csv.out);

  // 另存为 CSV… saves the DZH file's table as the window shows it (the
  // copied table's cells, comma-separated, days not seconds), UTF-8 after a
  // byte-order mark; show --csv keeps its own English rows.
  PostMessageW(GetDlgItem(window, kStockSaveButtonId), BM_CLICK, 0, 0);
  std::optional<MessageBoxInfo> dialog = process_->WaitForMessageBox();
  ASSERT_TRUE(dialog) << "no save-as dialog";
  EXPECT_EQ(Narrow(dialog->caption), "另存为 CSV");
  const std::wstring csv_path = Path(L"保存的记录.csv");
  const ChildSearch found = FileNameBox(dialog->box);
  HWND name = found.edit;
  ASSERT_TRUE(name) << "the save-as dialog has no file name box: " << Narrow(found.seen);
  SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(csv_path.c_str()), SMTO_NORMAL,
                      5000, nullptr);
  PostMessageW(dialog->box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  std::optional<std::string> saved;
  for (const ULONGLONG until = GetTickCount64() + kWaitMs; !saved && GetTickCount64() < until;) {
    Sleep(100);
    saved = ReadBytes(csv_path);
  }
  ASSERT_TRUE(saved) << "no CSV file was saved";
  std::wstring table = ExpectedTable(files[1].csv.out, files[1].marked);
  std::replace(table.begin(), table.end(), L'\t', L',');
  EXPECT_EQ(*saved, "\xEF\xBB\xBF" + Utf8Bytes(table));
  EXPECT_EQ(Narrow(files[1].csv.out).rfind("record,key,date,value,note\r\n1,1501545600,", 0), 0u);
  EXPECT_FALSE(FileExists(csv_path + L".part"));

  if (!paths_.screenshot_folder.empty()) {
    PostMessageW(list, WM_KEYDOWN, VK_UP, 0);  // the Orvane file, with its marks
    WaitForText(summary, L"记录文件 \"" + OrvaneFile(), true);
    Sleep(300);  // the chart paints
    EXPECT_TRUE(SaveWindowScreenshot(window, paths_.screenshot_folder + L"\\stock_window.bmp"));
  }

  // Esc closes the window, the main window stays.
  PostMessageW(code, WM_KEYDOWN, VK_ESCAPE, 0);
  const ULONGLONG deadline = GetTickCount64() + kWaitMs;
  while (process_->OwnWindow(kStockCaption) && GetTickCount64() < deadline) Sleep(50);
  EXPECT_FALSE(process_->OwnWindow(kStockCaption));
  EXPECT_TRUE(process_->MainWindow());
  ExpectCleanExit(*process_);
}

// A file of a million records (8 MB) opens while the window answers within
// 200 ms throughout: the rows come, the table ends at the newest record,
// and its summary is show's, the window's own memory growing by less than
// 8 bytes a record; 复制 puts all its rows on the clipboard, the
// window's bar showing how far it has come. A file whose every record
// repeats one of 50 days opens too, its summary naming each listed day's
// first 100 records and how many it has.
TEST_F(StockWindowTest, AMillionRecordsOpenWhileTheWindowAnswers) {
  constexpr uint32_t kRecords = 1000000;
  std::string bytes;
  bytes.reserve(size_t{kRecords} * 8);
  // A record a day from 1900-01-01 on, the last one repeating the day of
  // the one before it.
  for (uint32_t i = 0; i < kRecords; ++i) {
    const int day = static_cast<int>(std::min(i, kRecords - 2));
    SYSTEMTIME date{};
    FILETIME time{};
    SYSTEMTIME first{1900, 1, 0, 1, 0, 0, 0, 0};
    SystemTimeToFileTime(&first, &time);
    ULARGE_INTEGER at{};
    at.LowPart = time.dwLowDateTime;
    at.HighPart = time.dwHighDateTime;
    at.QuadPart += static_cast<ULONGLONG>(day) * 864000000000ULL;
    time.dwLowDateTime = at.LowPart;
    time.dwHighDateTime = at.HighPart;
    FileTimeToSystemTime(&time, &date);
    bytes += Record(static_cast<uint32_t>(date.wYear * 10000 + date.wMonth * 100 + date.wDay),
                    static_cast<float>(i % 977) / 4);
  }
  ASSERT_TRUE(MakeFolders(Path(L"Orvane\\t0002\\signals\\signals_user_5")));
  ASSERT_TRUE(WriteBytes(OrvaneFile(), bytes));
  constexpr uint32_t kRepeating = 200000;
  constexpr uint32_t kDays = 50;
  std::string repeating;
  repeating.reserve(size_t{kRepeating} * 8);
  for (uint32_t i = 0; i < kRepeating; ++i) {
    repeating += Record(1502064000u + (i % kDays) * 86400u, static_cast<float>(i % 13));
  }
  ASSERT_TRUE(MakeFolders(Path(L"DZH\\userdata\\selfdata\\DZH_5abc")));
  ASSERT_TRUE(WriteBytes(DzhFile(), repeating));
  const ConsoleRun show = Installer(L"show --csv \"" + OrvaneFile() + L"\"");
  ASSERT_EQ(show.exit_code, 0u) << Narrow(show.err);
  std::wstring notes = show.err;
  while (!notes.empty() && (notes.back() == L'\n' || notes.back() == L'\r')) notes.pop_back();

  HWND window = OpenStockWindow();
  ASSERT_TRUE(window);
  HWND code = GetDlgItem(window, kStockCodeEditId);
  HWND summary = GetDlgItem(window, kStockSummaryId);
  HWND records = GetDlgItem(window, kStockRecordsId);
  const SIZE_T peak_at_start = PeakPrivateBytes(process_->process_id());
  AnswerWatch watch(window);
  const ULONGLONG start = GetTickCount64();
  SendMessageTimeoutW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"600000"), SMTO_NORMAL, 5000,
                      nullptr);
  PostMessageW(code, WM_KEYDOWN, VK_RETURN, 0);
  std::wstring last_number;
  DWORD_PTR count = 0;
  for (const ULONGLONG until = GetTickCount64() + 60000; GetTickCount64() < until; Sleep(20)) {
    SendMessageTimeoutW(records, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &count);
    if (count == kRecords) {
      last_number = ListCellText(records, static_cast<int>(kRecords) - 1, 0);
      break;
    }
  }
  const ULONGLONG first_rows = GetTickCount64() - start;
  EXPECT_EQ(count, kRecords);
  EXPECT_EQ(Narrow(last_number), "1,000,000");
  EXPECT_EQ(Narrow(ListCellText(records, static_cast<int>(kRecords) - 1, 1)), "4637-11-26");
  EXPECT_EQ(Narrow(ListCellText(records, static_cast<int>(kRecords) - 1, 3)), "与第 999999 条日期重复");
  DWORD_PTR top = 0;
  DWORD_PTR per_page = 0;
  SendMessageTimeoutW(records, LVM_GETTOPINDEX, 0, 0, SMTO_NORMAL, 5000, &top);
  SendMessageTimeoutW(records, LVM_GETCOUNTPERPAGE, 0, 0, SMTO_NORMAL, 5000, &per_page);
  EXPECT_GE(top + per_page, count) << "the newest record is not in view";
  EXPECT_EQ(Narrow(WaitForText(summary, notes)), Narrow(notes));
  // Scrolled to the first rows, they come too.
  PostMessageW(records, WM_KEYDOWN, VK_HOME, 0);
  Sleep(300);
  EXPECT_EQ(Narrow(ListCellText(records, 0, 1)), "1900-01-01");

  // The file shown took at most 8 MB more than the window had: as much as
  // its index of a million days alone took at 8 bytes a day (the window
  // grew by 11 MB then, by 6 MB with the rising days packed).
  const SIZE_T peak_shown = PeakPrivateBytes(process_->process_id());
  ASSERT_NE(peak_at_start, 0u);
  std::printf("a million records shown: the peak private bytes grew by %.1f MB\n",
              static_cast<double>(peak_shown - peak_at_start) / (1024 * 1024));
  EXPECT_LE(peak_shown - peak_at_start, SIZE_T{8} << 20);

  // 复制: every row on the clipboard, the bar shown while they are written.
  HWND bar = GetDlgItem(window, kStockPassBarId);
  ASSERT_TRUE(bar);
  EXPECT_FALSE(IsWindowVisible(bar));
  EmptyTheClipboard();
  PostMessageW(GetDlgItem(window, kStockCopyButtonId), BM_CLICK, 0, 0);
  bool bar_seen = false;
  std::optional<std::wstring> copied;
  for (const ULONGLONG until = GetTickCount64() + 120000; !copied && GetTickCount64() < until;
       Sleep(50)) {
    bar_seen = bar_seen || IsWindowVisible(bar);
    copied = ClipboardText();
  }
  ASSERT_TRUE(copied) << "nothing came on the clipboard";
  EXPECT_TRUE(bar_seen);
  size_t lines = 0;
  for (size_t at = copied->find(L"\r\n"); at != std::wstring::npos;
       at = copied->find(L"\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, size_t{kRecords} + 1);
  EXPECT_EQ(copied->rfind(L"序号\t日期\t数值\t说明\t最近安装\r\n1\t1900-01-01\t0\t\t\r\n", 0), 0u)
      << Narrow(copied->substr(0, 80));
  const std::wstring last = L"1000000\t4637-11-26\t" +
                            ListCellText(records, static_cast<int>(kRecords) - 1, 2) +
                            L"\t与第 999999 条日期重复\t\r\n";
  EXPECT_EQ(Narrow(copied->substr(copied->size() - std::min(copied->size(), last.size()))),
            Narrow(last));
  copied.reset();
  for (const ULONGLONG until = GetTickCount64() + 5000;
       IsWindowVisible(bar) && GetTickCount64() < until;) {
    Sleep(50);
  }
  EXPECT_FALSE(IsWindowVisible(bar));

  // The file of 50 days over and over: each listed day named by its first
  // 100 records, then how many it has.
  PostMessageW(GetDlgItem(window, kStockFilesId), WM_KEYDOWN, VK_DOWN, 0);
  const std::wstring repeated = WaitForText(summary, L"记录文件 \"" + DzhFile(), true);
  const size_t day = std::min(repeated.size(), repeated.find(L"2017-08-07（第 1、51、101、"));
  const std::wstring named = repeated.substr(day, repeated.find(L"）", day) + 1 - day);
  const std::wstring ending = L"、901、951 条等，共 4000 条）";
  EXPECT_EQ(std::count(named.begin(), named.end(), L'、'), 19) << Narrow(repeated);
  EXPECT_TRUE(named.size() > ending.size() &&
              named.compare(named.size() - ending.size(), ending.size(), ending) == 0)
      << Narrow(repeated);
  const std::vector<AnswerWatch::Ping> pings = watch.Stop();
  DWORD slowest = 0;
  int unanswered = 0;
  std::string slow;
  for (const AnswerWatch::Ping& ping : pings) {
    slowest = std::max(slowest, ping.answered_in_ms);
    if (!ping.answered) ++unanswered;
    if (ping.answered_in_ms > 50) {
      slow += std::to_string(ping.answered_in_ms) + " ms at +" +
              std::to_string(static_cast<long long>(ping.at - start)) + " ms; ";
    }
  }
  std::printf("a million records: rows after %llu ms, %zu pings, slowest answer %lu ms\n",
              static_cast<unsigned long long>(first_rows), pings.size(),
              static_cast<unsigned long>(slowest));
  EXPECT_GE(pings.size(), 5u);
  EXPECT_EQ(unanswered, 0);
  EXPECT_LE(slowest, 200u) << slow;
  ExpectCleanExit(*process_);
}

// At 150 % and 200 % the window and its controls are scaled and nothing
// is cut off: each button is at least as wide as its text needs, the code
// box as tall as the rows. Screenshots to look at.
TEST_F(StockWindowTest, WindowScalesWithTheDpi) {
  InstallTwice();
  for (const DWORD dpi : {144u, 192u}) {
    SCOPED_TRACE(dpi);
    SystemDpiSetting setting(dpi);
    ASSERT_TRUE(setting.ok());
    HWND window = OpenStockWindow();
    ASSERT_TRUE(window);
    HWND code = GetDlgItem(window, kStockCodeEditId);
    SendMessageTimeoutW(code, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"sh600000"), SMTO_NORMAL,
                        5000, nullptr);
    PostMessageW(GetDlgItem(window, kStockFindButtonId), BM_CLICK, 0, 0);
    WaitForText(GetDlgItem(window, kStockSummaryId), L"记录文件 \"", true);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_GE(client.right, MulDiv(640, static_cast<int>(dpi), 96));
    RECT code_rect{};
    GetWindowRect(code, &code_rect);
    EXPECT_EQ(code_rect.bottom - code_rect.top, MulDiv(23, static_cast<int>(dpi), 96));
    // Every button's text fits: the button is wider than the text drawn in
    // a font of the window's size at this DPI.
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontW(-MulDiv(11, static_cast<int>(dpi), 96), 0, 0, 0, FW_NORMAL, FALSE,
                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HGDIOBJ previous = SelectObject(screen, font);
    for (const int id : {kStockFindButtonId, kStockCopyButtonId, kStockSaveButtonId,
                         kStockCloseButtonId, kStockCodeLabelId}) {
      HWND control = GetDlgItem(window, id);
      const std::wstring text = WindowTextOf(control).value_or(L"");
      SIZE extent{};
      GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
      RECT rect{};
      GetWindowRect(control, &rect);
      EXPECT_GE(rect.right - rect.left, extent.cx) << Narrow(text);
    }
    SelectObject(screen, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    if (!paths_.screenshot_folder.empty()) {
      Sleep(300);
      EXPECT_TRUE(SaveWindowScreenshot(window, paths_.screenshot_folder + L"\\stock_window_" +
                                                   std::to_wstring(dpi * 100 / 96) + L".bmp"));
    }
    ExpectCleanExit(*process_);
  }
}

}  // namespace
}  // namespace velmora::gui
