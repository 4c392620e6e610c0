// The install history window (安装记录) of the real Velmora.exe, driven from
// outside as a user would: opened through its system-menu command, its
// list and details checked against the installs of the test, an older
// install taken back from it (and a blocked one refused), and the main
// window's answer time, pinged from this process, through a backfill, its
// boxes and its undo; and the window's own answer time as it reads a
// journal of years of evenings.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/tool_windows/history_window_ids.h"
#include "journal/journal_format.h"
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"
#include "tests/gui/window_test_fixture.h"

namespace velmora::gui {
namespace {

constexpr wchar_t kHistoryCaption[] = L"安装记录";
constexpr wchar_t kUndoCaption[] = L"撤销上次安装";
// The longest the main window may take to answer, whatever runs.
constexpr DWORD kAnswerWithinMs = 200;

std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) return parts;
    start = end + 1;
  }
}

// Every file below `folder` with its bytes, by its path below it.

std::string Describe(const Tree& tree) {
  std::string text;
  for (const auto& [path, bytes] : tree) text += Narrow(path) + " (" + std::to_string(bytes.size()) + ")\n";
  return text;
}

// Velmora.exe's windows managed by the window manager as Wine makes them by
// default (the test prefix turns that off for every program): a box that
// is closed then waits for the window manager, none here, to confirm it
// has gone, up to 2 s. Put back when done.
class ManagedWindowsUnderWine {
 public:
  ManagedWindowsUnderWine() {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Velmora.exe\\X11 Driver",
                        0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    RegSetValueExW(key_, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Y"),
                   2 * sizeof(wchar_t));
  }
  ~ManagedWindowsUnderWine() {
    if (!key_) return;
    RegDeleteValueW(key_, L"Managed");
    RegCloseKey(key_);
  }
  ManagedWindowsUnderWine(const ManagedWindowsUnderWine&) = delete;
  ManagedWindowsUnderWine& operator=(const ManagedWindowsUnderWine&) = delete;
  bool ok() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

class HistoryWindowTest : public WindowTest {
 protected:
  void SetUpCase() override {
    folder_ = CaseRoot();
    ASSERT_TRUE(RemoveTree(folder_));
    for (const wchar_t* sub : {L"Orvane\\t0002", L"DZH\\userdata", L"source"}) {
      ASSERT_TRUE(MakeFolders(Path(sub)));
    }
    std::wstring location;
    for (const std::wstring& line :
         {std::wstring(L"股票软件安装位置（第4、6、8行）"), std::wstring(), std::wstring(L"Orvane："),
          Path(L"Orvane"), std::wstring(L"大智慧："), Path(L"DZH"), std::wstring(L"数据："),
          Path(L"source\\")}) {
      location += line + L"\r\n";
    }
    ASSERT_TRUE(WriteBytes(Path(L"股软位置.ini"), AnsiBytes(location)));
  }

  std::wstring Path(const std::wstring& relative) const { return folder_ + L"\\" + relative; }
  void WriteSource(const std::wstring& name, const std::string& lines) {
    ASSERT_TRUE(WriteBytes(Path(L"source\\" + name), lines));
  }
  Tree Installed() const {
    Tree tree;
    AddTree(Path(L"Orvane"), L"Orvane\\", tree);
    AddTree(Path(L"DZH"), L"DZH\\", tree);
    return tree;
  }

  void Start() {
    ASSERT_TRUE(CopyFileW(paths_.velmora_exe.c_str(), Path(L"Velmora.exe").c_str(), FALSE));
    process_ = std::make_unique<VelmoraProcess>();
    ASSERT_TRUE(process_->Start(Path(L"Velmora.exe"), folder_));
    main_ = process_->WaitForMainWindow(true);
    ASSERT_TRUE(main_) << "the main window did not show";
  }

