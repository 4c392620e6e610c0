// The window's rules that need no window: the start-up corner, the error
// box's text and the locale settings' area name.
#include "app/main_window/window_rules.h"

#include <gtest/gtest.h>

#include "app/main_window/main_window_ids.h"
#include "app/main_window/main_window_texts.h"
#include "app/win32/error_box_text.h"

namespace velmora {
namespace {

TEST(StartupPositionTest, KeepsTheFormulaAndMovesOnlyDownAndRightIntoTheWorkArea) {
  struct Case {
    const char* name;
    ScreenRect work_area;
    int outer_width;
    int outer_height;
    ScreenPoint expected;
  };
  const Case cases[] = {
      // 1600 - 307 - 1115 = 178, 1200 - 552 - 600 = 48: the formula as it is.
      {"large screen", {0, 0, 1600, 1200}, 307, 552, {178, 48}},
      // 1040 - 552 - 600 < 0: the title bar would lie above the screen.
      {"1920 x 1080 with a taskbar below", {0, 0, 1920, 1040}, 307, 552, {498, 0}},
      {"1920 x 1080 at 125 %", {0, 0, 1920, 1040}, 383, 687, {422, 0}},
      {"small screen", {0, 0, 800, 600}, 307, 552, {0, 0}},
      // The formula ignores the work area's origin; the corner still ends
      // inside the work area.
      {"taskbar on the left", {60, 0, 1920, 1080}, 307, 552, {438, 0}},
      {"taskbar at the top, small screen", {0, 40, 1024, 768}, 307, 552, {0, 40}},
      {"far-off work area", {2000, 100, 2800, 700}, 307, 552, {2000, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenPoint corner = StartupPosition(c.work_area, c.outer_width, c.outer_height);
    EXPECT_EQ(corner.x, c.expected.x);
    EXPECT_EQ(corner.y, c.expected.y);
  }
}

TEST(ErrorBoxTextTest, AppendsAFullStopOnlyAfterCharactersAboveIt) {
  struct Case {
    std::u16string message;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"'abc' is not a valid floating point value", u"'abc' is not a valid floating point value."},
      {u"List index out of bounds (5)", u"List index out of bounds (5)"},
      {u"Floating point overflow.", u"Floating point overflow."},
      {u"ends in a dash -", u"ends in a dash -"},     // '-' is below '.'
      {u"ends in a slash /", u"ends in a slash /."},  // '/' is above '.'
      {u"I/O error 32", u"I/O error 32."},
      {u"文件被占用", u"文件被占用."},
      {u"trailing blank ", u"trailing blank "},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
    EXPECT_EQ(ErrorBoxText(c.message), c.expected);
  }
}

TEST(ErrorBoxTextTest, KeepsTheMessageAsItIsAndPutsTheExplanationAfterABlankLine) {
  EXPECT_EQ(ErrorBoxText(u"I/O error 32", u"源文件正被另一个程序打开着。"),
            u"I/O error 32.\n\n源文件正被另一个程序打开着。");
  EXPECT_EQ(ErrorBoxText(u"List index out of bounds (7)", u"缺少第 8 行。"),
            u"List index out of bounds (7)\n\n缺少第 8 行。");
  EXPECT_EQ(ErrorBoxText(u"'abc' is not a valid integer value", u""),
            u"'abc' is not a valid integer value.");
}

TEST(IsLocaleSettingAreaTest, MatchesIntlInAnyLetterCaseOnly) {
  EXPECT_TRUE(IsLocaleSettingArea(u"intl"));
  EXPECT_TRUE(IsLocaleSettingArea(u"Intl"));
  EXPECT_TRUE(IsLocaleSettingArea(u"INTL"));
  EXPECT_FALSE(IsLocaleSettingArea(u""));
  EXPECT_FALSE(IsLocaleSettingArea(u"intl2"));
  EXPECT_FALSE(IsLocaleSettingArea(u"int"));
  EXPECT_FALSE(IsLocaleSettingArea(u"Environment"));
  EXPECT_FALSE(IsLocaleSettingArea(u"ｉｎｔｌ"));  // full-width letters are other characters
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(InstalledBoxTextTest, KeepsTheFirstLineAndAddsTheSummaryAsASecondParagraph) {
  EXPECT_EQ(InstalledBoxText(u"数据安装完毕。", u"Orvane：新增 2 条记录（1 个文件）"),
            u"数据安装完毕。\n\nOrvane：新增 2 条记录（1 个文件）");
  EXPECT_EQ(InstalledBoxText(u"数据安装完毕。", u""), u"数据安装完毕。");
}

TEST(SystemMenuItemsTest, AreTheSystemsOwnTextsWithIdsTheSystemMenuTakes) {
  EXPECT_EQ(std::u16string(kUndoMenuText), u"撤销上次安装…");
  EXPECT_EQ(std::u16string(kHistoryMenuText), u"安装记录…");
  for (const unsigned id : {kUndoMenuId, kHistoryMenuId}) {
    EXPECT_LT(id, 0xF000u);  // below the system's own commands
    EXPECT_EQ(id % 16, 0u);  // the low four bits are the system's
  }
  EXPECT_NE(kUndoMenuId, kHistoryMenuId);
}

}  // namespace
}  // namespace velmora
