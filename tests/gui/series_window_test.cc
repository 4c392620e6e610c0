// The 删除系列 window of the real Velmora.exe, driven from outside as a user
// would: an evening's install of a file named after a stock (sh600000.txt)
// made a junk series beside a good one; the system menu's 删除此系列… lists
// both, says why a series holding another program's file cannot go, and
// removes the junk one after asking (否 the default, and 否 changes
// nothing). The folders are compared before and after. Run by
// scripts/test-gui.sh.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/tool_windows/series_window_ids.h"
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"
#include "tests/gui/window_test_fixture.h"

namespace velmora::gui {
namespace {

// Finds the tool window and is also the caption expected on its question box.
constexpr wchar_t kSeriesCaption[] = L"删除系列";
constexpr wchar_t kInstalledText[] = L"数据安装完毕。注意，同一日期下导入第一个数据！";
// This and kJournal are relative to the case folder, like the keys of CaseTree(). The closing
// backslash limits a prefix match to what lies inside the folder.
constexpr wchar_t kSelfData[] = L"DZH\\userdata\\selfdata\\";
constexpr wchar_t kJournal[] = L"安装记录\\";

std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }

// `tree` without what lies below `prefix`.
Tree Without(Tree tree, const std::wstring& prefix) {
  // rfind at position 0 is a starts-with test. erase returns the next entry, so the iterator moves
  // on in just one of the two branches. The tree came by value, so the caller's copy stays whole.
  for (auto it = tree.begin(); it != tree.end();) {
    it = it->first.rfind(prefix, 0) == 0 ? tree.erase(it) : std::next(it);
  }
  return tree;
}

// Two passes: the first finds files gone or changed, the second files added. Equal trees give an
// empty text.
std::string Difference(const Tree& a, const Tree& b) {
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

// The button type is a number in the low style bits, not a flag, so it is masked out before
// comparing; otherwise bits such as WS_VISIBLE would spoil the match. 0 means no default button
// among the four ids.
int DefaultButton(HWND box) {
  for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
    HWND button = GetDlgItem(box, id);
    if (button && (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return id;
  }
  return 0;
}

class SeriesWindowTest : public WindowTest {
 protected:
  void SetUpCase() override {
    folder_ = CaseRoot(L"Series");
    // Leftovers of an earlier run would otherwise be listed as series and counted in the trees.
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
  Tree CaseTree() const {
    Tree tree;
    AddTree(folder_, L"", tree);
    return tree;
  }

  // Failures are recorded with ADD_FAILURE and a null return, because gtest's ASSERT_ macros need
  // a function returning void. The caller must check the window.
  HWND StartVelmora() {
    if (!CopyFileW(paths_.velmora_exe.c_str(), Path(L"Velmora.exe").c_str(), FALSE)) {
      ADD_FAILURE() << "cannot copy Velmora.exe";
      return nullptr;
    }
    process_ = std::make_unique<VelmoraProcess>();
    if (!process_->Start(Path(L"Velmora.exe"), folder_)) {
      ADD_FAILURE() << "cannot start the program";
      return nullptr;
    }
    HWND window = process_->WaitForMainWindow(true);
    EXPECT_TRUE(window) << "the main window did not show";
    return window;
  }

  // The list's lines, once the look has listed `count` of them.
  std::vector<std::wstring> WaitForList(HWND window, LRESULT count) {
    // Polls for up to 15 seconds, then reads the count again, so a timeout fails the EXPECT and
    // still returns whatever lines there are. Windows carries LB_GETTEXT's buffer across
    // processes, so a local string will do.
    HWND list = GetDlgItem(window, kSeriesListId);
    const ULONGLONG deadline = GetTickCount64() + 15000;
    while (GetTickCount64() < deadline &&
           SendMessageW(list, LB_GETCOUNT, 0, 0) != count) {
      Sleep(50);
    }
    std::vector<std::wstring> lines;
    const LRESULT listed = SendMessageW(list, LB_GETCOUNT, 0, 0);
    EXPECT_EQ(listed, count);
    for (LRESULT i = 0; i < listed; ++i) {
      // LB_GETTEXTLEN leaves out the terminating null, hence the + 1; the resize afterwards cuts
      // the line at that null.
      std::wstring line(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
      line.resize(wcslen(line.c_str()));
      lines.push_back(line);
    }
    return lines;
  }

  // Chooses the line that holds `name`, as a click would, and waits until
  // the look shows `part`.
  std::wstring Choose(HWND window, const std::vector<std::wstring>& lines, const std::wstring& name,
                      const std::wstring& part) {
    // The two spaces on each side make the whole name match, not a longer one containing it.
    // Without a match the index stays -1, which clears the selection.
    LRESULT index = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (Contains(lines[i], L"  " + name + L"  ")) index = static_cast<LRESULT>(i);
    }
    EXPECT_NE(index, -1) << Narrow(name);
    HWND list = GetDlgItem(window, kSeriesListId);
    // LB_SETCURSEL sends the parent no LBN_SELCHANGE, so the notification is posted separately.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kSeriesListId, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    // `part` must be text the previous look lacks, or the loop returns the old look at once.
    const ULONGLONG deadline = GetTickCount64() + 15000;
    std::wstring look;
    while (GetTickCount64() < deadline) {
      look = WindowTextOf(GetDlgItem(window, kSeriesLookId)).value_or(L"");
      if (Contains(look, part)) return look;
      Sleep(50);
    }
    ADD_FAILURE() << Narrow(part) << " not in the look:\n" << Narrow(look);
    return look;
  }

  std::wstring folder_;
};

TEST_F(SeriesWindowTest, RemovesAJunkSeriesAfterAskingAndRefusesOneWithAForeignFile) {
  // sh600000.txt became the series sh600000; 资金流向.txt is a good series.
  ASSERT_TRUE(WriteBytes(Path(L"source\\sh600000.txt"),
                         AnsiBytes(L"sh600000 2017-08-07 1.25\r\nsz000001 2017-08-07 2\r\n")));
  ASSERT_TRUE(WriteBytes(Path(L"source\\资金流向.txt"), AnsiBytes(L"sh600000 2017-08-07 3\r\n")));
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  ASSERT_TRUE(process_->Click(kButton2Id));
  std::optional<MessageBoxInfo> done = BoxPastTheLook(*process_, 15000);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text.rfind(kInstalledText, 0), 0u) << Narrow(done->text);
  ASSERT_TRUE(process_->PressOk(*done));
  // The series takes its name from the source file, the record file its name from the code in the
  // line: sz000001 lands in the folder sh600000.
  ASSERT_TRUE(FileExists(Path(std::wstring(kSelfData) + L"sh600000\\sz000001.dat")));
  // Another program's file in the good series keeps it from going.
  ASSERT_TRUE(WriteBytes(Path(std::wstring(kSelfData) + L"资金流向\\说明.txt"), "x"));
  // Taken after the foreign file is written and before the window opens, so opening, choosing and
  // refusing must leave the files alone too.
  const Tree before = CaseTree();

  ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, kSeriesMenuId, 0));
  HWND window = process_->WaitForOwnWindow(kSeriesCaption);
  ASSERT_TRUE(window) << "删除系列 did not open";
  EXPECT_EQ(GetWindow(window, GW_OWNER), main);
  std::vector<std::wstring> lines = WaitForList(window, 2);
  ASSERT_EQ(lines.size(), 2u);
  HWND remove = GetDlgItem(window, kRemoveSeriesButtonId);

  const std::wstring refused = Choose(window, lines, L"资金流向", L"说明.txt：不是记录文件");
  EXPECT_TRUE(Contains(refused, L"不能删除 资金流向，什么也没有改动：")) << Narrow(refused);
  EXPECT_FALSE(IsWindowEnabled(remove));

  const std::wstring look = Choose(window, lines, L"sh600000", L"可以删除大智慧的 sh600000");
  // The two lines of sh600000.txt hold two codes with one record each: 2 files, 2 records.
  EXPECT_TRUE(Contains(look, L"2 个记录文件，共 2 条记录")) << Narrow(look);
  EXPECT_TRUE(IsWindowEnabled(remove));
  if (!paths_.screenshot_folder.empty()) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);
    EXPECT_TRUE(SaveWindowScreenshot(window, paths_.screenshot_folder + L"\\series-window.bmp"));
  }

  // 否, the default, changes nothing.
  ASSERT_TRUE(PostMessageW(remove, BM_CLICK, 0, 0));
  // The click is posted because a sent BM_CLICK returns only once handled, which could wait on the
  // very box this test must answer.
  std::optional<MessageBoxInfo> question = process_->WaitForMessageBox(15000);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->caption, kSeriesCaption);
  EXPECT_TRUE(Contains(question->text, L"删除大智慧的 sh600000 吗？")) << Narrow(question->text);
  EXPECT_EQ(DefaultButton(question->box), IDNO);
  ASSERT_TRUE(process_->PressButton(*question, IDNO));
  EXPECT_FALSE(process_->WaitForMessageBox(1000));
  // The journal is not left out here: after 否 not even an entry there may appear.
  EXPECT_TRUE(CaseTree() == before) << Difference(before, CaseTree());

  // 是 removes the series, and only it; the journal gets the removal.
  ASSERT_TRUE(PostMessageW(remove, BM_CLICK, 0, 0));
  question = process_->WaitForMessageBox(15000);
  ASSERT_TRUE(question);
  ASSERT_TRUE(process_->PressButton(*question, IDYES));
  std::optional<MessageBoxInfo> removed = process_->WaitForMessageBox(15000);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(Contains(removed->text, L"已删除大智慧的 sh600000（2 个记录文件，共 2 条记录）"))
      << Narrow(removed->text);
  ASSERT_TRUE(process_->PressOk(*removed));
  const Tree after = CaseTree();
  // Both sides drop the journal, and `before` also the removed series; all else must match byte
  // for byte. On failure the message lists the removed series' files as "only before" as well,
  // which is expected.
  EXPECT_TRUE(Without(after, kJournal) ==
              Without(Without(before, std::wstring(kSelfData) + L"sh600000\\"), kJournal))
      << Difference(Without(before, kJournal), Without(after, kJournal));
  bool journaled = false;
  for (const auto& [path, bytes] : Without(after, L"DZH")) {
    // Only a journal file that is new since `before` counts; those from the install are already in
    // it.
    if (before.count(path) == 0 && path.rfind(kJournal, 0) == 0) {
      journaled = bytes.find("remove series") != std::string::npos;
    }
  }
  EXPECT_TRUE(journaled);

  // Listed again: only the good series is left.
  lines = WaitForList(window, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Contains(lines[0], L"资金流向")) << Narrow(lines[0]);
  PostMessageW(window, WM_CLOSE, 0, 0);
  ExpectCleanExit(*process_);
}

}  // namespace
}  // namespace velmora::gui