  // Waits for the next box, checks its caption, presses `button` (IDOK,
  // IDYES) and waits until it is gone; its text.
  std::wstring AnswerBox(const std::wstring& caption, int button = IDOK) {
    std::optional<MessageBoxInfo> box = process_->WaitForMessageBox(30000);
    EXPECT_TRUE(box) << "no box \"" << Narrow(caption) << "\"";
    if (!box) return L"";
    EXPECT_EQ(Narrow(box->caption), Narrow(caption)) << Narrow(box->text);
    PostMessageW(box->box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    for (int waited = 0; waited < 5000 && IsWindow(box->box) && IsWindowVisible(box->box);
         waited += 20) {
      Sleep(20);
    }
    EXPECT_FALSE(IsWindow(box->box) && IsWindowVisible(box->box)) << "the box stayed";
    return box->text;
  }

  // A click on the Orvane button and its completion (or error) box.
  std::wstring InstallOrvane() {
    EXPECT_TRUE(process_->Click(kButton1Id));
    std::optional<MessageBoxInfo> box = BoxPastTheLook(*process_, 30000);
    EXPECT_TRUE(box) << "no box after the install";
    if (!box) return L"";
    EXPECT_TRUE(process_->PressOk(*box));
    WaitUntilIdle();
    return box->text;
  }

  // The buttons are enabled again: no install or job runs.
  void WaitUntilIdle() {
    for (int waited = 0; waited < 10000; waited += 20) {
      if (IsWindowEnabled(process_->ControlWindow(kButton1Id))) return;
      Sleep(20);
    }
    ADD_FAILURE() << "the main window stayed busy";
  }

  HWND OpenHistory() {
    EXPECT_TRUE(PostMessageW(main_, WM_SYSCOMMAND, kHistoryMenuId, 0));
    HWND history = process_->WaitForOwnWindow(kHistoryCaption);
    EXPECT_TRUE(history) << "no history window";
    return history;
  }

  // The list's rows as 复制 gives them, once the list has been read.
  std::vector<std::vector<std::wstring>> ListRows(HWND history, size_t expected_rows) {
    HWND list = GetDlgItem(history, kHistoryListId);
    for (int waited = 0; waited < 10000; waited += 20) {
      if (static_cast<size_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) == expected_rows) break;
      Sleep(20);
    }
    WaitUntilIdle();
    EXPECT_TRUE(PostMessageW(GetDlgItem(history, kHistoryCopyButtonId), BM_CLICK, 0, 0));
    Sleep(300);
    std::vector<std::vector<std::wstring>> rows;
    for (const std::wstring& line : Split(ClipboardText().value_or(L""), L'\n')) {
      std::wstring trimmed = line;
      if (!trimmed.empty() && trimmed.back() == L'\r') trimmed.pop_back();
      if (!trimmed.empty()) rows.push_back(Split(trimmed, L'\t'));
    }
    EXPECT_EQ(rows.size(), expected_rows + 1) << "the headings and one row per install";
    if (!rows.empty()) rows.erase(rows.begin());  // the headings
    return rows;
  }

  // Chooses the list's row `row` with the keyboard, as a user would.
  void ChooseRow(HWND history, int row) {
    HWND list = GetDlgItem(history, kHistoryListId);
    PostMessageW(list, WM_KEYDOWN, VK_HOME, 0);
    for (int i = 0; i < row; ++i) PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    Sleep(300);
  }

  std::wstring Details(HWND history) {
    return WindowTextOf(GetDlgItem(history, kHistoryDetailsId)).value_or(L"<unreadable>");
  }

