/*
 * Checks how stored day records, 8 bytes each, are turned into a readable listing, as text or as
 * CSV. Most tests build a file image in memory, have it listed once straight from the bytes and
 * once through a fake file system with very tight limits, and demand the same exact text from
 * both. Expected text is either written out by hand or taken from a reference listing of generated
 * files. The remaining tests cover how the key kind is told from a path, reads that fail halfway,
 * and file sharing on the real file system. Text goes out piece by piece through sinks, which lets
 * a test change or probe the file while a listing is under way.
 */
#include "readback/record_file_view.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "os/os.h"
#include "tests/support/fake_os.h"
#include "tests/support/reference_show.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using testing::FakeOs;
using testing::Records;
using testing::TestFolder;
using testing::Utf8;

// The folder in each path settles the key kind: signals_user_5 means date numbers, and selfdata,
// here one level further up, means seconds. Tests that want the kind judged from the keys use bare
// names such as copy.dat instead.
constexpr char16_t kUserFile[] = u"D:\\Orvane\\t0002\\signals\\signals_user_5\\1_600000.dat";
constexpr char16_t kSelfDataFile[] = u"D:\\dzh365\\userdata\\selfdata\\资金流向\\sh600000.dat";

// The least limits: nothing kept, a stretch for every two late keys, no
// record number waiting for its turn, 16 bytes a read.
constexpr ShowLimits kLeastLimits{0, 2, 0, 16};

// Lists `bytes` at `path` through a FakeOs that gives at most 3 bytes a
// read, with `limits`; every sink call first runs `on_piece`.
ShownRecordFile ShowThroughOs(const std::u16string& path, const std::string& bytes,
                              ShowForm form, const ShowLimits& limits, Error& error,
                              const std::function<void(FakeOs&)>& on_piece = nullptr) {
  // Each call gets its own FakeOs, so a file changed or made to fail by on_piece cannot leak into
  // another case.
  FakeOs os;
  os.AddFile(path, bytes);
  // An 8-byte record never arrives in one read: it takes at least three, for example 3 + 3 + 2
  // bytes. The reader has to join the pieces and must not take a short read for the end of the
  // file.
  os.SetMaxReadSize(3);
  ShownRecordFile shown;
  // The returned lambda outlives this call, so it keeps the target string by pointer; os and
  // on_piece are captured by reference and live until ShowThroughOs returns. on_piece runs before
  // the append, so the file has already changed when the listing code regains control, and the
  // piece in hand is still recorded.
  const auto sink = [&](std::u16string& to) {
    return [&, to = &to](std::u16string_view text) {
      if (on_piece) on_piece(os);
      *to += text;
    };
  };
  // The error goes to the caller unchecked, and the text gathered so far is returned even on
  // failure, because one test compares that partial text.
  error = ShowRecordFile(os, path, form, ShowSinks{sink(shown.listing), sink(shown.notes)}, limits);
  return shown;
}

// The two ways a listing is made: from bytes in memory with the default
// limits, and from a file with the least limits, which reads the file
// again for every later pass, a stretch and a repeated day at a time,
// with records split across reads.
enum class Way { kFromBytes, kLeastMemory };

ShownRecordFile Show(Way way, const std::u16string& path, const std::string& bytes,
                     ShowForm form) {
  // This way has no error to report, as no file is read. The other way must succeed too, and a
  // failure there is recorded without stopping the test, so the text comparison that follows still
  // shows how far the listing got.
  if (way == Way::kFromBytes) return ShowRecordBytes(path, bytes, form);
  Error error;
  ShownRecordFile shown = ShowThroughOs(path, bytes, form, kLeastLimits, error);
  EXPECT_FALSE(error.failed()) << Utf8(error.message);
  return shown;
}

// The tests loop over this array, so a new Way has to be added here to be exercised. Show would
// also need a branch for it, since it treats anything but kFromBytes as the least-memory way.
constexpr Way kWays[] = {Way::kFromBytes, Way::kLeastMemory};

