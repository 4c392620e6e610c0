// The 整理表格 window in the real program: opened by the look before an
// install when tables wait (是, the default, opens it and writes nothing),
// by a dropped .csv, and from the system menu; its look is the console's
// dry run; 整理 writes the source file, moves the table into the data
// folder's 表格 and asks before it replaces a source file (否 the default).
// The folders are compared before and after; screenshots at 100 % and
// 200 % go into VELMORA_SCREENSHOTS. Run by scripts/test-gui.sh.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/tool_windows/table_window_ids.h"
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"
#include "tests/gui/window_test_fixture.h"

namespace velmora::gui {
namespace {

constexpr wchar_t kTableCaption[] = L"整理表格";
constexpr wchar_t kLookCaption[] = L"安装前检查";
constexpr wchar_t kUndoCaption[] = L"撤销上次安装";
constexpr wchar_t kInstalledText[] = L"数据安装完毕。注意，同一日期下导入第一个数据！";

std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }


std::string TreeDifference(const Tree& a, const Tree& b) {
  std::string text;
  for (const auto& [path, bytes] : a) {
    const auto it = b.find(path);
    if (it == b.end()) text += "only before: " + Narrow(path) + "\n";
    else if (it->second != bytes) text += "changed: " + Narrow(path) + "\n";
  }
  for (const auto& [path, bytes] : b) {
    if (a.count(path) == 0) text += "only after: " + Narrow(path) + "\n";
  }
  return text;
}

// The part of a tree under `prefix` (a record folder).
Tree Under(const Tree& tree, const std::wstring& prefix) {
  Tree part;
  for (const auto& [path, bytes] : tree) {
    if (path.rfind(prefix, 0) == 0) part[path] = bytes;
  }
  return part;
}

std::string Record(uint32_t key, float value) {
  std::string bytes(8, '\0');
  uint32_t bits = 0;
  memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(key >> (8 * i));
    bytes[4 + i] = static_cast<char>(bits >> (8 * i));
  }
  return bytes;
}

int DefaultButton(HWND box) {
  for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
    HWND button = GetDlgItem(box, id);
    if (button && (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return id;
  }
  return 0;
}

// Excel's usual mistakes, saved as "CSV(逗号分隔)" in the system's code page:
// 000001 with its zeros dropped, 2024/1/5 dates, a #N/A cell.
std::string TrialTable() {
  return AnsiBytes(L"代码,日期,数值\r\n600000,2024/1/5,1.25\r\n1,2024/1/5,#N/A\r\n"
                   L"1,2024/1/8,0.95\r\n");
}

class TableWindowTest : public WindowTest {
 protected:
  void SetUpCase() override {
    case_ = CaseFolder(CaseRoot(L"Table"));
    ASSERT_TRUE(case_.Reset()) << Narrow(case_.root());
    const std::vector<std::wstring> lines = {
        L"股票软件安装位置（第4、6、8行）", L"", L"Orvane 安装目录：", case_.OrvaneDir(),
        L"大智慧安装目录：", case_.DzhDir(), L"自定义数据目录：", case_.SourceDir()};
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    ASSERT_TRUE(WriteBytes(case_.Path(L"股软位置.ini"), AnsiBytes(text)));
    drop_list_ = case_.root() + L"_drop.txt";
    ASSERT_TRUE(SetEnvironmentVariableW(L"VELMORA_TEST_DROP", drop_list_.c_str()));
  }
  void TearDown() override { SetEnvironmentVariableW(L"VELMORA_TEST_DROP", nullptr); }

  HWND StartVelmora() {
    if (!CopyFileW(paths_.velmora_exe.c_str(), case_.Path(L"Velmora.exe").c_str(), FALSE)) {
      ADD_FAILURE() << "cannot copy Velmora.exe";
      return nullptr;
    }
    process_ = std::make_unique<VelmoraProcess>();
    if (!process_->Start(case_.Path(L"Velmora.exe"), case_.root())) {
      ADD_FAILURE() << "cannot start the program";
      return nullptr;
    }
    HWND window = process_->WaitForMainWindow(true);
    EXPECT_TRUE(window) << "the main window did not show";
    return window;
  }
  Tree CaseTree() const { return TreeOf(case_.root()); }

  // The 整理表格 window, once its look shows `part`.
  HWND WaitForTableWindow(HWND main, const std::wstring& part) {
    HWND window = process_->WaitForOwnWindow(kTableCaption);
    EXPECT_TRUE(window) << "整理表格 did not open";
    if (!window) return nullptr;
    EXPECT_EQ(GetWindow(window, GW_OWNER), main);
    const ULONGLONG deadline = GetTickCount64() + 15000;
    std::wstring look;
    while (GetTickCount64() < deadline) {
      look = WindowTextOf(GetDlgItem(window, kTableLookId)).value_or(L"");
      if (Contains(look, part) && IsWindowEnabled(GetDlgItem(window, kTidyButtonId))) return window;
      Sleep(50);
    }
    ADD_FAILURE() << Narrow(part) << " not in the look:\n" << Narrow(look);
    return window;
  }
  std::wstring LookText(HWND window) {
    return WindowTextOf(GetDlgItem(window, kTableLookId)).value_or(L"");
  }
  void SaveScreenshot(HWND window, const std::wstring& name) {
    if (paths_.screenshot_folder.empty()) return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);
    EXPECT_TRUE(SaveWindowScreenshot(window, paths_.screenshot_folder + L"\\" + name))
        << Narrow(name);
  }
  bool DropFiles(const std::vector<std::wstring>& paths);

  CaseFolder case_;
  std::wstring drop_list_;
};