  std::wstring folder_;
  HWND main_ = nullptr;
};

// Five evenings' installs, one that added nothing and one that failed: the
// list shows each with its button, days, counts and state, newest first.
// The second is taken back from the window: exactly its records go (the
// trees compared), and it is marked taken back. The first cannot be: a
// later install added to the same record file, and the refusal names it.
TEST_F(HistoryWindowTest, ListsTheInstallsAndTakesBackAChosenOne) {
  WriteSource(L"5abc.txt", "1 600000 20240205 1.5\r\n1 600001 20240205 2.5\r\n");
  Start();
  InstallOrvane();  // 1
  WriteSource(L"5abc.txt",
              "1 600000 20240205 1.5\r\n1 600001 20240205 2.5\r\n1 600001 20240206 2.75\r\n");
  WriteSource(L"6def.txt", "1 600002 20240206 3\r\n1 600002 20240207 3.25\r\n");
  const Tree before_second = Installed();
  InstallOrvane();  // 2
  InstallOrvane();  // 3: nothing new
  WriteSource(L"5abc.txt",
              "1 600000 20240205 1.5\r\n1 600001 20240205 2.5\r\n1 600001 20240206 2.75\r\n"
              "1 600000 20240208 1.75\r\n");
  InstallOrvane();  // 4: into the file the first install made
  WriteSource(L"7bad.txt", "1 600003 2024x209 1\r\n");
  InstallOrvane();  // 5: fails
  ASSERT_TRUE(DeleteFileW(Path(L"source\\7bad.txt").c_str()));

  HWND history = OpenHistory();
  ASSERT_TRUE(history);
  struct Row {
    const wchar_t* number;
    const wchar_t* button;
    const wchar_t* days;
    const wchar_t* records;
    const wchar_t* files;
    const wchar_t* state;  // the state begins with it
  };
  const Row rows[] = {
      {L"5", L"Orvane", L"—", L"0", L"0", L"失败"},
      {L"4", L"Orvane", L"2024-02-08", L"1", L"1", L""},
      {L"3", L"Orvane", L"—", L"0", L"0", L"无改动"},
      {L"2", L"Orvane", L"2024-02-06、2024-02-07", L"3", L"2", L""},
      {L"1", L"Orvane", L"2024-02-05", L"2", L"2", L""},
  };
  const auto expect_rows = [&](const std::vector<std::vector<std::wstring>>& shown, size_t first) {
    for (size_t i = 0; i < std::size(rows) && first + i < shown.size(); ++i) {
      const std::vector<std::wstring>& fields = shown[first + i];
      SCOPED_TRACE("row of install " + Narrow(rows[i].number));
      ASSERT_EQ(fields.size(), 7u);
      EXPECT_EQ(Narrow(fields[0]), Narrow(rows[i].number));
      EXPECT_EQ(Narrow(fields[2]), Narrow(rows[i].button));
      EXPECT_EQ(Narrow(fields[3]), Narrow(rows[i].days));
      EXPECT_EQ(Narrow(fields[4]), Narrow(rows[i].records));
      EXPECT_EQ(Narrow(fields[5]), Narrow(rows[i].files));
      EXPECT_EQ(Narrow(fields[6]).rfind(Narrow(rows[i].state), 0), 0u) << Narrow(fields[6]);
    }
  };
  expect_rows(ListRows(history, 5), 0);

  // The details of the second install.
  ChooseRow(history, 3);
  const std::string details = Narrow(Details(history));
  EXPECT_EQ(details.rfind("第 2 次安装（", 0), 0u) << details;
  EXPECT_NE(details.find("6def.txt：新增 2 条记录（1 个文件）"), std::string::npos) << details;
  EXPECT_NE(details.find("改动的记录文件（2 个）"), std::string::npos) << details;
  EXPECT_NE(details.find("signals_user_5\\1_600001.dat：新增 1 条记录"), std::string::npos) << details;

  // Taken back from the window: the question, then the outcome.
  Tree expected = Installed();
  for (auto file = expected.begin(); file != expected.end();) {
    file = file->first.find(L"signals_user_6\\") != std::wstring::npos ? expected.erase(file)
                                                                        : std::next(file);
  }
  const std::wstring user5 = L"Orvane\\t0002\\signals\\signals_user_5\\";
  expected[user5 + L"1_600001.dat"] = before_second.at(user5 + L"1_600001.dat");
  ASSERT_TRUE(PostMessageW(GetDlgItem(history, kHistoryUndoButtonId), BM_CLICK, 0, 0));
  // Titled after the install chosen, not 撤销上次安装.
  const std::string question = Narrow(AnswerBox(L"撤销第 2 次安装", IDYES));
  EXPECT_EQ(question.rfind("撤销第 2 次安装（", 0), 0u) << question;
  EXPECT_NE(question.find("将从 2 个记录文件收回 3 条记录"), std::string::npos) << question;
  const std::string done = Narrow(AnswerBox(L"撤销第 2 次安装"));
  EXPECT_NE(done.find("已撤销第 2 次安装"), std::string::npos) << done;
  EXPECT_EQ(Installed(), expected) << "now:\n" << Describe(Installed()) << "expected:\n"
                                   << Describe(expected);

  const std::vector<std::vector<std::wstring>> after = ListRows(history, 6);
  ASSERT_GE(after.size(), 4u);
  EXPECT_EQ(Narrow(after[0][2]), "撤销");
  EXPECT_EQ(Narrow(after[0][6]), "撤销第 2 次安装");
  // The install taken back keeps its days.
  EXPECT_EQ(Narrow(after[4][3]), "2024-02-06、2024-02-07");
  EXPECT_EQ(Narrow(after[4][6]), "已撤销");

  // The first install: refused, naming the install in the way.
  const Tree installed = Installed();
  ChooseRow(history, 5);
  ASSERT_TRUE(PostMessageW(GetDlgItem(history, kHistoryUndoButtonId), BM_CLICK, 0, 0));
  const std::string refusal = Narrow(AnswerBox(L"撤销第 1 次安装"));
  EXPECT_NE(refusal.find("第 4 次安装"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("1_600000.dat"), std::string::npos) << refusal;
  EXPECT_EQ(Installed(), installed);

  if (!paths_.screenshot_folder.empty()) {
    ChooseRow(history, 2);  // the fourth install, with its day and record file
    EXPECT_TRUE(SaveWindowScreenshot(history, paths_.screenshot_folder + L"\\history.bmp"));
  }
  // Esc closes it; the main window stays.
  PostMessageW(GetDlgItem(history, kHistoryListId), WM_KEYDOWN, VK_ESCAPE, 0);
  for (int waited = 0; waited < 3000 && IsWindow(history); waited += 20) Sleep(20);
  EXPECT_FALSE(IsWindow(history)) << "Esc did not close the history window";
  ExpectCleanExit(*process_);
}

// An undone backfill is not installed again, in the window alone: after
// the undo the box names the source file and its DZH_ copy still in the
// data folder and offers to move them; on 是 they go to 数据\\已撤销\\ under
// the day (the trees compared), and the history's details say where.
TEST_F(HistoryWindowTest, AnUndoneInstallsSourceFilesAreMovedAsideOnYes) {
  WriteSource(L"3回补.txt", "1 600000 20240205 1.5\r\n1 600000 20240206 2.5\r\n");
  Start();
  InstallOrvane();  // 1: writes DZH_3回补.txt
  EXPECT_TRUE(process_->Click(kButton2Id));  // 2: the DZH import of the copy
  std::optional<MessageBoxInfo> dzh_box = BoxPastTheLook(*process_, 30000);
  ASSERT_TRUE(dzh_box) << "no box after the DZH install";
  EXPECT_TRUE(process_->PressOk(*dzh_box));
  WaitUntilIdle();
  Tree before;
  AddTree(Path(L"source"), L"source\\", before);
  ASSERT_EQ(before.count(L"source\\DZH_3回补.txt"), 1u) << Describe(before);

  HWND history = OpenHistory();
  ASSERT_TRUE(history);
  ListRows(history, 2);
  ChooseRow(history, 0);
  ASSERT_TRUE(PostMessageW(GetDlgItem(history, kHistoryUndoButtonId), BM_CLICK, 0, 0));
  AnswerBox(L"撤销第 2 次安装", IDYES);
  const std::string offer = Narrow(AnswerBox(L"撤销第 2 次安装", IDYES));
  EXPECT_NE(offer.find("已撤销第 2 次安装"), std::string::npos) << offer;
  EXPECT_NE(offer.find("这些源文件还在数据文件夹里，下次安装会把撤销的数据再次装入："
                       "DZH_3回补.txt、3回补.txt。"),
            std::string::npos)
      << offer;
  EXPECT_NE(offer.find("以后不再安装吗？"), std::string::npos) << offer;
  const std::string moved = Narrow(AnswerBox(L"撤销第 2 次安装"));
  EXPECT_NE(moved.find("已移出数据文件夹，不会再被安装"), std::string::npos) << moved;

  Tree after;
  AddTree(Path(L"source"), L"source\\", after);
  Tree expected = before;
  expected[L"source\\已撤销\\"] = "";
  for (const std::wstring name : {L"3回补.txt", L"DZH_3回补.txt"}) {
    SCOPED_TRACE(Narrow(name));
    std::wstring went;
    for (const auto& [path, bytes] : after) {
      if (path.rfind(L"source\\已撤销\\", 0) == 0 && path.size() > name.size() + 1 &&
          path.compare(path.size() - name.size() - 1, std::wstring::npos, L" " + name) == 0) {
        went = path;
      }
    }
    ASSERT_FALSE(went.empty()) << Describe(after);
    EXPECT_NE(moved.find(Narrow(went.substr(std::wstring(L"source\\已撤销\\").size()))),
              std::string::npos)
        << moved;
    expected[went] = before.at(L"source\\" + name);
    expected.erase(L"source\\" + name);
  }
  EXPECT_EQ(after, expected) << "now:\n" << Describe(after) << "expected:\n" << Describe(expected);

  // The install taken back tells where its files went.
  ListRows(history, 3);
  ChooseRow(history, 1);
  const std::string details = Narrow(Details(history));
  EXPECT_NE(details.find("撤销后移出数据文件夹的源文件："), std::string::npos) << details;
  EXPECT_NE(details.find("已撤销\\"), std::string::npos) << details;

  PostMessageW(GetDlgItem(history, kHistoryListId), WM_KEYDOWN, VK_ESCAPE, 0);
  for (int waited = 0; waited < 3000 && IsWindow(history); waited += 20) Sleep(20);
  ExpectCleanExit(*process_);
}

// The window is used with the keyboard alone: Tab goes from the list to
// the details and the buttons and round again, Enter presses the focused
// button (复制 puts the list on the clipboard), Esc closes the window.
TEST_F(HistoryWindowTest, KeyboardReachesEveryControl) {
  WriteSource(L"5abc.txt", "1 600000 20240205 1.5\r\n");
  Start();
  InstallOrvane();
  HWND history = OpenHistory();
  ASSERT_TRUE(history);
  ListRows(history, 1);
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  const auto focus_id = [&] { return GetDlgCtrlID(process_->FocusWindow()); };
  const auto press = [&](WPARAM key) {
    PostMessageW(process_->FocusWindow(), WM_KEYDOWN, key, 0);
    Sleep(150);
  };
  SetForegroundWindow(history);
  PostMessageW(GetDlgItem(history, kHistoryCopyButtonId), WM_KEYDOWN, VK_TAB, 0);
  Sleep(150);
  ASSERT_EQ(focus_id(), kHistoryCloseButtonId) << "Tab from 复制";
  press(VK_TAB);
  EXPECT_EQ(focus_id(), kHistoryListId) << "Tab from 关闭 goes round";
  press(VK_TAB);
  EXPECT_EQ(focus_id(), kHistoryDetailsId);
  press(VK_TAB);
  EXPECT_EQ(focus_id(), kHistoryUndoButtonId);
  press(VK_TAB);
  EXPECT_EQ(focus_id(), kHistoryCopyButtonId);
  press(VK_RETURN);
  const std::string copied = Narrow(ClipboardText().value_or(L""));
  EXPECT_NE(copied.find("Orvane\t2024-02-05\t1\t1"), std::string::npos) << copied;
  press(VK_ESCAPE);
  for (int waited = 0; waited < 3000 && IsWindow(history); waited += 20) Sleep(20);
  EXPECT_FALSE(IsWindow(history)) << "Esc did not close the window";
  ExpectCleanExit(*process_);
}

// The width `text` takes in the windows' font (Tahoma, 11 px at 96 dpi)
// at `dpi`, measured here as the window measures it.
int TextWidth(const std::wstring& text, int dpi) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontW(-MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return extent.cx;
}

// At 100, 150 and 200 %: the window scales, and no heading, cell or button
// text is cut off.
TEST_F(HistoryWindowTest, NothingIsCutOffAtAnyScale) {
  WriteSource(L"5abc.txt", "1 600000 20240205 1.5\r\n1 600000 20240206 1.5\r\n");
  for (const int dpi : {96, 144, 192}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
    SystemDpiSetting setting(static_cast<DWORD>(dpi));
    ASSERT_TRUE(setting.ok());
    Start();
    InstallOrvane();
    HWND history = OpenHistory();
    ASSERT_TRUE(history);
    RECT client{};
    GetClientRect(history, &client);
    EXPECT_GE(client.right, MulDiv(460, dpi, 96)) << "the window did not scale";
    const std::vector<std::vector<std::wstring>> rows = ListRows(history, 1);
    HWND list = GetDlgItem(history, kHistoryListId);
    const wchar_t* headings[] = {L"编号", L"时间", L"按钮或命令", L"新增日期",
                                 L"新增记录", L"记录文件", L"状态"};
    for (int column = 0; column < 7; ++column) {
      const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
      int needed = TextWidth(headings[column], dpi);
      for (const auto& row : rows) {
        if (static_cast<size_t>(column) < row.size()) {
          needed = std::max(needed, TextWidth(row[column], dpi));
        }
      }
      // The list's own margins around a cell's text: 6 px each side at 96 dpi.
      EXPECT_GE(width, needed + MulDiv(12, dpi, 96)) << Narrow(headings[column]);
    }
    for (const int id : {kHistoryUndoButtonId, kHistoryCopyButtonId, kHistoryCloseButtonId}) {
      HWND button = GetDlgItem(history, id);
      const std::wstring text = WindowTextOf(button).value_or(L"");
      RECT rect{};
      GetClientRect(button, &rect);
      EXPECT_GE(rect.right, TextWidth(text, dpi) + MulDiv(8, dpi, 96)) << Narrow(text);
      EXPECT_GE(rect.bottom, MulDiv(11, dpi, 96) + MulDiv(6, dpi, 96)) << Narrow(text);
    }
    if (!paths_.screenshot_folder.empty() && dpi != 96) {
      EXPECT_TRUE(SaveWindowScreenshot(
          history, paths_.screenshot_folder + L"\\history-" + std::to_wstring(dpi * 100 / 96) +
                       L".bmp"));
    }
    ExpectCleanExit(*process_);
    ASSERT_TRUE(RemoveTree(Path(L"安装记录")));
    ASSERT_TRUE(RemoveTree(Path(L"Orvane\\t0002\\signals")));
  }
}

// The slowest answers of a watch, for the failure message and the log.
std::string Slowest(const std::vector<AnswerWatch::Ping>& pings, ULONGLONG start) {
  std::vector<AnswerWatch::Ping> sorted = pings;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.answered_in_ms > b.answered_in_ms; });
  std::string text;
  for (size_t i = 0; i < sorted.size() && i < 3; ++i) {
    text += std::to_string(sorted[i].answered_in_ms) + " ms at +" +
            std::to_string(sorted[i].at - start) + " ms; ";
  }
  return text;
}

