// The window's rules that need no window: the start-up corner, the error
// box's text and the locale settings' area name.
#include "app/main_window/window_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/main_window/main_window_ids.h"
#include "app/tool_windows/chart_rules.h"
#include "app/main_window/main_window_texts.h"
#include "app/win32/error_box_text.h"

namespace velmora {
namespace {

TEST(ChartRulesTest, DateLabelsAreWholeStepsApartAndNeverCloserThanALabelsRoom) {
  struct Case {
    const char* name;
    int64_t first;
    int64_t last;
    int fitting;
    std::vector<int64_t> days;
  };
  const Case cases[] = {
      // Seven days with room for six labels: every second day, not 0,1,...,5,7.
      {"a week, six fit", 100, 107, 6, {100, 102, 104, 106}},
      {"a week, eight fit", 100, 107, 8, {100, 101, 102, 103, 104, 105, 106, 107}},
      {"one day", 100, 100, 6, {100}},
      {"two days, one fits", 100, 101, 1, {100}},
      {"ten years, five fit", 0, 3650, 5, {0, 730, 1460, 2190, 2920, 3650}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int64_t> days = DateLabelDays(c.first, c.last, c.fitting);
    EXPECT_EQ(days, c.days);
    // Never closer than the plot's width over `fitting`, in days.
    for (size_t i = 1; i < days.size(); ++i) {
      EXPECT_GE((days[i] - days[i - 1]) * c.fitting, c.last - c.first);
    }
  }
}

TEST(ChartRulesTest, DotsOnlyWhereTheyHaveRoomElseABand) {
  struct Case {
    size_t marked;
    int plot_width;
    MarkStyle style;
  };
  const Case cases[] = {
      {0, 400, MarkStyle::kDots},    {2, 400, MarkStyle::kDots},
      {28, 400, MarkStyle::kDots},   // 28 * 2 * 7 = 392
      {29, 400, MarkStyle::kBand},   {2500, 400, MarkStyle::kBand},
      {1, 0, MarkStyle::kBand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    EXPECT_EQ(MarkStyleFor(c.marked, c.plot_width, 7), c.style);
  }
}

TEST(LayoutDpiTest, ShrinksOnlyAWindowTallerThanTheWorkArea) {
  struct Case {
    const char* name;
    unsigned dpi;
    int frame_height;
    int work_area_height;
    unsigned expected;
  };
  const Case cases[] = {
      // 523 * 2 + 43 = 1,089 > 1,040: the largest DPI that fits.
      {"200 % on 1920 x 1080", 192, 43, 1040, 183},
      {"200 % on 2560 x 1440", 192, 43, 1400, 192},
      {"150 % on 1920 x 1080", 144, 33, 1040, 144},
      {"exactly fits", 192, 43, 1089, 192},
      {"one pixel short", 192, 43, 1088, 191},
      {"100 % on a small screen stays", 96, 29, 560, 96},
      {"never below 96", 192, 43, 300, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned dpi = LayoutDpiThatFits(c.dpi, 523, c.frame_height, c.work_area_height);
    EXPECT_EQ(dpi, c.expected);
    if (dpi > 96) {
      EXPECT_LE((523 * static_cast<int>(dpi) + 48) / 96 + c.frame_height, c.work_area_height);
    }
  }
}

// Pure text and position functions get literal inputs, and their results are compared exactly, so
// no window or file has to exist. The larger tests walk a table of cases and name the current row
// in the failure trace, while the others state call and result directly. No test shares state with
// another, so they can run in any order. Displayed texts are spelled out in full, so a change of
// wording has to be made here as well.
TEST(StartupPositionTest, KeepsTheFormulaAndMovesOnlyDownAndRightIntoTheWorkArea) {
  struct Case {
    const char* name;
    ScreenRect work_area;
    int outer_width;
    int outer_height;
    ScreenPoint expected;
  };
  // The rectangles give left, top, right and bottom, and the formula takes the width and height
  // from them. For the taskbar on the left, 1860 - 307 - 1115 = 438 is already right of 60 and
  // stays.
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
  // The last character decides by its code: ')' and the blank lie below '.', so nothing is added,
  // while digits, letters and Chinese characters lie above it.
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
    // Each UTF-16 unit is narrowed to a char, so Chinese text is garbled in the trace label only.
    SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
    EXPECT_EQ(ErrorBoxText(c.message), c.expected);
  }
}

TEST(ErrorBoxTextTest, KeepsTheMessageAsItIsAndPutsTheExplanationAfterABlankLine) {
  EXPECT_EQ(ErrorBoxText(u"I/O error 32", u"源文件正被另一个程序打开着。"),
            u"I/O error 32.\n\n源文件正被另一个程序打开着。");
  EXPECT_EQ(ErrorBoxText(u"List index out of bounds (7)", u"缺少第 8 行。"),
            u"List index out of bounds (7)\n\n缺少第 8 行。");
  // An empty explanation must not leave a blank line behind.
  EXPECT_EQ(ErrorBoxText(u"'abc' is not a valid integer value", u""),
            u"'abc' is not a valid integer value.");
}

TEST(IsLocaleSettingAreaTest, MatchesIntlInAnyLetterCaseOnly) {
  EXPECT_TRUE(IsLocaleSettingArea(u"intl"));
  EXPECT_TRUE(IsLocaleSettingArea(u"Intl"));
  EXPECT_TRUE(IsLocaleSettingArea(u"INTL"));
  EXPECT_FALSE(IsLocaleSettingArea(u""));
  // A longer and a shorter name both fail, which rules out a prefix match.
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

TEST(SystemMenuItemsTest, HaveAccessKeysAndIdsTheSystemMenuTakes) {
  struct Item {
    const char16_t* text;
    const char16_t* expected;
    unsigned id;
  };
  const Item items[] = {
      {kUndoMenuText, u"撤销上次安装(&U)…", kUndoMenuId},
      {kHistoryMenuText, u"安装记录(&H)…", kHistoryMenuId},
      {kStockMenuText, u"查看股票(&G)…", kStockMenuId},
      {kCheckMenuText, u"检查源文件(&J)…", kCheckMenuId},
      {kOpenDataFolderMenuText, u"打开数据文件夹(&D)", kOpenDataFolderMenuId},
      {kOpenLocationFileMenuText, u"打开位置文件(&L)", kOpenLocationFileMenuId},
  };
  std::u16string keys;
  std::vector<unsigned> ids;
  for (const Item& item : items) {
    SCOPED_TRACE(static_cast<int>(item.id));
    EXPECT_EQ(std::u16string(item.text), item.expected);
    EXPECT_LT(item.id, 0xF000u);  // below the system's own commands
    EXPECT_EQ(item.id % 16, 0u);  // the low four bits are the system's
    const std::u16string text = item.text;
    const size_t amp = text.find(u'&');
    ASSERT_NE(amp, std::u16string::npos);
    // No two items share an access key or an id, and none takes a key of
    // the system's own items (还原 R, 移动 M, 大小 S, 最小化 N, 最大化 X, 关闭 C).
    EXPECT_EQ(keys.find(text[amp + 1]), std::u16string::npos);
    EXPECT_EQ(std::u16string(u"RMSNXC").find(text[amp + 1]), std::u16string::npos);
    keys += text[amp + 1];
    EXPECT_EQ(std::count(ids.begin(), ids.end(), item.id), 0);
    ids.push_back(item.id);
  }
}

}  // namespace
}  // namespace velmora