// As window_items_test.cc drops: the helper DLL run in the program's
// process on the paths of the list its VELMORA_TEST_DROP names.
bool TableWindowTest::DropFiles(const std::vector<std::wstring>& paths) {
  std::wstring text;
  for (const std::wstring& path : paths) text += path + L"\n";
  if (!WriteBytes(drop_list_, std::string(reinterpret_cast<const char*>(text.data()),
                                          text.size() * sizeof(wchar_t)))) {
    return false;
  }
  std::wstring dll = paths_.velmora_exe.substr(0, paths_.velmora_exe.find_last_of(L"\\/"));
  dll = dll.substr(0, dll.find_last_of(L"\\/")) + L"\\tests\\gui\\velmora_drop_helper.dll";
  HMODULE here = LoadLibraryW(dll.c_str());
  if (!here) return false;
  const auto drop = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(here, "DropListedFiles")));
  HANDLE target = OpenProcess(PROCESS_ALL_ACCESS, FALSE, process_->process_id());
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

// The trial from the guide alone: a spreadsheet's .csv with its usual
// mistakes in the data folder; 一键安装 finds it waiting and offers
// 整理表格 (是 the default, writing nothing); the window's look names the
// columns, the rows and the #N/A left out; 整理 writes 5资金.txt and moves
// the table into 表格; 一键安装 then installs it, and undo restores the
// record folders.
TEST_F(TableWindowTest, TrialFromTheGuideGoesInWithOneLookAndOneClickAndUndoTakesItBack) {
  const std::string table = TrialTable();
  ASSERT_TRUE(WriteBytes(case_.SourceDir() + L"5资金.csv", table));
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  const Tree before = CaseTree();

  ASSERT_TRUE(process_->Click(kButton3Id));
  std::optional<MessageBoxInfo> look = NextBox("the look's question about the table");
  ASSERT_TRUE(look);
  EXPECT_EQ(Narrow(look->caption), Narrow(kLookCaption));
  EXPECT_EQ(DefaultButton(look->box), IDYES) << "是 is not the default";
  for (const wchar_t* part : {L"数据文件夹里有等待整理的表格", L"表格 \"5资金.csv\"",
                              L"源文件 \"5资金.txt\"", L"选“是”打开“整理表格”窗口"}) {
    EXPECT_TRUE(Contains(look->text, part)) << Narrow(part) << " not in " << Narrow(look->text);
  }
  SaveScreenshot(look->box, L"look-tables-waiting-100.bmp");
  ASSERT_TRUE(process_->PressButton(*look, IDYES));
  HWND window = WaitForTableWindow(main, L"源文件 \"");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_TRUE(CaseTree() == before) << TreeDifference(before, CaseTree());
  const std::wstring text = LookText(window);
  for (const wchar_t* part : {L"第 1 列“代码”", L"第 2 列“日期”", L"第 3 列“数值”",
                              L"1 600000 20240105", L"0 000001 20240108", L"第 3 行 \"#N/A\"",
                              L"表格将移到 \""}) {
    EXPECT_TRUE(Contains(text, part)) << Narrow(part) << " not in the look:\n" << Narrow(text);
  }
  EXPECT_EQ(SendMessageW(GetDlgItem(window, kTableListId), LB_GETCOUNT, 0, 0), 1);
  SaveScreenshot(window, L"table-window-100.bmp");

  ASSERT_TRUE(PostMessageW(GetDlgItem(window, kTidyButtonId), BM_CLICK, 0, 0));
  std::optional<MessageBoxInfo> tidied = NextBox("整理's result");
  ASSERT_TRUE(tidied);
  EXPECT_EQ(Narrow(tidied->caption), Narrow(kTableCaption));
  EXPECT_TRUE(Contains(tidied->text, L"整理完毕")) << Narrow(tidied->text);
  ASSERT_TRUE(process_->PressOk(*tidied));
  ASSERT_TRUE(WaitUntilIdle());
  const Tree tidy = CaseTree();
  Tree expected = before;
  expected.erase(L"source\\5资金.csv");
  expected[L"source\\表格\\"] = "";
  expected[L"source\\表格\\5资金.csv"] = table;
  ASSERT_EQ(tidy.count(L"source\\5资金.txt"), 1u) << TreeDifference(before, tidy);
  expected[L"source\\5资金.txt"] = tidy.at(L"source\\5资金.txt");
  EXPECT_TRUE(tidy == expected) << TreeDifference(expected, tidy);
  EXPECT_NE(Narrow(process_->ControlText(kMemo2Id).value_or(L"")).find("5资金.txt"),
            std::string::npos);
  PostMessageW(window, WM_CLOSE, 0, 0);

  ASSERT_TRUE(process_->Click(kButton3Id));
  for (int i = 0; i < 2; ++i) {
    std::optional<MessageBoxInfo> done = NextBox("completion");
    ASSERT_TRUE(done);
    EXPECT_EQ(Narrow(done->text.substr(0, done->text.find(L"\n\n"))), Narrow(kInstalledText));
    ASSERT_TRUE(process_->PressOk(*done));
  }
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(ReadBytes(case_.OrvaneRecordFile(L"5", L"1_600000.dat")).value_or(""),
            Record(20240105u, 1.25f));
  EXPECT_EQ(ReadBytes(case_.OrvaneRecordFile(L"5", L"0_000001.dat")).value_or(""),
            Record(20240108u, 0.95f));

  ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, kUndoMenuId, 0));
  std::optional<MessageBoxInfo> question = NextBox("the undo question");
  ASSERT_TRUE(question);
  ASSERT_TRUE(process_->PressButton(*question, IDYES));
  std::optional<MessageBoxInfo> undone = NextBox("the undo result");
  ASSERT_TRUE(undone);
  EXPECT_EQ(Narrow(undone->caption), Narrow(kUndoCaption));
  ASSERT_TRUE(process_->PressOk(*undone));
  ASSERT_TRUE(WaitUntilIdle());
  const Tree after = CaseTree();
  for (const wchar_t* records : {L"Orvane\\", L"DZH\\"}) {
    EXPECT_TRUE(Under(after, records) == Under(before, records))
        << TreeDifference(Under(before, records), Under(after, records));
  }
  ExpectNoFurtherBox();
  ExpectCleanExit(*process_);
}