void ExpectAnswering(const std::vector<AnswerWatch::Ping>& pings, ULONGLONG start,
                     const char* what) {
  DWORD slowest = 0;
  int unanswered = 0;
  for (const AnswerWatch::Ping& ping : pings) {
    slowest = std::max(slowest, ping.answered_in_ms);
    if (!ping.answered) ++unanswered;
  }
  std::printf("%s: %zu pings, slowest answer %lu ms (%s)\n", what, pings.size(),
              static_cast<unsigned long>(slowest), Slowest(pings, start).c_str());
  EXPECT_GE(pings.size(), 10u) << what << ": over too soon to watch";
  EXPECT_EQ(unanswered, 0) << what;
  EXPECT_LE(slowest, kAnswerWithinMs) << what << ": " << Slowest(pings, start);
}

// A one-click backfill of 200 stocks × 500 days, both its completion boxes
// and then its undo: the main window answers within 200 ms throughout,
// also right after each box is closed (its windows managed, as Wine makes
// them by default), and the undo gives back the tree.
TEST_F(HistoryWindowTest, MainWindowAnswersThroughABackfillItsBoxesAndItsUndo) {
  ManagedWindowsUnderWine managed;
  ASSERT_TRUE(managed.ok());
  std::string lines;
  char line[64];
  for (int stock = 0; stock < 200; ++stock) {
    for (int day = 0; day < 500; ++day) {
      // Valid dates from 2010-01-01 on, 28 to a month.
      std::snprintf(line, sizeof(line), "1 %06d %04d%02d%02d %d.5\r\n", 600000 + stock,
                    2010 + day / 336, 1 + day / 28 % 12, 1 + day % 28, (stock + day) % 100);
      lines += line;
    }
  }
  WriteSource(L"5big.txt", lines);
  Start();
  const Tree before = Installed();

  const ULONGLONG start = GetTickCount64();
  {
    AnswerWatch watch(main_);
    ASSERT_TRUE(process_->Click(kButton3Id));
    AnswerBox(L"重要提示");
    AnswerBox(L"重要提示");
    WaitUntilIdle();
    Sleep(2500);  // what follows the last box
    ExpectAnswering(watch.Stop(), start, "one-click backfill and its two boxes");
  }
  EXPECT_NE(Installed(), before);

  const ULONGLONG undo_start = GetTickCount64();
  {
    AnswerWatch watch(main_);
    ASSERT_TRUE(PostMessageW(main_, WM_SYSCOMMAND, kUndoMenuId, 0));
    const std::string question = Narrow(AnswerBox(kUndoCaption, IDYES));
    EXPECT_NE(question.find("收回 200,000 条记录"), std::string::npos) << question;
    const std::string done = Narrow(AnswerBox(kUndoCaption));
    EXPECT_NE(done.find("已撤销第 1 次安装"), std::string::npos) << done;
    WaitUntilIdle();
    Sleep(2500);
    ExpectAnswering(watch.Stop(), undo_start, "undo of the backfill and its boxes");
  }
  EXPECT_EQ(Installed(), before) << Describe(Installed());
  ExpectCleanExit(*process_);
}

