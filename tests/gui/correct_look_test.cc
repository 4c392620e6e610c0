// The look before an install and the correction after it, in the real
// window: the files that would go in against their names asked about (否
// installs the others only), the lines that would stop the install asked
// about before anything is written (否 writes nothing and opens 检查源文件),
// a wrong evening corrected from the completion box, and the 改正数值 window.
// The folders are compared before and after. Screenshots of the question
// boxes at 100 % and 200 % go into VELMORA_SCREENSHOTS. Run by
// scripts/test-gui.sh.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/tool_windows/correct_window_ids.h"
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"
#include "tests/gui/window_test_fixture.h"

namespace velmora::gui {
namespace {

constexpr wchar_t kInstalledText[] = L"数据安装完毕。注意，同一日期下导入第一个数据！";
constexpr wchar_t kInstalledCaption[] = L"重要提示";
constexpr wchar_t kLookCaption[] = L"安装前检查";
constexpr wchar_t kCorrectCaption[] = L"改正数值";
constexpr wchar_t kCheckCaption[] = L"检查源文件";

std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }

std::wstring FirstParagraph(const std::wstring& text) { return text.substr(0, text.find(L"\n\n")); }

// Every file and folder below `folder`, with a file's bytes.

// The paths where two trees differ, for a readable failure.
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

// The tree without the journal folder, which every install adds to.
Tree WithoutJournal(Tree tree) {
  for (auto it = tree.begin(); it != tree.end();) {
    it = it->first.rfind(L"安装记录\\", 0) == 0 ? tree.erase(it) : std::next(it);
  }
  return tree;
}

// The record bytes of (key, value) pairs, little-endian.
std::string Record(uint32_t key, float value) {
  std::string bytes(8, '\0');
  uint32_t bits = 0;
  static_assert(sizeof(bits) == sizeof(value));
  memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(key >> (8 * i));
    bytes[4 + i] = static_cast<char>(bits >> (8 * i));
  }
  return bytes;
}

// A day of 50 stocks; `scale` 100 is the evening whose values were ×100.
std::string EveningSource(int scale) {
  std::string text;
  char line[64];
  for (int stock = 0; stock < 50; ++stock) {
    std::snprintf(line, sizeof(line), "1 %06d 20240205 %g\r\n", 600000 + stock,
                  (1.25 + stock / 100.0) * scale);
    text += line;
  }
  return text;
}

// The button a box's Enter would press: the one drawn as the default.
int DefaultButton(HWND box) {
  for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
    HWND button = GetDlgItem(box, id);
    if (button && (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return id;
  }
  return 0;
}

class CorrectLookTest : public WindowTest {
 protected:
  void SetUpCase() override {
    case_ = CaseFolder(CaseRoot(L"Look"));
    ResetCaseFolder();
  }
  void ResetCaseFolder() {
    ASSERT_TRUE(case_.Reset()) << Narrow(case_.root());
    const std::vector<std::wstring> lines = {
        L"股票软件安装位置（第4、6、8行）", L"", L"Orvane 安装目录：", case_.OrvaneDir(),
        L"大智慧安装目录：", case_.DzhDir(), L"自定义数据目录：", case_.SourceDir()};
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    ASSERT_TRUE(WriteBytes(case_.Path(L"股软位置.ini"), AnsiBytes(text)));
  }
  void WriteSource(const std::wstring& name, const std::string& bytes) {
    ASSERT_TRUE(WriteBytes(case_.SourceDir() + name, bytes)) << Narrow(name);
  }
  Tree CaseTree() const { return TreeOf(case_.root()); }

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

  // Presses OK on each completion box of a one-click install.
  void AcceptCompletionBoxes(int boxes) {
    for (int i = 0; i < boxes; ++i) {
      std::optional<MessageBoxInfo> box = NextBox("completion");
      ASSERT_TRUE(box);
      EXPECT_EQ(Narrow(FirstParagraph(box->text)), Narrow(kInstalledText)) << Narrow(box->text);
      ASSERT_TRUE(process_->PressOk(*box));
    }
  }
  void SaveScreenshot(HWND window, const std::wstring& name) {
    if (paths_.screenshot_folder.empty()) return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);
    EXPECT_TRUE(SaveWindowScreenshot(window, paths_.screenshot_folder + L"\\" + name))
        << Narrow(name);
  }
  // The icon is told by its pixels at 100 % only (`icon` kNone: not looked at).
  void ExpectQuestion(const MessageBoxInfo& box, HWND main, const wchar_t* caption,
                      BoxIcon icon) {
    EXPECT_EQ(Narrow(box.caption), Narrow(caption));
    if (icon != BoxIcon::kNone) {
      EXPECT_EQ(BoxIconName(box.icon), BoxIconName(icon));
    }
    EXPECT_EQ(box.owner, main);
    EXPECT_EQ(DefaultButton(box.box), IDNO) << "否 is not the default";
  }
  // A file of one line like "sh600000<Tab>2024/2/5<Tab>2.5" fits no source
  // layout and reads as a table: the look asks about it first, and 否 goes
  // on to the failing lines.
  void AnswerTableQuestionWithNo(const wchar_t* table) {
    std::optional<MessageBoxInfo> box = NextBox("the look's question about the table");
    ASSERT_TRUE(box);
    EXPECT_EQ(Narrow(box->caption), Narrow(kLookCaption));
    EXPECT_TRUE(Contains(box->text, std::wstring(L"表格 \"") + table + L"\""))
        << Narrow(box->text);
    ASSERT_TRUE(process_->PressButton(*box, IDNO));
  }
  std::wstring OrvaneRecord(int stock) const {
    return case_.OrvaneRecordFile(L"5", L"1_" + std::to_wstring(600000 + stock) + L".dat");
  }
  std::wstring DzhRecord(int stock) const {
    return case_.DzhDir() + L"\\userdata\\selfdata\\DZH_5abc\\sh" + std::to_wstring(600000 + stock) +
           L".dat";
  }

  CaseFolder case_;
};