TEST(KeyKindOfPlace, TellsTheProgramByTheFolder) {
  struct Case {
    const char16_t* path;
    RecordKeyKind kind;
  };
  // signals_user_N counts only as the direct parent folder, with N made of digits alone: an empty
  // N, 5x, or a folder in between gives kUnknown, while 007 is accepted. selfdata may be the
  // parent or one level above it, but not two. Letter case and the direction of the slashes make
  // no difference.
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
  // The listing prints the display form of the path, so the expected header is built with the same
  // conversion instead of repeating the literal.
  const std::string user = Utf8(PathForDisplay(kUserFile));
  const std::string self = Utf8(PathForDisplay(kSelfDataFile));
  // In the first case six records take 48 bytes and the 3 extra make 51. Order is judged on raw
  // keys against the record just before: record 6, 20170807, is earlier than record 5, 20171345,
  // although the latter is no date. The date range leaves such keys out and ends at 2017-08-08. In
  // seconds, 1502064000 is 17385 × 86400, a whole day, while 1502150401 is one second past a day
  // and is shown as a bare key. The 5-byte literal is given its length because it contains a zero
  // byte.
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
    // Every line, the last included, ends in a newline, and the comparison is exact, so a missing
    // final newline or an extra blank line fails.
    for (const auto& line : c.lines) expected += line + "\n";
    for (const Way way : kWays) {
      // The trace prints the way as a number: 0 is from bytes, 1 is least memory.
      SCOPED_TRACE(static_cast<int>(way));
      const ShownRecordFile shown = Show(way, c.path, c.bytes, ShowForm::kText);
      EXPECT_EQ(Utf8(shown.listing), expected);
      // In text form the header and summary belong to the listing itself, so the notes sink must
      // stay empty.
      EXPECT_EQ(shown.notes, u"");
    }
  }
}