// A .csv dropped from elsewhere opens 整理表格 on it (the table stays where
// it lies); its source file's name is taken: 整理 asks, 否 (the default)
// writes nothing, 是 replaces it.
TEST_F(TableWindowTest, DroppedTableOpensTheWindowAndReplacingIsAskedFirst) {
  ASSERT_TRUE(MakeFolders(case_.Path(L"desk")));
  const std::string table = AnsiBytes(L"代码,日期,数值\r\nsh600000,2024/1/5,2.5\r\n");
  ASSERT_TRUE(WriteBytes(case_.Path(L"desk\\资金流向.csv"), table));
  const std::string old_source = "sh600000\t2024-01-04\t1\r\n";
  ASSERT_TRUE(WriteBytes(case_.SourceDir() + L"资金流向.txt", old_source));
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  const Tree before = CaseTree();
  ASSERT_TRUE(DropFiles({case_.Path(L"desk\\资金流向.csv")}));
  HWND window = WaitForTableWindow(main, L"将替换已有的源文件");
  ASSERT_TRUE(window);
  EXPECT_TRUE(Contains(LookText(window), L"表格留在原处")) << Narrow(LookText(window));
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "否" : "是");
    ASSERT_TRUE(PostMessageW(GetDlgItem(window, kTidyButtonId), BM_CLICK, 0, 0));
    std::optional<MessageBoxInfo> ask = NextBox("the replace question");
    ASSERT_TRUE(ask);
    EXPECT_EQ(Narrow(ask->caption), Narrow(kTableCaption));
    EXPECT_EQ(DefaultButton(ask->box), IDNO);
    EXPECT_EQ(Narrow(ask->text),
              "数据文件夹里已有源文件 \"资金流向.txt\"。\n整理后用这个表格的数据替换它吗？\n\n"
              "选“否”什么也不写。");
    ASSERT_TRUE(process_->PressButton(*ask, answer));
    if (answer == IDNO) {
      ExpectNoFurtherBox();
      ASSERT_TRUE(WaitUntilIdle());
      EXPECT_TRUE(CaseTree() == before) << TreeDifference(before, CaseTree());
    }
  }
  std::optional<MessageBoxInfo> done = NextBox("整理's result");
  ASSERT_TRUE(done);
  EXPECT_TRUE(Contains(done->text, L"已替换原有的源文件")) << Narrow(done->text);
  ASSERT_TRUE(process_->PressOk(*done));
  ASSERT_TRUE(WaitUntilIdle());
  Tree expected = before;
  expected[L"source\\资金流向.txt"] = AnsiBytes(L"sh600000\t2024-01-05\t2.5\r\n");
  const Tree after = CaseTree();
  EXPECT_TRUE(after == expected) << TreeDifference(expected, after);
  PostMessageW(window, WM_CLOSE, 0, 0);
  ExpectNoFurtherBox();
  ExpectCleanExit(*process_);
}