// Excel's usual mistakes (#N/A, a CSV line, a date with slashes): the
// one-click install asks before writing anything, naming the first by file
// and line and the count, 否 the default; 否 writes nothing and opens
// 检查源文件; after one round of fixing, the install goes in at once. 是
// installs as before: the lines before the first failing one go in.
TEST_F(CorrectLookTest, FailingLinesAreAskedAboutBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    int answer;
  };
  for (const Case& c : {Case{"否", IDNO}, Case{"是", IDYES}}) {
    SCOPED_TRACE(c.name);
    ResetCaseFolder();
    WriteSource(L"5abc.txt",
                "1 600000 20240205 1.25\r\n0 000001 20240205 #N/A\r\n0,1,20240205,0.95\r\n");
    WriteSource(L"资金.txt", "sh600000\t2024/2/5\t2.5\r\n");
    HWND main = StartVelmora();
    ASSERT_TRUE(main);
    const Tree before = CaseTree();
    ASSERT_TRUE(process_->Click(kButton3Id));
    AnswerTableQuestionWithNo(L"资金.txt");
    std::optional<MessageBoxInfo> box = NextBox("the look's question");
    ASSERT_TRUE(box);
    ExpectQuestion(*box, main, kLookCaption, BoxIcon::kWarning);
    for (const wchar_t* part : {L"发现 4 处", L"“5abc.txt”第 2 行", L"“5abc.txt”第 3 行",
                                L"“资金.txt”第 1 行", L"选“否”：不安装任何数据"}) {
      EXPECT_TRUE(Contains(box->text, part)) << Narrow(part) << " not in " << Narrow(box->text);
    }
    if (c.answer == IDNO) SaveScreenshot(box->box, L"look-failing-lines-100.bmp");
    ASSERT_TRUE(process_->PressButton(*box, c.answer));
    if (c.answer == IDNO) {
      HWND check = process_->WaitForOwnWindow(kCheckCaption);
      EXPECT_TRUE(check) << "检查源文件 did not open";
      ExpectNoFurtherBox();
      ASSERT_TRUE(WaitUntilIdle());
      const Tree after = CaseTree();
      EXPECT_TRUE(after == before) << TreeDifference(before, after);
      if (check) PostMessageW(check, WM_CLOSE, 0, 0);
      // One round of fixing: every line right, and the install goes in.
      WriteSource(L"5abc.txt", "1 600000 20240205 1.25\r\n0 000001 20240205 0\r\n0 000001 20240206 0.95\r\n");
      WriteSource(L"资金.txt", "sh600000\t2024-02-05\t2.5\r\n");
      ASSERT_TRUE(process_->Click(kButton3Id));
      for (const wchar_t* label : {L"Orvane：新增 3 条记录", L"大智慧：新增 4 条记录"}) {
        std::optional<MessageBoxInfo> done = NextBox("completion after the fix");
        ASSERT_TRUE(done);
        EXPECT_EQ(Narrow(FirstParagraph(done->text)), Narrow(kInstalledText));
        EXPECT_TRUE(Contains(done->text, label)) << Narrow(done->text);
        ASSERT_TRUE(process_->PressOk(*done));
      }
    } else {
      std::optional<MessageBoxInfo> error = NextBox("the error box");
      ASSERT_TRUE(error);
      EXPECT_EQ(BoxIconName(error->icon), BoxIconName(BoxIcon::kError));
      EXPECT_TRUE(Contains(error->text, L"第 2 行")) << Narrow(error->text);
      ASSERT_TRUE(process_->PressOk(*error));
      EXPECT_EQ(ReadBytes(case_.OrvaneRecordFile(L"5", L"1_600000.dat")).value_or(""),
                Record(20240205u, 1.25f));
      EXPECT_FALSE(FileExists(case_.OrvaneRecordFile(L"5", L"0_000001.dat")));
    }
    ExpectNoFurtherBox();
    ExpectCleanExit(*process_);
  }
}