TEST(RecordFileListing, ListsAtMostTenRepeatedDays) {
  // Days 1 to 12 appear twice, so day n is in records n and n + 12. The tenth repeated day is thus
  // 2017-08-10 in records 10 and 22. The one step backwards is record 13, where the days start
  // again.
  std::vector<std::pair<uint32_t, float>> records;
  for (uint32_t day = 1; day <= 12; ++day) records.push_back({20170800 + day, 1.0f});
  for (uint32_t day = 1; day <= 12; ++day) records.push_back({20170800 + day, 2.0f});
  for (const Way way : kWays) {
    SCOPED_TRACE(static_cast<int>(way));
    const std::string listing =
        Utf8(Show(way, kUserFile, Records(records), ShowForm::kText).listing);
    // The search is limited to the summary, since the record lines name the same days. If the
    // summary is missing, find returns npos and substr throws, so the test cannot pass by
    // accident.
    const std::string summary = listing.substr(listing.find("共 24 条记录"));
    EXPECT_NE(summary.find("重复的日期 12 个：2017-08-01（第 1、13 条）、"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("2017-08-10（第 10、22 条）等；顺序颠倒 1 处："), std::string::npos)
        << summary;
    // The eleventh day must be left out of the list, although the count before it still gives all
    // 12.
    EXPECT_EQ(summary.find("2017-08-11（"), std::string::npos) << summary;
  }
}

TEST(RecordFileCsv, OneRowPerRecordWithItsNotes) {
  // Row 2 has an empty date because 20171345 is not a day, yet it still counts for order, so row 3
  // carries two remarks joined by a semicolon. Four records and one stray byte make 33 bytes; the
  // stray byte gets no row and is mentioned in the notes alone.
  const std::string bytes = Records({{20170807, 1.25f},
                                     {20171345, 0.1f},
                                     {20170807, -3.0f},
                                     {20170806, 1e6f}}) +
                            "\x01";
  for (const Way way : kWays) {
    SCOPED_TRACE(static_cast<int>(way));
    const ShownRecordFile shown = Show(way, kUserFile, bytes, ShowForm::kCsv);
    // Header and rows go to the listing sink and the prose to the notes sink, so the listing stays
    // plain CSV.
    EXPECT_EQ(Utf8(shown.listing),
              "record,key,date,value,note\n"
              "1,20170807,2017-08-07,1.25,\n"
              "2,20171345,,0.1,\n"
              "3,20170807,2017-08-07,-3,duplicate of 1;earlier than 2\n"
              "4,20170806,2017-08-06,1e+06,earlier than 3\n");
    // The notes are the text form's first line and summary.
    EXPECT_EQ(Utf8(shown.notes),
              "记录文件 \"" + Utf8(PathForDisplay(kUserFile)) +
                  "\"：Orvane 的记录，键是日期数 YYYYMMDD（按文件所在的文件夹 signals_user_N 判断）\n"
                  "共 4 条记录，日期从 2017-08-06 到 2017-08-07；重复的日期 1 个：2017-08-07（第 1、3 "
                  "条）；顺序颠倒 2 处：第 3 条 2017-08-07 早于第 2 条 键 20171345（不是有效日期）、"
                  "第 4 条 2017-08-06 早于第 3 条 2017-08-07\n"
                  "文件长 33 字节，不是8的整数倍：最后 1 个字节（01）不足一条记录，没有显示\n");
  }
}

// The keys of a generated file, one shape per case.
using KeyMaker = std::function<uint32_t(size_t index, std::mt19937& random)>;

// Staying within 28 days makes each day valid in any month: index 27 gives 20170828 and index 28
// gives 20170901. The month is not carried into a new year, so from index 140 the result is month
// 13 and no date; the cases below stay under that.
uint32_t OrvaneDay(size_t index) {  // 2017-08-01 on, 28 days a month
  return static_cast<uint32_t>(20170801 + index / 28 * 100 + index % 28);
}
// The base is 2017-08-07 at midnight, and each index adds one day of 86400 seconds, so every
// result is a whole day.
uint32_t DzhDay(size_t index) { return static_cast<uint32_t>(1502064000u + index * 86400u); }

// The listing read in passes equals the whole-file listing byte for byte,
// in both forms, on files of every shape: rising, a day twice in a row,
// earlier days coming back one by one or all the time, falling throughout,
// one day over and over, keys that are no day, a tie between the kinds,
// and torn tails; with the default limits and with the least.
TEST(RecordFileListing, EqualsTheWholeFileListing) {
  struct Case {
    const char* name;
    std::u16string path;
    size_t records;
    KeyMaker key;
  };
  // The index arithmetic sets the shape. With 100 - i % 40 the days fall from 100 to 61 and then
  // run through the same 40 again, so each one repeats 40 records later. With r() % (i + 1) an
  // earlier day, or the current one, is picked. 200 - i stops at 111 and cannot wrap below zero.
  const Case cases[] = {
      {"rising", kUserFile, 40, [](size_t i, std::mt19937&) { return OrvaneDay(i); }},
      {"a day twice in a row", kUserFile, 60,
       [](size_t i, std::mt19937& r) { return OrvaneDay(i / 2 + (r() % 3 == 0 ? 0 : i)); }},
      {"earlier days now and then", kSelfDataFile, 120,
       [](size_t i, std::mt19937& r) { return DzhDay(r() % 9 == 0 ? r() % (i + 1) : i); }},
      {"days from a small pool", kUserFile, 300,
       [](size_t, std::mt19937& r) { return OrvaneDay(r() % 14); }},
      {"falling throughout", u"copy.dat", 90,
       [](size_t i, std::mt19937&) { return DzhDay(200 - i); }},
      {"falling, then again", kSelfDataFile, 80,
       [](size_t i, std::mt19937&) { return DzhDay(100 - i % 40); }},
      {"one day over and over", kUserFile, 150,
       [](size_t i, std::mt19937& r) { return r() % 2 == 0 ? OrvaneDay(3) : OrvaneDay(i % 20); }},
      {"keys that are no day", kUserFile, 70,
       [](size_t i, std::mt19937& r) {
         // One draw decides whether the key is arbitrary and a fresh draw supplies it, so the key
         // is not bound to be a multiple of 4.
         return r() % 4 == 0 ? static_cast<uint32_t>(r()) : OrvaneDay(i);
       }},
      {"both kinds, no place", u"copy.dat", 60,
       [](size_t i, std::mt19937& r) { return r() % 2 == 0 ? OrvaneDay(i % 11) : DzhDay(i % 7); }},
      {"any keys", u"x.dat", 50,
       [](size_t, std::mt19937& r) { return static_cast<uint32_t>(r() % 9); }},
      {"empty", kUserFile, 0, [](size_t, std::mt19937&) { return 0u; }},
  };
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      // The generator is seeded anew for each file, so a failure can be repeated from the case
      // name and seed in the trace.
      std::mt19937 random(seed);
      std::string bytes;
      // Key and value are drawn inside a braced list, which is evaluated left to right. As
      // function arguments their order would be open, and the same seed could give different files
      // on different compilers.
      for (size_t i = 0; i < c.records; ++i) {
        // Any bits, NaN and infinities too.
        AppendEncodedDayRecord(DayRecord{c.key(i, random), FloatFromBits(random())}, bytes);
      }
      // The tail is never a whole record, so even the case with no records yields a file that is
      // not empty, just torn.
      bytes += std::string(seed % kDayRecordSize * 2 % kDayRecordSize, '\x5A');  // 2, 4, 6 bytes
      // One reference per file serves both ways and both forms, so the two ways are also held
      // equal to each other.
      const testing::ReferenceShow reference = testing::ReferenceShowRecordFile(c.path, bytes);
      for (const Way way : kWays) {
        SCOPED_TRACE(static_cast<int>(way));
        const ShownRecordFile text = Show(way, c.path, bytes, ShowForm::kText);
        EXPECT_EQ(Utf8(text.listing), Utf8(reference.listing));
        EXPECT_EQ(text.notes, u"");
        const ShownRecordFile csv = Show(way, c.path, bytes, ShowForm::kCsv);
        EXPECT_EQ(Utf8(csv.listing), Utf8(reference.csv));
        EXPECT_EQ(Utf8(csv.notes), Utf8(reference.notes));
      }
    }
  }
}

