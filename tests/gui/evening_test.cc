// The window on a trader's evening: the look before every install (a
// folder line without its program's own folder asks first, and no answer
// but yes writes anything), the lower memo's notes on the files that will
// not install as their names suggest, which days the completion box says
// went in, and what a failure leaves and names. The real Velmora.exe,
// driven from outside as in velmora_gui_test.cc; run by scripts/test-gui.sh.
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
#include "tests/gui/gui_driver.h"
#include "tests/gui/window_test_checks.h"
#include "tests/gui/window_test_fixture.h"

namespace velmora::gui {
namespace {

constexpr wchar_t kInstalledText[] = L"数据安装完毕。注意，同一日期下导入第一个数据！";
constexpr wchar_t kQuestionCaption[] = L"安装前检查";
constexpr wchar_t kFindingsCountLine[] = L"个文件不会按预期安装，见窗口下方的说明";

std::string Narrow(const std::wstring& text) { return Utf8Bytes(text); }

// A box's text: the system's own first paragraph, a blank line, the rest.
std::wstring FirstParagraph(const std::wstring& text) { return text.substr(0, text.find(L"\n\n")); }
std::wstring AfterFirstParagraph(const std::wstring& text) {
  const size_t at = text.find(L"\n\n");
  return at == std::wstring::npos ? std::wstring() : text.substr(at + 2);
}

// The lines of `text`, each ended by `line_end` (the last one may lack it).
std::vector<std::wstring> Lines(const std::wstring& text, const std::wstring& line_end) {
  std::vector<std::wstring> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(line_end, start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + line_end.size();
  }
  return lines;
}
// A memo's lines end with CR LF, a box's with LF.
std::vector<std::wstring> MemoLines(const std::wstring& text) { return Lines(text, L"\r\n"); }

// Every file and folder below `folder`, by its path from there, with a
// file's bytes: two trees are equal when nothing was made, changed or
// removed.
std::map<std::wstring, std::string> TreeOf(const std::wstring& folder,
                                           const std::wstring& prefix = L"") {
  std::map<std::wstring, std::string> tree;
  for (const std::wstring& name : FolderEntries(folder)) {
    const std::wstring path = folder + L"\\" + name;
    const std::wstring relative = prefix + name;
    if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      tree[relative + L"\\"] = "";
      for (const auto& entry : TreeOf(path, relative + L"\\")) tree.insert(entry);
    } else {
      tree[relative] = ReadBytes(path).value_or("<unreadable>");
    }
  }
  return tree;
}

std::string TreeText(const std::map<std::wstring, std::string>& tree) {
  std::string text;
  for (const auto& [path, bytes] : tree) {
    text += Narrow(path) + " (" + std::to_string(bytes.size()) + " bytes)\n";
  }
  return text;
}

class EveningTest : public WindowTest {
 protected:
  void SetUpCase() override {
    case_ = CaseFolder(CaseRoot(L"Evening"));
    ResetCaseFolder();
  }
  void ResetCaseFolder() { ASSERT_TRUE(case_.Reset()) << Narrow(case_.root()); }

  // 股软位置.ini with the folders on lines 4, 6 and 8, in the ANSI code page.
  void WriteLocationFile(const std::wstring& orvane, const std::wstring& dzh) {
    const std::vector<std::wstring> lines = {
        L"股票软件安装位置（第4、6、8行）", L"", L"Orvane 安装目录：", orvane, L"大智慧安装目录：", dzh,
        L"自定义数据目录：", case_.SourceDir()};
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    ASSERT_TRUE(WriteBytes(case_.Path(L"股软位置.ini"), AnsiBytes(text)));
  }
  void WriteStandardLocationFile() { WriteLocationFile(case_.OrvaneDir(), case_.DzhDir()); }
  void WriteSource(const std::wstring& name, const std::string& bytes) {
    ASSERT_TRUE(WriteBytes(case_.SourceDir() + name, bytes)) << Narrow(name);
  }

