// The source file names the imports refuse, how a name that is not text is
// shown, and the check that a built path stays inside its folder.
#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"
#include "source/source_names.h"

namespace velmora {
namespace {

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

TEST(SourceNames, RefusesSeparatorsDotSeriesAndBytesThatAreNoText) {
  const struct {
    std::u16string name;
    const char* refusal_has;  // nullptr: accepted
  } cases[] = {
      {u"5abc.txt", nullptr},
      {u"资金流向.txt", nullptr},
      {u"DZH_5abc.txt", nullptr},
      {u"a..b.txt", nullptr},
      {u"....txt", nullptr},  // series "..." is a plain name
      {u"..\\..\\somewhere\\evil.txt", "含有路径分隔符"},
      {u"5\\..\\..\\victim.txt", "含有路径分隔符"},
      {u"sub/x.txt", "含有路径分隔符"},
      {u"..txt", "不能用作大智慧的数据文件夹名"},
      {u"...txt", "不能用作大智慧的数据文件夹名"},
      {std::u16string(u"\xDCC4\xDCE3.txt"), "不是可以显示的文字"},
      {std::u16string(u"a\xD800.txt"), "不是可以显示的文字"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(ShownName(c.name)));
    const std::string refusal = Utf8(SourceNameRefusal(c.name));
    if (c.refusal_has == nullptr) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_NE(refusal.find(c.refusal_has), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("\"" + Utf8(ShownName(c.name)) + "\""), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("此文件未导入"), std::string::npos) << refusal;
  }
}

// A control character in a name would break the one-line records that
// name the file (a line end gives the journal a line of its own): refused,
// and shown on one line with each control made visible.
TEST(SourceNames, RefusesControlCharactersAndShowsThemVisibly) {
  const struct {
    std::u16string name;
    const char* shown;  // nullptr: accepted
  } cases[] = {
      {u"9a\n文本副本\tvictim5.txt\n.txt", "9a\\n文本副本\\tvictim5.txt\\n.txt"},
      {u"5abc\r.txt", "5abc\\r.txt"},
      {u"\t资金.txt", "\\t资金.txt"},
      {std::u16string(u"a\0b.txt", 7), "a\\x00b.txt"},
      {u"a\x01.txt", "a\\x01.txt"},
      {u"a\x1F.txt", "a\\x1F.txt"},
      {u"a\x7F.txt", "a\\x7F.txt"},
      {u"a b~.txt", nullptr},     // a blank and "~" are text
      {u"a\x80.txt", nullptr},   // beyond the C0 controls and DEL
      {u"a\u3000.txt", nullptr}, // the ideographic space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(ShownName(c.name)));
    const std::string refusal = Utf8(SourceNameRefusal(c.name));
    if (c.shown == nullptr) {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(ShownName(c.name), c.name) << "a name the imports take is shown as it is";
      continue;
    }
    EXPECT_EQ(Utf8(ShownName(c.name)), c.shown);
    EXPECT_EQ(refusal, "源文件名 \"" + std::string(c.shown) +
                           "\" 含有换行符、制表符等控制字符（写成 \\n、\\r、\\t 或 \\x "
                           "加两位十六进制数），请给此文件改一个名字。此文件未导入，导入已停止");
    for (const char byte : refusal) {
      EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) << "a raw control";
    }
  }
  // A name that is no text as well is told by its bytes first.
  EXPECT_NE(Utf8(SourceNameRefusal(u"\xDCC4\n.txt")).find("不是可以显示的文字"), std::string::npos);
}

TEST(SourceNames, ANameThatIsNoTextIsShownByItsBytes) {
  EXPECT_EQ(Utf8(ShownName(u"\xDCC4\xDCE3.txt")), "\\xC4\\xE3.txt");
  EXPECT_EQ(Utf8(ShownName(u"x\xD83D.txt")), "x\\uD83D.txt");
  EXPECT_EQ(Utf8(ShownName(u"\xD83D\xDE00.txt")), "\xF0\x9F\x98\x80.txt") << "a pair is text";
  EXPECT_EQ(Utf8(ShownName(u"资金流向.txt")), "资金流向.txt");
}

TEST(SourceNames, APathIsInsideItsFolderOnlyWithoutDotParts) {
  const struct {
    const char16_t* folder;
    const char16_t* path;
    bool inside;
  } cases[] = {
      {u"D:\\dzh\\userdata\\selfdata\\", u"D:\\dzh\\userdata\\selfdata\\sig\\sh600000.dat", true},
      {u"D:\\src\\", u"D:\\src\\DZH_5abc.txt", true},
      {u"D:\\src", u"D:\\src\\5abc.txt", true},
      {u"D:\\src", u"D:\\src", true},
      {u"D:\\src", u"D:\\srcx\\5abc.txt", false},
      {u"D:\\src\\", u"D:\\src\\..\\..\\victim.txt", false},
      {u"D:\\src\\", u"D:\\src\\5\\..\\x.txt", false},
      {u"D:\\src\\", u"D:\\src\\./x.txt", false},
      {u"D:\\dzh\\userdata\\selfdata\\", u"D:\\dzh\\userdata\\selfdata\\..\\", false},
      {u"D:\\src\\", u"D:\\other\\x.txt", false},
      {u"/home/me/src/", u"/home/me/src/a..b.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    EXPECT_EQ(IsInsideFolder(c.folder, c.path), c.inside);
  }
}

}  // namespace
}  // namespace velmora