// A reading after the first that fails, or finds the file shorter, ends
// the listing there with its error; what was made before it is written.
TEST(ShowRecordFile, ALaterReadingThatFailsEndsTheListingWithItsError) {
  const std::u16string path = kSelfDataFile;
  // The 3000 rising days hold no repeats and fill 24000 bytes. Cutting the file to 800 bytes
  // leaves 100 whole records, and the expected message still names the 3000 counted at the start.
  std::vector<std::pair<uint32_t, float>> days;
  for (uint32_t day = 0; day < 3000; ++day) days.push_back({DzhDay(day), 1.5f});
  const std::string rising = Records(days);
  const std::string repeated = Records({{DzhDay(1), 1.0f}, {DzhDay(1), 2.0f}});
  const Error denied{5, u"Access is denied"};
  struct Case {
    const char* name;
    ShowForm form;
    std::string bytes;
    // It runs inside the sink, so the first pass over the file has succeeded by the time the
    // change is made, and the failure falls on a later read. It may run many times, so it must be
    // harmless to repeat.
    std::function<void(FakeOs&)> change;  // at each piece written
    std::u16string reason;
  };
  const Case cases[] = {
      {"a read of the records fails", ShowForm::kText, rising,
       [&](FakeOs& os) { os.FailRead(path, 0, denied); }, denied.message},
      {"the file is shorter", ShowForm::kText, rising,
       [&](FakeOs& os) { os.AddFile(path, rising.substr(0, 800)); },
       u"文件在列出的过程中变短了，原有 3000 条完整的记录，没有列完"},
      {"a read of the repeated days fails", ShowForm::kCsv, repeated,
       [&](FakeOs& os) { os.FailRead(path, 0, denied); }, denied.message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The undisturbed listing is the yardstick: what the failed run wrote must be a beginning of
    // it.
    const ShownRecordFile whole = ShowRecordBytes(path, c.bytes, c.form);
    Error error;
    const ShownRecordFile shown =
        ShowThroughOs(path, c.bytes, c.form, kLeastLimits, error, c.change);
    EXPECT_EQ(Utf8(error.message),
              "Cannot read file \"" + Utf8(PathForDisplay(path)) + "\". " + Utf8(c.reason));
    EXPECT_FALSE(shown.listing.empty());
    // The sizes are added together because a CSV run may finish its rows and break off in the
    // notes, which would leave the listing alone at full length.
    EXPECT_LT(shown.listing.size() + shown.notes.size(), whole.listing.size() + whole.notes.size());
    EXPECT_EQ(whole.listing.substr(0, shown.listing.size()), shown.listing);
    EXPECT_EQ(whole.notes.substr(0, shown.notes.size()), shown.notes);
  }
}

// On the real file system: a small file is read once and let go before the
// listing goes out; a bigger one is read again through the handle the
// first pass opened, which keeps installs out until the listing ends. The
// file is left as it was. A missing file and one an install holds fail
// with the platform's reason before anything is written.
TEST(ShowRecordFile, ReadsTheFileSharedAndReportsWhatKeepsItUnread) {
  TestFolder folder;
  std::unique_ptr<Os> os = MakeSystemOs();
  // Two records and one stray byte make 17 bytes, the size on which the two limits below turn.
  const std::string bytes = Records({{20170807, 1.25f}, {20170808, 2.5f}}) + "\x07";
  folder.WriteFile("t0002/signals/signals_user_5/1_600000.dat", bytes);
  const std::u16string path = folder.Path("t0002/signals/signals_user_5/1_600000.dat");
  const std::string expected =
      "记录文件 \"" + Utf8(path) +
      "\"：Orvane 的记录，键是日期数 YYYYMMDD（按文件所在的文件夹 signals_user_N 判断）\n"
      "2017-08-07 1.25\n2017-08-08 2.5\n"
      "共 2 条记录，日期从 2017-08-07 到 2017-08-08；没有重复或顺序颠倒的日期\n"
      "文件长 17 字节，不是8的整数倍：最后 1 个字节（07）不足一条记录，没有显示\n";
  struct Case {
    const char* name;
    size_t kept_bytes;
    bool installs_kept_out;
  };
  // A limit of 17 just holds the whole file, so it is released before output starts; 16 is one
  // byte short, so the file stays open and is read again. The pair pins the exact boundary.
  for (const Case& c : {Case{"kept", 17, false}, Case{"read again", 16, true}}) {
    SCOPED_TRACE(c.name);
    ShowLimits limits;
    limits.kept_bytes = c.kept_bytes;
    std::string listing;
    std::vector<int> install_errors;
    const ShowSinks sinks{[&](std::u16string_view text) {
                            // Each piece tries to open the file the way an install does. The
                            // result is a temporary that ends with the statement, so the probe
                            // does not itself hold the file during later reads.
                            install_errors.push_back(os->OpenRecordFile(path).error.code);
                            listing += Utf8(text);
                          },
                          [&](std::u16string_view) { ADD_FAILURE() << "notes in the text form"; }};
    const Error error = ShowRecordFile(*os, path, ShowForm::kText, sinks, limits);
    EXPECT_FALSE(error.failed()) << Utf8(error.message);
    EXPECT_EQ(listing, expected);
    // Without at least one probe the loop below would check nothing and pass.
    ASSERT_FALSE(install_errors.empty());
    for (const int code : install_errors) {
      // Code 0 means the probe opened the file; a sharing violation means the listing still held
      // it.
      EXPECT_EQ(code, c.installs_kept_out ? kErrorSharingViolation : 0);
    }
    // In both cases the file must be free again once ShowRecordFile has returned.
    EXPECT_TRUE(os->OpenRecordFile(path).ok()) << "let go at the end";
  }
  EXPECT_EQ(folder.ReadFile("t0002/signals/signals_user_5/1_600000.dat"), bytes);

  // Any call to either sink is a failure, which proves that an open error comes before the first
  // piece of output.
  const ShowSinks nothing_expected{
      [](std::u16string_view text) { ADD_FAILURE() << Utf8(text); },
      [](std::u16string_view text) { ADD_FAILURE() << Utf8(text); }};
  const std::u16string missing = folder.Path("nothing.dat");
  const Error not_there = ShowRecordFile(*os, missing, ShowForm::kText, nothing_expected);
  // rfind with position 0 tests for a prefix. The reason after it comes from the platform and may
  // differ, so only its beginning is compared.
  EXPECT_EQ(Utf8(not_there.message).rfind("Cannot open file \"" + Utf8(missing) + "\". ", 0), 0u)
      << Utf8(not_there.message);

  // The variable keeps the file held until the test ends, and so throughout the next call. The
  // check is an ASSERT because the rest means nothing if the file could not be opened.
  auto held = os->OpenRecordFile(path);
  ASSERT_TRUE(held.ok());
  const Error while_held = ShowRecordFile(*os, path, ShowForm::kCsv, nothing_expected);
  EXPECT_EQ(while_held.code, kErrorSharingViolation);
  EXPECT_EQ(Utf8(while_held.message).rfind("Cannot open file \"" + Utf8(path) + "\". ", 0), 0u)
      << Utf8(while_held.message);
}

}  // namespace
}  // namespace velmora