// sh600000.txt and 主力.txt.txt would become series of their own: the
// one-click install names them and asks; 否 (the default) installs the
// other files only, 是 installs them too.
TEST_F(CorrectLookTest, FilesAgainstTheirNamesAreLeftOutUnlessWanted) {
  const std::wstring selfdata = case_.DzhDir() + L"\\userdata\\selfdata";
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "否" : "是");
    ResetCaseFolder();
    WriteSource(L"5abc.txt", "1 600000 20240205 1.25\r\n");
    WriteSource(L"sh600000.txt", "sh600000\t2024-02-05\t2\r\n");
    WriteSource(L"主力.txt.txt", "sh600000\t2024-02-05\t3\r\n");
    HWND main = StartVelmora();
    ASSERT_TRUE(main);
    ASSERT_TRUE(process_->Click(kButton3Id));
    std::optional<MessageBoxInfo> box = NextBox("the look's question");
    ASSERT_TRUE(box);
    ExpectQuestion(*box, main, kLookCaption, BoxIcon::kWarning);
    EXPECT_TRUE(Contains(box->text, L"以下文件不会按预期安装")) << Narrow(box->text);
    for (const wchar_t* name : {L"sh600000.txt", L"主力.txt.txt"}) {
      EXPECT_TRUE(Contains(box->text, name)) << Narrow(name) << " not in " << Narrow(box->text);
    }
    EXPECT_FALSE(Contains(box->text, L"5abc.txt")) << Narrow(box->text);
    if (answer == IDNO) SaveScreenshot(box->box, L"look-unexpected-files-100.bmp");
    ASSERT_TRUE(process_->PressButton(*box, answer));
    AcceptCompletionBoxes(2);
    ASSERT_TRUE(WaitUntilIdle());
    const std::vector<std::wstring> series = FolderEntries(selfdata);
    const std::vector<std::wstring> expected =
        answer == IDNO ? std::vector<std::wstring>{L"DZH_5abc"}
                       : std::vector<std::wstring>{L"DZH_5abc", L"sh600000", L"主力.txt"};
    EXPECT_EQ(series, expected);
    ExpectCleanExit(*process_);
  }
}