// A tab-separated .txt in the legacy code page that the engine takes as a
// table, dropped from elsewhere: 整理表格 opens on it where it lies and
// nothing is copied into the data folder.
TEST_F(TableWindowTest, DroppedTextTableOpensTheWindowInsteadOfBeingCopied) {
  ASSERT_TRUE(MakeFolders(case_.Path(L"desk")));
  const std::string table = AnsiBytes(L"代码\t日期\t数值\r\nsh600000\t2024/1/5\t2.5\r\n");
  ASSERT_TRUE(WriteBytes(case_.Path(L"desk\\资金流向.txt"), table));
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  const Tree before = CaseTree();
  ASSERT_TRUE(DropFiles({case_.Path(L"desk\\资金流向.txt")}));
  HWND window = WaitForTableWindow(main, L"源文件 \"");
  ASSERT_TRUE(window);
  for (const wchar_t* part : {L"desk\\资金流向.txt\"", L"制表符分隔", L"表格留在原处"}) {
    EXPECT_TRUE(Contains(LookText(window), part)) << Narrow(part) << " not in the look:\n"
                                                  << Narrow(LookText(window));
  }
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_TRUE(CaseTree() == before) << TreeDifference(before, CaseTree());
  PostMessageW(window, WM_CLOSE, 0, 0);
  ExpectNoFurtherBox();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_TRUE(CaseTree() == before) << TreeDifference(before, CaseTree());
  ExpectCleanExit(*process_);
}

// A UTF-16 .txt table waiting in the data folder: the look before
// installing asks about it as about a .csv table; 是 opens 整理表格 and
// writes nothing.
TEST_F(TableWindowTest, WaitingUtf16TextTableIsAskedAboutAtTheLook) {
  const std::wstring text = L"\xFEFF代码\t日期\t数值\r\nsh600000\t2024/1/5\t2.5\r\n";
  const std::string table(reinterpret_cast<const char*>(text.data()),
                          text.size() * sizeof(wchar_t));
  ASSERT_TRUE(WriteBytes(case_.SourceDir() + L"资金流向.txt", table));
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  const Tree before = CaseTree();
  ASSERT_TRUE(process_->Click(kButton3Id));
  std::optional<MessageBoxInfo> look = NextBox("the look's question about the table");
  ASSERT_TRUE(look);
  EXPECT_EQ(Narrow(look->caption), Narrow(kLookCaption));
  for (const wchar_t* part : {L"数据文件夹里有等待整理的表格", L"表格 \"资金流向.txt\"",
                              L"选“是”打开“整理表格”窗口"}) {
    EXPECT_TRUE(Contains(look->text, part)) << Narrow(part) << " not in " << Narrow(look->text);
  }
  ASSERT_TRUE(process_->PressButton(*look, IDYES));
  HWND window = WaitForTableWindow(main, L"源文件 \"");
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_TRUE(CaseTree() == before) << TreeDifference(before, CaseTree());
  PostMessageW(window, WM_CLOSE, 0, 0);
  ExpectNoFurtherBox();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_TRUE(CaseTree() == before) << TreeDifference(before, CaseTree());
  ExpectCleanExit(*process_);
}

// From the system menu at 200 %: the window as a trader with a large
// screen sees it, its look whole.
TEST_F(TableWindowTest, SystemMenuOpensTheWindowAtTwoHundredPercent) {
  SystemDpiSetting setting(192);
  ASSERT_TRUE(setting.ok());
  ASSERT_TRUE(WriteBytes(case_.SourceDir() + L"5资金.csv", TrialTable()));
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  const Tree before = CaseTree();
  ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, kTableMenuId, 0));
  HWND window = WaitForTableWindow(main, L"第 3 行 \"#N/A\"");
  ASSERT_TRUE(window);
  SaveScreenshot(window, L"table-window-200.bmp");
  EXPECT_TRUE(CaseTree() == before) << TreeDifference(before, CaseTree());
  PostMessageW(window, WM_CLOSE, 0, 0);
  ExpectNoFurtherBox();
  ExpectCleanExit(*process_);
}

}  // namespace
}  // namespace velmora::gui
