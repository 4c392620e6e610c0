/*
 * Runs a table of settings through SettingPath and compares the resulting paths. Enclosing quotes
 * come off in pairs, a relative setting is joined to the folder of the location file, and a rooted
 * or empty one comes back without that folder.
 */
#include "config/setting_paths.h"

#include <gtest/gtest.h>

#include "tests/support/test_data.h"

namespace velmora {
namespace {

using testing::Utf8;

TEST(SettingPathTest, UnquotesAndResolvesAgainstTheLocationFilesFolder) {
  struct Case {
    std::u16string setting;
    std::u16string location;
    std::u16string path;
  };
  const Case cases[] = {
      {u"D:\\Orvane", u"C:\\Velmora\\股软位置.ini", u"D:\\Orvane"},
      {u"\"C:\\新建文件夹\\Orvane\"", u"C:\\Velmora\\股软位置.ini", u"C:\\新建文件夹\\Orvane"},
      {u"\" D:\\dzh365 \"", u"C:\\Velmora\\股软位置.ini", u"D:\\dzh365"},
      {u"\"D:\\a", u"C:\\Velmora\\股软位置.ini", u"C:\\Velmora\\\"D:\\a"},  // one quote is kept
      {u"数据\\", u"C:\\Velmora\\股软位置.ini", u"C:\\Velmora\\数据\\"},
      {u"..\\数据\\", u"E:\\软件\\Velmora\\股软位置.ini", u"E:\\软件\\Velmora\\..\\数据\\"},
      {u"\"数据\\\"", u"C:\\Velmora\\x.ini", u"C:\\Velmora\\数据\\"},
      {u"\\\\server\\share\\数据\\", u"C:\\Velmora\\股软位置.ini", u"\\\\server\\share\\数据\\"},
      {u"\\Orvane", u"C:\\Velmora\\股软位置.ini", u"\\Orvane"},  // the current drive's root
      {u"/home/me/orvane", u"/opt/velmora/股软位置.ini", u"/home/me/orvane"},
      {u"d:/Orvane", u"C:\\Velmora\\股软位置.ini", u"d:/Orvane"},
      {u"数据/", u"/opt/velmora/x.ini", u"/opt/velmora/数据/"},
      {u"", u"C:\\Velmora\\股软位置.ini", u""},
      {u"\"\"", u"C:\\Velmora\\股软位置.ini", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.setting));
    EXPECT_EQ(Utf8(SettingPath(c.setting, c.location)), Utf8(c.path));
  }
}

}  // namespace
}  // namespace velmora
