// The source file names the imports refuse, how a name that is not text is
// shown, and the check that a built path stays inside its folder.
#include <gtest/gtest.h>

#include <string>

#include "import/source_names.h"
#include "os/unicode.h"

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
