#include "records/record_file_view.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "os/os.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using testing::Records;
using testing::TestFolder;
using testing::Utf8;

constexpr char16_t kUserFile[] = u"D:\\Orvane\\t0002\\signals\\signals_user_5\\1_600000.dat";
constexpr char16_t kSelfDataFile[] = u"D:\\dzh365\\userdata\\selfdata\\资金流向\\sh600000.dat";

TEST(KeyKindOfPlace, TellsTheProgramByTheFolder) {
  struct Case {
    const char16_t* path;
    RecordKeyKind kind;
  };
  const Case cases[] = {
      {kUserFile, RecordKeyKind::kOrvaneDate},
      {u"/home/me/Orvane/T0002/Signals/SIGNALS_USER_12/0_000001.dat", RecordKeyKind::kOrvaneDate},
      {u"signals_user_007\\1_600000.dat", RecordKeyKind::kOrvaneDate},
      {u"D:\\Orvane\\t0002\\signals\\signals_user_\\1_600000.dat", RecordKeyKind::kUnknown},
      {u"D:\\Orvane\\t0002\\signals\\signals_user_5x\\1_600000.dat", RecordKeyKind::kUnknown},
      {u"D:\\signals_user_5\\old\\1_600000.dat", RecordKeyKind::kUnknown},
      {kSelfDataFile, RecordKeyKind::kDzhSeconds},
      {u"D:/dzh365/UserData/SelfData/sig/sh600000.dat", RecordKeyKind::kDzhSeconds},
      {u"D:\\dzh365\\userdata\\selfdata\\sh600000.dat", RecordKeyKind::kDzhSeconds},  // series ""
      {u"D:\\selfdata\\a\\b\\sh600000.dat", RecordKeyKind::kUnknown},
      {u"sh600000.dat", RecordKeyKind::kUnknown},
      {u"", RecordKeyKind::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    EXPECT_EQ(KeyKindOfPlace(c.path), c.kind);
  }
}

// The whole text `show` prints, for both key kinds, told by the place and
// by the keys, and for torn files.
TEST(RecordFileListing, ShowsEachRecordThenTheSummary) {
  struct Case {
    const char* name;
    std::u16string path;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string user = Utf8(kUserFile);
  const std::string self = Utf8(kSelfDataFile);
  const Case cases[] = {
      {"orvane by place, repeated, out of order, no day, torn",
       kUserFile,
       Records({{20170807, 1.25f},
                {20170808, 0.1f},
                {20170808, 3.0f},
                {20170801, 996.555054f},
                {20171345, -0.0f},
                {20170807, 2.0f}}) +
           "\x01\x02\x03",
       {"记录文件 \"" + user +
            "\"：Orvane 的记录，键是日期数 YYYYMMDD（按文件所在的文件夹 signals_user_N 判断）",
        "2017-08-07 1.25", "2017-08-08 0.1", "2017-08-08 3  （与第 2 条日期重复）",
        "2017-08-01 996.55505  （早于前一条）", "键 20171345（不是有效日期） -0",
        "2017-08-07 2  （与第 1 条日期重复，早于前一条）",
        "共 6 条记录，日期从 2017-08-01 到 2017-08-08；重复的日期 2 个：2017-08-07（第 1、6 条）、"
        "2017-08-08（第 2、3 条）；顺序颠倒 2 处：第 4 条 2017-08-01 早于第 3 条 2017-08-08、"
        "第 6 条 2017-08-07 早于第 5 条 键 20171345（不是有效日期）",
        "文件长 51 字节，不是8的整数倍：最后 3 个字节（01 02 03）不足一条记录，没有显示"}},
      {"dzh by place",
       kSelfDataFile,
       Records({{1502064000u, 1.25f}, {1502150400u, 1e-45f}, {1502150401u, 7.0f}}),
       {"记录文件 \"" + self +
            "\"：大智慧的记录，键是从 1970-01-01 起的秒数（按文件所在的文件夹 selfdata 判断）",
        "2017-08-07 1.25", "2017-08-08 1e-45", "键 1502150401（不是整日的秒数） 7",
        "共 3 条记录，日期从 2017-08-07 到 2017-08-08；没有重复或顺序颠倒的日期"}},
      {"dzh by the keys, torn",
       u"copy.dat",
       Records({{1502150400u, 3.4028235e38f}, {1502064000u, 0.0f}}) + std::string(7, '\xFF'),
       {"记录文件 \"copy.dat\"：大智慧的记录，键是从 1970-01-01 起的秒数（按键的数值范围判断）",
        "2017-08-08 3.4028235e+38", "2017-08-07 0  （早于前一条）",
        "共 2 条记录，日期从 2017-08-07 到 2017-08-08；顺序颠倒 1 处：第 2 条 2017-08-07 早于第 1 条 "
        "2017-08-08",
        "文件长 23 字节，不是8的整数倍：最后 7 个字节（FF FF FF FF FF FF FF）不足一条记录，没有显示"}},
      {"orvane by the keys",
       u"1_600000.dat",
       Records({{20170807, 1.0f}, {1502064000u, 2.0f}, {20170809, 3.0f}}),
       {"记录文件 \"1_600000.dat\"：Orvane 的记录，键是日期数 YYYYMMDD（按键的数值范围判断）",
        "2017-08-07 1", "键 1502064000（不是有效日期） 2", "2017-08-09 3  （早于前一条）",
        "共 3 条记录，日期从 2017-08-07 到 2017-08-09；顺序颠倒 1 处：第 3 条 2017-08-09 早于第 2 条 "
        "键 1502064000（不是有效日期）"}},
      {"the place wins over keys that fit the other program",
       kUserFile,
       Records({{1502064000u, 1.0f}}),
       {"记录文件 \"" + user +
            "\"：Orvane 的记录，键是日期数 YYYYMMDD（按文件所在的文件夹 signals_user_N 判断）",
        "键 1502064000（不是有效日期） 1", "共 1 条记录；没有重复或顺序颠倒的日期",
        "注意：此文件在Orvane的文件夹里，但它的键更像大智慧的秒数"}},
      {"empty, nowhere",
       u"x.dat",
       "",
       {"记录文件 \"x.dat\"：无法判断键的种类（文件不在 signals_user_N 或 selfdata 文件夹里，"
        "键的数值也不能说明），键按原数显示",
        "共 0 条记录"}},
      {"less than one record",
       kSelfDataFile,
       std::string("\x80\xAD\x87\x59\x00", 5),
       {"记录文件 \"" + self +
            "\"：大智慧的记录，键是从 1970-01-01 起的秒数（按文件所在的文件夹 selfdata 判断）",
        "共 0 条记录",
        "文件长 5 字节，不是8的整数倍：最后 5 个字节（80 AD 87 59 00）不足一条记录，没有显示"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected;
    for (const auto& line : c.lines) expected += line + "\n";
    EXPECT_EQ(Utf8(RecordFileListing(ViewRecordFile(c.path, c.bytes))), expected);
  }
}

TEST(RecordFileListing, ListsAtMostTenRepeatedDays) {
  std::vector<std::pair<uint32_t, float>> records;
  for (uint32_t day = 1; day <= 12; ++day) records.push_back({20170800 + day, 1.0f});
  for (uint32_t day = 1; day <= 12; ++day) records.push_back({20170800 + day, 2.0f});
  const RecordFileView view = ViewRecordFile(kUserFile, Records(records));
  EXPECT_EQ(view.repeated_records, 12u);
  EXPECT_EQ(view.out_of_order, 1u);
  const std::string summary = Utf8(RecordFileSummary(view));
  EXPECT_NE(summary.find("重复的日期 12 个：2017-08-01（第 1、13 条）、"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("2017-08-10（第 10、22 条）等；"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("2017-08-11（"), std::string::npos) << summary;
}

TEST(RecordFileCsv, OneRowPerRecordWithItsNotes) {
  const RecordFileView view =
      ViewRecordFile(kUserFile, Records({{20170807, 1.25f},
                                         {20171345, 0.1f},
                                         {20170807, -3.0f},
                                         {20170806, 1e6f}}) +
                                    "\x01");
  EXPECT_EQ(Utf8(RecordFileCsv(view)),
            "record,key,date,value,note\n"
            "1,20170807,2017-08-07,1.25,\n"
            "2,20171345,,0.1,\n"
            "3,20170807,2017-08-07,-3,duplicate of 1;earlier than 2\n"
            "4,20170806,2017-08-06,1e+06,earlier than 3\n");
}

// On the real file system: the file is read shared and left as it was; a
// missing file and one an install holds fail with the platform's reason.
TEST(ReadRecordFileView, ReadsTheFileAndReportsWhatKeepsItUnread) {
  TestFolder folder;
  std::unique_ptr<Os> os = MakeSystemOs();
  const std::string bytes = Records({{20170807, 1.25f}, {20170808, 2.5f}}) + "\x07";
  folder.WriteFile("t0002/signals/signals_user_5/1_600000.dat", bytes);
  const std::u16string path = folder.Path("t0002/signals/signals_user_5/1_600000.dat");

  const Result<RecordFileView> read = ReadRecordFileView(*os, path);
  ASSERT_TRUE(read.ok()) << Utf8(read.error.message);
  EXPECT_EQ(read.value.kind, RecordKeyKind::kOrvaneDate);
  EXPECT_EQ(read.value.cue, KeyKindCue::kPlace);
  EXPECT_EQ(read.value.records.size(), 2u);
  EXPECT_EQ(read.value.torn_tail, "\x07");
  EXPECT_EQ(read.value.size, bytes.size());
  EXPECT_EQ(folder.ReadFile("t0002/signals/signals_user_5/1_600000.dat"), bytes);

  const std::u16string missing = folder.Path("nothing.dat");
  const Result<RecordFileView> not_there = ReadRecordFileView(*os, missing);
  EXPECT_FALSE(not_there.ok());
  EXPECT_EQ(Utf8(not_there.error.message).rfind("Cannot open file \"" + Utf8(missing) + "\". ", 0),
            0u)
      << Utf8(not_there.error.message);

  auto held = os->OpenRecordFile(path);
  ASSERT_TRUE(held.ok());
  const Result<RecordFileView> while_held = ReadRecordFileView(*os, path);
  EXPECT_FALSE(while_held.ok());
  EXPECT_EQ(Utf8(while_held.error.message).rfind("Cannot open file \"" + Utf8(path) + "\". ", 0),
            0u)
      << Utf8(while_held.error.message);
}

}  // namespace
}  // namespace velmora