  // Starts the program from the case folder and waits for its window.
  HWND StartVelmora() {
    if (!CopyFileW(paths_.velmora_exe.c_str(), case_.Path(L"Velmora.exe").c_str(), FALSE)) {
      ADD_FAILURE() << "cannot copy " << Narrow(paths_.velmora_exe);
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

  std::wstring Memo2() { return process_->ControlText(kMemo2Id).value_or(L"<unreadable>"); }

  // The lower memo's notes: the lines after the blank line that ends the
  // waiting files (or the notice).
  std::vector<std::wstring> MemoNotes() {
    const std::vector<std::wstring> lines = MemoLines(Memo2());
    const auto blank = std::find(lines.begin(), lines.end(), L"");
    if (blank == lines.end()) return {};
    return std::vector<std::wstring>(blank + 1, lines.end());
  }

  // The waiting files the lower memo lists, in its order, up to the notes.
  std::vector<std::wstring> WaitingFiles() {
    std::vector<std::wstring> names;
    for (const std::wstring& line : MemoLines(Memo2())) {
      if (line.empty()) break;
      names.push_back(line);
    }
    return names;
  }


  CaseFolder case_;
};

// The button a box's Enter would press: the one drawn as the default.
int DefaultButton(HWND box) {
  for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
    HWND button = GetDlgItem(box, id);
    if (button && (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return id;
  }
  return 0;
}

// Line 4 naming Orvane's own t0002 folder instead of Orvane's folder (or
// line 6 naming userdata instead of DZH's): each button that installs there
// asks first, naming the line, the path and what is missing, with 否 as the
// default; 否 writes nothing at all (no record file, no text copy, no
// journal entry), 是 installs there as before. A button that installs only
// into the other program does not ask.
TEST_F(EveningTest, WrongFolderLineAsksBeforeInstalling) {
  struct Case {
    const char* name;
    bool wrong_orvane_line;  // else line 6 is wrong
    int button;
    int answer;              // 0: no question is expected
    int asked_line;
  };
  const Case cases[] = {
      {"Orvane button, 否", true, kButton1Id, IDNO, 4},
      {"one-click, 否", true, kButton3Id, IDNO, 4},
      {"Orvane button, 是", true, kButton1Id, IDYES, 4},
      {"one-click with line 6 wrong, 否", false, kButton3Id, IDNO, 6},
      {"大智慧 button with line 4 wrong", true, kButton2Id, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCaseFolder();
    const std::wstring wrong = c.wrong_orvane_line ? case_.OrvaneDir() + L"\\t0002" : case_.DzhDir() + L"\\userdata";
    WriteLocationFile(c.wrong_orvane_line ? wrong : case_.OrvaneDir(), c.wrong_orvane_line ? case_.DzhDir() : wrong);
    WriteSource(L"5abc.txt", "1 600000 20240205 1.25\r\n");
    WriteSource(L"资金.txt", "sh600000\t2024-02-05\t2.5\r\n");
    HWND main = StartVelmora();
    ASSERT_TRUE(main);
    const std::map<std::wstring, std::string> before = TreeOf(case_.root());
    ASSERT_TRUE(process_->Click(c.button));
    std::optional<MessageBoxInfo> box = NextBox("after the click");
    ASSERT_TRUE(box);
    if (c.answer == 0) {
      EXPECT_EQ(Narrow(FirstParagraph(box->text)), Narrow(kInstalledText));
      ASSERT_TRUE(process_->PressOk(*box));
      ExpectNoFurtherBox();
      EXPECT_TRUE(FileExists(case_.DzhDir() + L"\\userdata\\selfdata\\资金\\sh600000.dat"));
      ExpectCleanExit(*process_);
      continue;
    }
    const std::wstring line = L"第 " + std::to_wstring(c.asked_line) + L" 行";
    const std::wstring missing = c.wrong_orvane_line ? L"没有 t0002 文件夹" : L"没有 userdata 文件夹";
    EXPECT_EQ(Narrow(box->caption), Narrow(kQuestionCaption));
    for (const std::wstring& part : {line, wrong, missing}) {
      EXPECT_TRUE(Contains(box->text, part)) << "lacks " << Narrow(part) << " in: " << Narrow(box->text);
    }
    EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kWarning));
    EXPECT_EQ(box->owner, main);
    EXPECT_EQ(DefaultButton(box->box), IDNO) << "否 is not the default";
    ASSERT_TRUE(process_->PressButton(*box, c.answer));
    if (c.answer == IDNO) {
      ExpectNoFurtherBox();
      EXPECT_TRUE(IsWindowEnabled(process_->ControlWindow(c.button)));
      const std::map<std::wstring, std::string> after = TreeOf(case_.root());
      EXPECT_TRUE(after == before) << "before:\n" << TreeText(before) << "after:\n" << TreeText(after);
    } else {
      std::optional<MessageBoxInfo> done = NextBox("after 是");
      ASSERT_TRUE(done);
      EXPECT_EQ(Narrow(FirstParagraph(done->text)), Narrow(kInstalledText));
      ASSERT_TRUE(process_->PressOk(*done));
      // Where line 4 says, below the t0002 it names.
      EXPECT_TRUE(FileExists(wrong + L"\\t0002\\signals\\signals_user_5\\1_600000.dat"));
      EXPECT_FALSE(FolderEntries(case_.Path(L"安装记录")).empty()) << "the install was not journaled";
    }
    ExpectCleanExit(*process_);
  }
}

// The files the install will not read, or will take literally against
// their look: each is named in the lower memo's notes below the waiting
// files, at start-up and when the notes are shown again, and the
// completion box counts them after its summary. With no .txt file at all
// the button's notice stays as it is and the notes follow it.
TEST_F(EveningTest, FilesThatWillNotInstallAsNamedAreListedInTheLowerMemo) {
  WriteStandardLocationFile();
  WriteSource(L"5abc.txt", "1 600000 20240205 1.25\r\n");
  WriteSource(L"6逗号.csv", "1,600000,20240205,1.25\r\n");
  WriteSource(L"1600000.txt", "1 600000 20240205 3\r\n");
  // A copy whose numbered source file 5示例指标.txt has been deleted.
  WriteSource(L"DZH_5示例指标.txt", "sh600000\t2024-02-05\t4\r\n");
  HWND main = StartVelmora();
  ASSERT_TRUE(main);

  std::vector<std::wstring> waiting = WaitingFiles();
  std::sort(waiting.begin(), waiting.end());
  EXPECT_EQ(waiting, (std::vector<std::wstring>{L"1600000.txt", L"5abc.txt", L"DZH_5示例指标.txt"}))
      << Narrow(Memo2());
  const std::vector<std::wstring> notes = MemoNotes();
  ASSERT_FALSE(notes.empty()) << "no notes in: " << Narrow(Memo2());
  EXPECT_TRUE(Contains(notes[0], L"3 个文件不会按预期安装")) << Narrow(notes[0]);
  for (const wchar_t* file : {L"6逗号.csv", L"1600000.txt", L"DZH_5示例指标.txt"}) {
    SCOPED_TRACE(Narrow(file));
    const bool named = std::any_of(notes.begin() + 1, notes.end(),
                                   [&](const std::wstring& note) { return Contains(note, file); });
    EXPECT_TRUE(named) << Narrow(Memo2());
  }
  for (const std::wstring& note : notes) {
    EXPECT_FALSE(Contains(note, L"5abc.txt")) << "a note on a file that installs as named";
  }

  ASSERT_TRUE(process_->Click(kButton1Id));
  // 1600000.txt is asked about first; 是 installs it as named.
  std::optional<MessageBoxInfo> box = BoxPastTheLook(*process_);
  EXPECT_TRUE(box) << "no box after the Orvane install";
  ASSERT_TRUE(box);
  EXPECT_EQ(Narrow(FirstParagraph(box->text)), Narrow(kInstalledText));
  const std::vector<std::wstring> rest = Lines(AfterFirstParagraph(box->text), L"\n");
  ASSERT_GE(rest.size(), 2u) << Narrow(box->text);
  EXPECT_TRUE(Contains(rest[0], L"Orvane：")) << "the summary comes first: " << Narrow(box->text);
  EXPECT_EQ(Narrow(rest.back()), Narrow(std::wstring(L"另有 3 ") + kFindingsCountLine));
  ASSERT_TRUE(process_->PressOk(*box));
  ASSERT_TRUE(WaitUntilIdle());
  ExpectCleanExit(*process_);

  // Only a file that is not read: the notice, then the note on it.
  ResetCaseFolder();
  WriteStandardLocationFile();
  WriteSource(L"6逗号.csv", "1,600000,20240205,1.25\r\n");
  ASSERT_TRUE(StartVelmora());
  EXPECT_EQ(Narrow(MemoLines(Memo2())[1]), Narrow(L"     没有待导入的文件，请制作自定义数据 "));
  ASSERT_TRUE(process_->Click(kButton2Id));
  const std::wstring notice = L"没有导入的文件，请先制作DZH自定义数据";
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (Memo2().rfind(notice, 0) != 0 && GetTickCount64() < deadline) Sleep(20);
  const std::vector<std::wstring> lines = MemoLines(Memo2());
  ASSERT_GE(lines.size(), 4u) << Narrow(Memo2());
  EXPECT_EQ(Narrow(lines[0]), Narrow(notice));
  EXPECT_EQ(Narrow(lines[1]), "");
  EXPECT_TRUE(Contains(lines[2], L"1 个文件不会按预期安装")) << Narrow(Memo2());
  EXPECT_TRUE(Contains(lines[3], L"6逗号.csv")) << Narrow(Memo2());
  ExpectNoFurtherBox();
  ExpectCleanExit(*process_);
}

// The trader's question each evening, "did 2024-02-05 go in", is answered
// by the completion box after its unchanged first line.
TEST_F(EveningTest, CompletionBoxNamesTheDateThatWentIn) {
  WriteStandardLocationFile();
  WriteSource(L"5abc.txt",
              "1 600000 20240205 1.25\r\n0 000001 20240205 2.5\r\n1 600036 20240205 3\r\n");
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  ASSERT_TRUE(process_->Click(kButton3Id));
  for (const wchar_t* label : {L"Orvane：", L"大智慧："}) {
    SCOPED_TRACE(Narrow(label));
    std::optional<MessageBoxInfo> box = NextBox("completion");
    ASSERT_TRUE(box);
    EXPECT_EQ(Narrow(FirstParagraph(box->text)), Narrow(kInstalledText));
    // The day first, with how many stocks got it; then the counts.
    const std::vector<std::wstring> summary = Lines(AfterFirstParagraph(box->text), L"\n");
    ASSERT_EQ(summary.size(), 2u) << Narrow(box->text);
    EXPECT_EQ(Narrow(summary[0]), Narrow(label + std::wstring(L"新增 2024-02-05 的记录（3 只股票）")));
    EXPECT_EQ(Narrow(summary[1]), Narrow(label + std::wstring(L"新增 3 条记录（3 个文件）")));
    ASSERT_TRUE(process_->PressOk(*box));
  }
  ExpectNoFurtherBox();
  ExpectCleanExit(*process_);
}

// One bad line stops the install of every later source file: the error box
// names those after its explanation's start. The order is the folder's own,
// as the lower memo lists it, so the file made bad is the one listed first.
TEST_F(EveningTest, FailureNamesTheSourceFilesNotInstalled) {
  WriteStandardLocationFile();
  const std::vector<std::wstring> files = {L"10日期.txt", L"5abc.txt", L"6资金.txt"};
  for (const std::wstring& file : files) WriteSource(file, "1 600000 20240205 1.25\r\n");
  HWND main = StartVelmora();
  ASSERT_TRUE(main);
  const std::vector<std::wstring> order = WaitingFiles();
  ASSERT_EQ(order.size(), files.size()) << Narrow(Memo2());
  WriteSource(order[0], "1 600000 2024/2/5 1.25\r\n");  // same name, same place in the folder
  ASSERT_TRUE(process_->Click(kButton1Id));
  std::optional<MessageBoxInfo> box = BoxPastTheLook(*process_);
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kError));
  EXPECT_TRUE(Contains(FirstParagraph(box->text), L"is not a valid")) << Narrow(box->text);
  const std::wstring explanation = AfterFirstParagraph(box->text);
  EXPECT_TRUE(Contains(explanation, L"“" + order[0] + L"”")) << Narrow(box->text);
  for (size_t i = 1; i < order.size(); ++i) {
    EXPECT_TRUE(Contains(explanation, order[i])) << "not named: " << Narrow(order[i]) << " in "
                                                  << Narrow(box->text);
  }
  ASSERT_TRUE(process_->PressOk(*box));
  ExpectNoFurtherBox();  // no completion box after a failure
  EXPECT_FALSE(FileExists(case_.OrvaneRecordFile(L"5", L"1_600000.dat")));
  EXPECT_FALSE(FileExists(case_.OrvaneRecordFile(L"6", L"1_600000.dat")));
  ExpectCleanExit(*process_);
}

// A line that fails leaves no record file behind: the one it would have
// gone into is not made empty, whatever field failed; the lines before it
// are installed.
TEST_F(EveningTest, FailedLineLeavesNoEmptyRecordFile) {
  struct Case {
    const char* name;
    const char* bad_line;
    const wchar_t* not_made;  // the record file the bad line names
  };
  const Case cases[] = {
      {"#N/A as the value", "0 000001 20240205 #N/A\r\n", L"0_000001.dat"},
      {"Excel's dropped zeros and commas", "0,1,20240212,0.95\r\n", L"0_1,2024.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCaseFolder();
    WriteStandardLocationFile();
    WriteSource(L"7abc.txt", std::string("1 600000 20240205 1.25\r\n") + c.bad_line);
    ASSERT_TRUE(StartVelmora());
    ASSERT_TRUE(process_->Click(kButton1Id));
    std::optional<MessageBoxInfo> box = BoxPastTheLook(*process_);
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(BoxIconName(box->icon), BoxIconName(BoxIcon::kError));
    EXPECT_TRUE(Contains(AfterFirstParagraph(box->text), L"第 2 行")) << Narrow(box->text);
    ASSERT_TRUE(process_->PressOk(*box));
    EXPECT_EQ(FolderEntries(case_.OrvaneDir() + L"\\t0002\\signals\\signals_user_7"),
              std::vector<std::wstring>{L"1_600000.dat"})
        << "a file was made for the failed line";
    EXPECT_FALSE(FileExists(case_.OrvaneRecordFile(L"7", c.not_made)));
    EXPECT_EQ(ReadBytes(case_.OrvaneRecordFile(L"7", L"1_600000.dat")).value_or("").size(), 8u);
    ExpectCleanExit(*process_);
  }
}

// During an install the lower memo's last line says what is being done:
// the program, the step, the source file and the records so far; the
// window keeps answering, and the memo is as before once the box comes.
TEST_F(EveningTest, LowerMemoSaysWhatTheInstallIsDoing) {
  WriteStandardLocationFile();
  std::string source;
  char line[64];
  for (int stock = 0; stock < 400; ++stock) {
    for (int day = 1; day <= 28 * 24; ++day) {
      std::snprintf(line, sizeof(line), "1 %06d %04d%02d%02d %d.5\r\n", 600000 + stock,
                    2000 + (day - 1) / (28 * 12), ((day - 1) / 28) % 12 + 1, (day - 1) % 28 + 1,
                    day % 100);
      source += line;
    }
  }
  WriteSource(L"5long.txt", source);
  ASSERT_TRUE(StartVelmora());
  const std::wstring listing = Memo2();
  ASSERT_TRUE(process_->Click(kButton1Id));
  std::vector<std::wstring> activity;  // each new last line seen
  std::optional<MessageBoxInfo> box;
  int unanswered = 0;
  const ULONGLONG deadline = GetTickCount64() + 60000;
  while (!box && GetTickCount64() < deadline) {
    DWORD elapsed = 0;
    if (!process_->Answers(200, &elapsed)) ++unanswered;
    const std::wstring memo = Memo2();
    if (memo != listing) {
      const std::vector<std::wstring> lines = MemoLines(memo);
      if (!lines.empty() && (activity.empty() || activity.back() != lines.back())) {
        activity.push_back(lines.back());
      }
    }
    box = process_->WaitForMessageBox(0);
    if (!box) Sleep(10);
  }
  ASSERT_TRUE(box) << "no completion box";
  EXPECT_EQ(unanswered, 0);
  std::string seen;
  for (const std::wstring& text : activity) seen += Narrow(text) + "\n";
  std::printf("%zu activity lines seen:\n%s", activity.size(), seen.c_str());
  ASSERT_FALSE(activity.empty()) << "the memo never said what was being done";
  const bool reading = std::any_of(activity.begin(), activity.end(), [](const std::wstring& text) {
    return text.rfind(L"Orvane：正在读取源文件“5long.txt”（第 1 个，共 1 个）", 0) == 0 &&
           Contains(text, L"已新增");
  });
  EXPECT_TRUE(reading) << seen;
  EXPECT_EQ(Narrow(Memo2()), Narrow(listing)) << "the memo was not given back before the box";
  EXPECT_EQ(Narrow(FirstParagraph(box->text)), Narrow(kInstalledText));
  ASSERT_TRUE(process_->PressOk(*box));
  ExpectCleanExit(*process_);
}

}  // namespace
}  // namespace velmora::gui