// One evening's entry of the journal as the writer writes it: an Orvane
// install of two stocks' records, each step with its digest line.
std::string EveningEntry(int number, const std::string& orvane, const std::string& dzh,
                         const std::string& source) {
  const std::string day = std::to_string(2010 + number / 300) + "-0" + std::to_string(1 + number / 30 % 9) +
                          "-1" + std::to_string(number % 10);
  const std::string old_size = std::to_string(8 * (number - 1));
  const std::vector<std::string> steps = {
      "Velmora 安装记录\n格式\t4\n编号\t" + std::to_string(number) + "\n时间\t" + day +
          " 20:00:00\n命令\torvane\n版本\t5.0.0\n位置文件\t股软位置.ini\nOrvane目录\t" + orvane +
          "\n大智慧目录\t" + dzh + "\n数据目录\t" + source + "\n",
      "\n== Orvane\n源文件\t5abc.txt\n",
      "-- 5abc.txt\n记录目录\tOrvane\tsignals_user_5\n文件\t" + old_size + "+8\tAAECAw\t1_600000\n文件\t" +
          old_size + "+8\tBAUGBw\t1_600001\n",
      "开始\t1\n",
      "开始\t2\n",
      "写完\n",
      "== Orvane 结果\n结果\t完成\t\n新增记录\t2\n新增日期\tOrvane\t1\t" + day + "\t" + day + "\t" + day +
          "=2\n# Orvane：新增 2 条记录（2 个文件）\n",
      "\n结束\t完成\n"};
  std::string text;
  for (const std::string& step : steps) text += step + journal_format::CompactCheckLine(step);
  return text;
}