// The wrong evening: values ×100 went in; the corrected file, installed
// again, skips every day. The completion box says so with old → new and
// the count and asks, 否 the default. 否 leaves every file as it is; 是
// runs `correct` and a box lists what changed, and the record files then
// hold what a first install of the corrected file would have written.
TEST_F(CorrectLookTest, WrongEveningIsCorrectedFromTheCompletionBox) {
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "否" : "是");
    ResetCaseFolder();
    WriteSource(L"5abc.txt", EveningSource(100));
    HWND main = StartVelmora();
    ASSERT_TRUE(main);
    ASSERT_TRUE(process_->Click(kButton3Id));
    AcceptCompletionBoxes(2);
    ASSERT_TRUE(WaitUntilIdle());
    WriteSource(L"5abc.txt", EveningSource(1));
    ASSERT_TRUE(process_->Click(kButton3Id));
    std::optional<MessageBoxInfo> offer = NextBox("the Orvane offer");
    ASSERT_TRUE(offer);
    ExpectQuestion(*offer, main, kInstalledCaption, BoxIcon::kQuestion);
    EXPECT_EQ(Narrow(FirstParagraph(offer->text)), Narrow(kInstalledText));
    for (const wchar_t* part : {L"已有日期跳过 50 条，其中 50 条数值不同",
                                L"50 个已有日期的数值和源文件不同", L"1_600000 2024-02-05：125 → 1.25",
                                L"另有 47 个", L"要用源文件的数值改正这些数值吗"}) {
      EXPECT_TRUE(Contains(offer->text, part)) << Narrow(part) << " not in " << Narrow(offer->text);
    }
    if (answer == IDNO) SaveScreenshot(offer->box, L"correction-offer-100.bmp");
    const Tree before_answer = WithoutJournal(CaseTree());
    ASSERT_TRUE(process_->PressButton(*offer, answer));
    std::optional<MessageBoxInfo> dzh = NextBox("the DZH box");
    ASSERT_TRUE(dzh);
    EXPECT_EQ(Narrow(FirstParagraph(dzh->text)), Narrow(kInstalledText));
    if (answer == IDNO) {
      ExpectQuestion(*dzh, main, kInstalledCaption, BoxIcon::kQuestion);
      ASSERT_TRUE(process_->PressButton(*dzh, IDNO));
      ExpectNoFurtherBox();
      ASSERT_TRUE(WaitUntilIdle());
      const Tree after = WithoutJournal(CaseTree());
      // The DZH half wrote nothing new either.
      EXPECT_TRUE(after == before_answer) << TreeDifference(before_answer, after);
      EXPECT_EQ(ReadBytes(OrvaneRecord(0)).value_or(""), Record(20240205u, 125.0f));
    } else {
      EXPECT_EQ(BoxIconName(dzh->icon), BoxIconName(BoxIcon::kInformation));
      EXPECT_TRUE(Contains(dzh->text, L"安装结束后和上面的一起改正")) << Narrow(dzh->text);
      ASSERT_TRUE(process_->PressOk(*dzh));
      std::optional<MessageBoxInfo> result = NextBox("the correction's result");
      ASSERT_TRUE(result);
      EXPECT_EQ(Narrow(result->caption), Narrow(kCorrectCaption));
      EXPECT_EQ(BoxIconName(result->icon), BoxIconName(BoxIcon::kInformation));
      for (const wchar_t* part : {L"Orvane：改正了 50 个数值", L"大智慧：改正了 50 个数值",
                                  L"2024-02-05：125 → 1.25", L"撤销上次安装"}) {
        EXPECT_TRUE(Contains(result->text, part)) << Narrow(part) << " not in " << Narrow(result->text);
      }
      SaveScreenshot(result->box, L"correction-result-100.bmp");
      ASSERT_TRUE(process_->PressOk(*result));
      ExpectNoFurtherBox();
      ASSERT_TRUE(WaitUntilIdle());
      for (int stock : {0, 17, 49}) {
        SCOPED_TRACE(stock);
        const float value = static_cast<float>(1.25 + stock / 100.0);
        EXPECT_EQ(ReadBytes(OrvaneRecord(stock)).value_or(""), Record(20240205u, value));
        EXPECT_EQ(ReadBytes(DzhRecord(stock)).value_or(""), Record(1707091200u, value));
      }
      // Nothing but the values changed: no file made or removed.
      const Tree after = WithoutJournal(CaseTree());
      ASSERT_EQ(after.size(), before_answer.size()) << TreeDifference(before_answer, after);
    }
    ExpectCleanExit(*process_);
  }
}