// A journal of 1,000 evenings, written straight into the folder: the
// history window answers within 200 ms while it reads and lists them, and
// while it reads a chosen install's details from its entry.
TEST_F(HistoryWindowTest, AnswersThroughoutOnAJournalOfYears) {
  constexpr int kEntries = 1000;
  ASSERT_TRUE(MakeFolders(Path(L"安装记录")));
  const std::string orvane = Utf8Bytes(Path(L"Orvane"));
  const std::string dzh = Utf8Bytes(Path(L"DZH"));
  const std::string source = Utf8Bytes(Path(L"source\\"));
  for (int number = 1; number <= kEntries; ++number) {
    wchar_t name[64];
    std::swprintf(name, 64, L"安装记录\\%06d-20240101-200000-orvane.txt", number);
    ASSERT_TRUE(WriteBytes(Path(name), EveningEntry(number, orvane, dzh, source)));
  }
  Start();
  const ULONGLONG start = GetTickCount64();
  HWND history = nullptr;
  {
    ASSERT_TRUE(PostMessageW(main_, WM_SYSCOMMAND, kHistoryMenuId, 0));
    history = process_->WaitForOwnWindow(kHistoryCaption);
    ASSERT_TRUE(history) << "no history window";
    AnswerWatch watch(history);
    HWND list = GetDlgItem(history, kHistoryListId);
    for (int waited = 0; waited < 30000; waited += 20) {
      if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == kEntries) break;
      Sleep(20);
    }
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), kEntries);
    Sleep(1000);  // the columns fitted, the first install's details read
    // Down 100 rows: one entry read at a time, however fast the choice moves.
    ChooseRow(history, 100);
    for (int waited = 0; waited < 20000; waited += 50) {
      if (Narrow(Details(history)).find("第 900 次安装") != std::string::npos) break;
      Sleep(50);
    }
    ExpectAnswering(watch.Stop(), start, "the history window reading 1,000 entries");
  }
  // Newest first: the 101st row is the 900th install, read from its entry.
  const std::string details = Narrow(Details(history));
  EXPECT_NE(details.find("第 900 次安装"), std::string::npos) << details;
  EXPECT_NE(details.find("5abc.txt"), std::string::npos) << details;
  EXPECT_NE(details.find("1_600001.dat"), std::string::npos) << details;
  ExpectCleanExit(*process_);
}

}  // namespace
}  // namespace velmora::gui