// 改正数值… over the source folder: the window lists the values that
// would change, old → new, without changing anything; 改正 corrects them,
// journaled, a box says what changed, and the window then finds nothing.
// The files that would not install as their names suggest (sh600000.txt,
// 主力.txt.txt) are left out of both, as the install leaves them out, and
// the window names them.
TEST_F(CorrectLookTest, CorrectWindowPreviewsAndCorrects) {
  WriteSource(L"5abc.txt", EveningSource(100));
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  ASSERT_TRUE(process_->Click(kButton3Id));
  AcceptCompletionBoxes(2);
  ASSERT_TRUE(WaitUntilIdle());
  WriteSource(L"5abc.txt", EveningSource(1));
  WriteSource(L"sh600000.txt", "sh600000\t2024-02-05\t2\r\n");
  WriteSource(L"主力.txt.txt", "sh600000\t2024-02-05\t3\r\n");
  const std::wstring selfdata = case_.DzhDir() + L"\\userdata\\selfdata";
  const Tree before = CaseTree();
  ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, kCorrectMenuId, 0));
  HWND window = process_->WaitForOwnWindow(kCorrectCaption);
  ASSERT_TRUE(window);
  EXPECT_EQ(GetWindow(window, GW_OWNER), main);
  HWND report = GetDlgItem(window, kCorrectReportId);
  HWND correct = GetDlgItem(window, kCorrectButtonId);
  auto wait_for = [&](const std::wstring& part) {
    const ULONGLONG deadline = GetTickCount64() + 20000;
    std::wstring text;
    while (GetTickCount64() < deadline) {
      text = WindowTextOf(report).value_or(L"");
      if (Contains(text, part) && IsWindowEnabled(GetDlgItem(window, kCorrectRefreshButtonId))) {
        return text;
      }
      Sleep(50);
    }
    ADD_FAILURE() << Narrow(part) << " never came: " << Narrow(text);
    return text;
  };
  const std::wstring preview = wait_for(L"Orvane：将改正 50 个数值");
  EXPECT_TRUE(Contains(preview, L"大智慧：将改正 50 个数值")) << Narrow(preview);
  EXPECT_TRUE(Contains(preview, L"1_600000.dat 2024-02-05：125 → 1.25")) << Narrow(preview);
  const std::wstring left_out =
      preview.substr(std::min(preview.size(), preview.find(L"以下 2 个文件不会按预期安装")));
  for (const wchar_t* name : {L"sh600000.txt", L"主力.txt.txt"}) {
    EXPECT_TRUE(Contains(left_out, name)) << Narrow(name) << " not named: " << Narrow(preview);
  }
  EXPECT_FALSE(Contains(preview, L"新增")) << Narrow(preview);
  EXPECT_TRUE(IsWindowEnabled(correct));
  const Tree looked = CaseTree();
  EXPECT_TRUE(looked == before) << TreeDifference(before, looked);
  SaveScreenshot(window, L"correct-window-100.bmp");

  ASSERT_TRUE(PostMessageW(correct, BM_CLICK, 0, 0));
  std::optional<MessageBoxInfo> result = NextBox("the correction's result");
  ASSERT_TRUE(result);
  EXPECT_EQ(Narrow(result->caption), Narrow(kCorrectCaption));
  EXPECT_TRUE(Contains(result->text, L"Orvane：改正了 50 个数值")) << Narrow(result->text);
  ASSERT_TRUE(process_->PressOk(*result));
  const std::wstring after = wait_for(L"没有需要改正的数值");
  EXPECT_TRUE(Contains(after, L"以下 2 个文件不会按预期安装")) << Narrow(after);
  EXPECT_FALSE(IsWindowEnabled(correct));
  EXPECT_EQ(ReadBytes(OrvaneRecord(3)).value_or(""), Record(20240205u, 1.28f));
  EXPECT_EQ(ReadBytes(DzhRecord(3)).value_or(""), Record(1707091200u, 1.28f));
  // The two files made no series of their own.
  EXPECT_EQ(FolderEntries(selfdata), std::vector<std::wstring>{L"DZH_5abc"});
  ExpectNoFurtherBox();
  ExpectCleanExit(*process_);
}

// The look's question and the correction's offer at 200 %: the boxes as a
// trader with a large screen sees them.
TEST_F(CorrectLookTest, QuestionsAtTwoHundredPercent) {
  SystemDpiSetting setting(192);
  ASSERT_TRUE(setting.ok());
  WriteSource(L"5abc.txt", EveningSource(100));
  WriteSource(L"资金.txt", "sh600000\t2024/2/5\t2.5\r\n");
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  ASSERT_TRUE(process_->Click(kButton3Id));
  AnswerTableQuestionWithNo(L"资金.txt");
  std::optional<MessageBoxInfo> look = NextBox("the look's question");
  ASSERT_TRUE(look);
  ExpectQuestion(*look, main, kLookCaption, BoxIcon::kNone);
  SaveScreenshot(look->box, L"look-failing-lines-200.bmp");
  ASSERT_TRUE(process_->PressButton(*look, IDNO));
  HWND check = process_->WaitForOwnWindow(kCheckCaption);
  ASSERT_TRUE(WaitUntilIdle());
  if (check) PostMessageW(check, WM_CLOSE, 0, 0);
  ASSERT_TRUE(DeleteFileW((case_.SourceDir() + L"资金.txt").c_str()));
  ASSERT_TRUE(process_->Click(kButton1Id));
  AcceptCompletionBoxes(1);
  ASSERT_TRUE(WaitUntilIdle());
  WriteSource(L"5abc.txt", EveningSource(1));
  ASSERT_TRUE(process_->Click(kButton1Id));
  std::optional<MessageBoxInfo> offer = NextBox("the offer");
  ASSERT_TRUE(offer);
  ExpectQuestion(*offer, main, kInstalledCaption, BoxIcon::kNone);
  SaveScreenshot(offer->box, L"correction-offer-200.bmp");
  ASSERT_TRUE(process_->PressButton(*offer, IDNO));
  ExpectNoFurtherBox();
  ExpectCleanExit(*process_);
}

}  // namespace
}  // namespace velmora::gui
