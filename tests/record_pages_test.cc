#include "readback/record_pages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "base/calendar.h"
#include "os/os.h"
#include "records/day_records.h"
#include "readback/lookup_texts.h"
#include "readback/record_rows.h"
#include "tests/support/fake_os.h"
#include "tests/support/test_data.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using testing::FakeOs;
using testing::Records;
using testing::TestFolder;
using testing::Utf8;

constexpr char16_t kUserFile[] = u"D:\\Orvane\\t0002\\signals\\signals_user_5\\1_600000.dat";
constexpr char16_t kSelfDataFile[] = u"D:\\dzh365\\userdata\\selfdata\\资金流向\\sh600000.dat";
// Records in a page of the reader, as a reader of the file sees them.
constexpr size_t kPage = 8192;

using KeyMaker = std::function<uint32_t(size_t index, std::mt19937& random)>;

uint32_t OrvaneDay(size_t index) {
  const CivilDate date = CivilFromDays(DaysFromCivil(2000, 1, 3) + static_cast<int64_t>(index));
  return static_cast<uint32_t>(date.year * 10000 + date.month * 100 + date.day);
}
uint32_t DzhDay(size_t index) { return static_cast<uint32_t>(1502064000u + index * 86400u); }

bool MarkedEveryFifth(uint64_t number) { return number % 5 == 0; }

std::string Written(Os& os, const RecordFileSurvey& survey, RowsForm form) {
  std::u16string text;
  const Error error = WriteRecordRows(os, survey, form, MarkedEveryFifth,
                                      [&](std::u16string_view piece) { text += piece; });
  EXPECT_FALSE(error.failed()) << Utf8(error.message);
  return Utf8(text);
}

// The chart's columns, gathered again point by point from the whole table.
void ExpectChartOf(const RecordRows& table, const ChartSeries& chart, size_t most_columns) {
  ASSERT_LE(chart.columns.size(), most_columns);
  std::vector<ChartColumn> expected(chart.columns.size());
  uint64_t points = 0;
  for (const RecordRow& row : table.rows) {
    if (!row.date || !std::isfinite(row.value)) continue;
    ++points;
    const int64_t day = DaysFromCivil(row.date->year, row.date->month, row.date->day);
    const int64_t at = (day - chart.first_day) / chart.days_per_column;
    ASSERT_GE(day, chart.first_day);
    ASSERT_LT(at, static_cast<int64_t>(expected.size()));
    ChartColumn& column = expected[static_cast<size_t>(at)];
    if (column.points == 0 || day < column.first_day) {
      column.first_day = day;
      column.first_value = row.value;
      column.first_number = row.number;
    }
    if (column.points == 0 || day >= column.last_day) {
      column.last_day = day;
      column.last_value = row.value;
      column.last_number = row.number;
    }
    column.least = column.points == 0 ? row.value : std::min(column.least, row.value);
    column.most = column.points == 0 ? row.value : std::max(column.most, row.value);
    ++column.points;
    if (MarkedEveryFifth(row.number)) {
      column.marked_least = column.marked == 0 ? row.value : std::min(column.marked_least, row.value);
      column.marked_most = column.marked == 0 ? row.value : std::max(column.marked_most, row.value);
      ++column.marked;
    }
  }
  if (points == 0) {
    EXPECT_TRUE(chart.columns.empty());
    return;
  }
  // Wider columns only when narrower ones would be too many.
  if (chart.days_per_column > 1) {
    EXPECT_GE(2 * chart.columns.size(), most_columns);
  }
  EXPECT_GT(chart.columns.front().points, 0u);
  EXPECT_GT(chart.columns.back().points, 0u);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("column " + std::to_string(i));
    const ChartColumn& got = chart.columns[i];
    const ChartColumn& want = expected[i];
    EXPECT_EQ(got.points, want.points);
    if (want.points == 0) {
      continue;
    }
    EXPECT_EQ(got.least, want.least);
    EXPECT_EQ(got.most, want.most);
    EXPECT_EQ(got.first_day, want.first_day);
    EXPECT_EQ(got.first_number, want.first_number);
    EXPECT_EQ(got.last_day, want.last_day);
    EXPECT_EQ(got.last_number, want.last_number);
    EXPECT_EQ(got.marked, want.marked);
    if (want.marked == 0) continue;
    EXPECT_EQ(got.marked_least, want.marked_least);
    EXPECT_EQ(got.marked_most, want.marked_most);
  }
}

// Surveyed and read on demand, a file gives what the whole table gives:
// the first line and the summary, every row (read in stretches that cross
// pages, through two cached pages), the CSV and the clipboard's text byte
// for byte, and a chart whose columns hold their points' least, most,
// first and last. On files of every shape: rising, days repeated in a row,
// earlier days coming back, falling, one day over and over, keys that are
// no day, a tie between the kinds, many late keys, torn tails, across
// several pages.
TEST(RecordPages, GiveWhatTheWholeTableGives) {
  struct Case {
    const char* name;
    std::u16string path;
    size_t records;
    KeyMaker key;
  };
  const Case cases[] = {
      {"the window's fixture", kUserFile, 0, nullptr},
      {"rising", kUserFile, 40, [](size_t i, std::mt19937&) { return OrvaneDay(i); }},
      {"a day twice in a row over pages", kUserFile, 3 * kPage + 17,
       [](size_t i, std::mt19937& r) { return OrvaneDay(i / 2 + (r() % 3 == 0 ? 0 : i)); }},
      {"earlier days now and then", kSelfDataFile, 2 * kPage + 5,
       [](size_t i, std::mt19937& r) { return DzhDay(r() % 9 == 0 ? r() % (i + 1) : i); }},
      {"days from a small pool", kUserFile, 300,
       [](size_t, std::mt19937& r) { return OrvaneDay(r() % 14); }},
      {"falling throughout", u"copy.dat", 90,
       [](size_t i, std::mt19937&) { return DzhDay(200 - i); }},
      {"falling, then again", kSelfDataFile, 80,
       [](size_t i, std::mt19937&) { return DzhDay(100 - i % 40); }},
      {"one day over and over", kUserFile, 150,
       [](size_t i, std::mt19937& r) { return r() % 2 == 0 ? OrvaneDay(3) : OrvaneDay(i % 20); }},
      {"keys that are no day", kUserFile, kPage + 70,
       [](size_t i, std::mt19937& r) {
         return r() % 4 == 0 ? static_cast<uint32_t>(r()) : OrvaneDay(i);
       }},
      {"both kinds, no place", u"copy.dat", 60,
       [](size_t i, std::mt19937& r) { return r() % 2 == 0 ? OrvaneDay(i % 11) : DzhDay(i % 7); }},
      // Three in four keys late: past one merge of the waiting keys (the
      // index's own test goes through several).
      {"late keys past a merge", u"x.dat", 12 * kPage,
       [](size_t i, std::mt19937& r) {
         return r() % 4 != 0 ? static_cast<uint32_t>(r() % 150000) : static_cast<uint32_t>(i);
       }},
      {"empty", kUserFile, 0, [](size_t, std::mt19937&) { return 0u; }},
  };
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 2; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      std::string bytes;
      if (c.key == nullptr) {
        bytes = Records({{20170808, 0.99f},
                         {20170807, 1.25f},
                         {20170808, 9.0f},
                         {20171345, 1e-45f},
                         {20170809, -3.0f}}) +
                "\x01";
      } else {
        for (size_t i = 0; i < c.records; ++i) {
          // Any bits, NaN and infinities too.
          AppendEncodedDayRecord(DayRecord{c.key(i, random), FloatFromBits(random())}, bytes);
        }
        bytes += std::string(seed * 3 % kDayRecordSize, '\x5A');  // 3 or 6 bytes
      }
      const RecordRows table = RecordRowsOfBytes(c.path, bytes);
      FakeOs os;
      os.AddFile(c.path, bytes);
      // Reads of 3 bytes split records across reads; over a file of many
      // pages 1,000 bytes do the same and keep the test quick under Wine.
      os.SetMaxReadSize(seed == 1 && c.records <= 4 * kPage ? 3 : 1000);
      constexpr size_t kColumns = 8;
      SurveyOptions options;
      options.chart_columns = kColumns;
      options.marked = MarkedEveryFifth;
      Result<RecordFileSurvey> survey = SurveyRecordFile(os, c.path, options);
      ASSERT_TRUE(survey.ok()) << Utf8(survey.error.message);
      EXPECT_EQ(Utf8(survey.value.kind_line), Utf8(table.kind_line));
      EXPECT_EQ(Utf8(survey.value.summary), Utf8(table.summary));
      EXPECT_EQ(survey.value.records, table.rows.size());
      ExpectChartOf(table, survey.value.chart, kColumns);

      auto shared = std::make_shared<const RecordFileSurvey>(std::move(survey.value));
      EXPECT_EQ(Written(os, *shared, RowsForm::kCsv), Utf8(table.csv));
      EXPECT_EQ(Written(os, *shared, RowsForm::kClipboard),
                Utf8(RecordRowsText(table, MarkedEveryFifth)));

      RecordPages pages(os, shared, 2);
      const size_t stretch = seed == 1 ? 37 : 1000;
      for (size_t first = 0; first <= table.rows.size(); first += stretch) {
        const Result<std::vector<RecordRow>> rows = pages.Rows(first + 1, stretch);
        ASSERT_TRUE(rows.ok()) << Utf8(rows.error.message);
        ASSERT_EQ(rows.value.size(), std::min(stretch, table.rows.size() - first));
        for (size_t i = 0; i < rows.value.size(); ++i) {
          const RecordRow& got = rows.value[i];
          const RecordRow& want = table.rows[first + i];
          // Compared without a trace or a text made per row: allocating
          // for each of many rows is slow under a checking heap.
          ASSERT_EQ(got.number, want.number);
          EXPECT_EQ(got.key, want.key) << "record " << want.number;
          EXPECT_EQ(FloatBits(got.value), FloatBits(want.value)) << "record " << want.number;
          EXPECT_EQ(got.date, want.date) << "record " << want.number;
          EXPECT_TRUE(got.key_text == want.key_text) << "record " << want.number;
          EXPECT_TRUE(got.value_text == want.value_text) << "record " << want.number;
          EXPECT_EQ(got.same_day_as, want.same_day_as) << "record " << want.number;
          EXPECT_EQ(got.earlier, want.earlier) << "record " << want.number;
        }
      }
      // One row alone, far from the last one read: its marks need the
      // record before it and the index, not the rows read before.
      if (!table.rows.empty()) {
        const size_t last = table.rows.size() - 1;
        for (const size_t at : {last, last / 2, size_t{0}}) {
          const Result<std::vector<RecordRow>> row = pages.Rows(at + 1, 1);
          ASSERT_TRUE(row.ok());
          ASSERT_EQ(row.value.size(), 1u);
          EXPECT_EQ(row.value[0].same_day_as, table.rows[at].same_day_as);
          EXPECT_EQ(row.value[0].earlier, table.rows[at].earlier);
        }
      }
    }
  }
}

// The index knows each key's first record and its first repeat, whatever
// the order the keys come in: rising, then coming back below the highest
// so far in many more distinct keys than wait between two merges, over
// more than one block.
// A repeated day of more records than the summary names is named by its
// first ones and how many it has; the rest of the summary is show's, and a
// day within the bound is named whole, as show names it.
TEST(RecordPages, SummaryNamesTheFirstRecordsOfAManyTimesRepeatedDay) {
  const std::string bytes = Records({{20170807, 1.0f},
                                     {20170807, 2.0f},
                                     {20170807, 3.0f},
                                     {20170807, 4.0f},
                                     {20170807, 5.0f},
                                     {20170808, 6.0f},
                                     {20170808, 7.0f}});
  const std::u16string shows = RecordRowsOfBytes(kUserFile, bytes).summary;
  const std::u16string whole = u"（第 1、2、3、4、5 条）";
  ASSERT_NE(shows.find(whole), std::u16string::npos) << Utf8(shows);
  struct Case {
    size_t listed;
    std::u16string day;  // how the first day is named
  };
  for (const Case& c : {Case{1, u"（第 1、2 条等，共 5 条）"}, Case{3, u"（第 1、2、3 条等，共 5 条）"},
                        Case{5, whole}, Case{100, whole}}) {
    SCOPED_TRACE(c.listed);
    FakeOs os;
    os.AddFile(kUserFile, bytes);
    SurveyOptions options;
    options.listed_numbers = c.listed;
    const Result<RecordFileSurvey> survey = SurveyRecordFile(os, kUserFile, options);
    ASSERT_TRUE(survey.ok());
    std::u16string expected = shows;
    expected.replace(expected.find(whole), whole.size(), c.day);
    EXPECT_EQ(Utf8(survey.value.summary), Utf8(expected));
  }
}

TEST(KeyFirsts, KnowEachKeysFirstRecordAndFirstRepeat) {
  std::mt19937 random(5);
  KeyFirsts firsts;
  std::unordered_map<uint32_t, std::pair<uint32_t, bool>> seen;  // first record, seen twice
  constexpr uint32_t kRecords = 600000;
  for (uint32_t number = 1; number <= kRecords; ++number) {
    const uint32_t key = number < 1000 ? number * 1000 : random() % 400000 * 3;
    const KeyFirsts::Repeat repeat = firsts.Add(key, number);
    auto [at, added] = seen.emplace(key, std::make_pair(number, false));
    SCOPED_TRACE("record " + std::to_string(number));
    ASSERT_EQ(repeat.first, added ? 0u : at->second.first);
    ASSERT_EQ(repeat.first_repeat, !added && !at->second.second);
    if (!added) at->second.second = true;
  }
  firsts.Finish();
  EXPECT_GT(seen.size(), 2 * (size_t{1} << 16));
  for (const auto& [key, first] : seen) ASSERT_EQ(firsts.First(key), first.first) << key;
  for (const uint32_t absent : {1u, 1199998u, 4000000000u}) EXPECT_EQ(firsts.First(absent), 0u);
}

// Rising keys, packed as they grow, are known whatever their growth: a day
// at a time, DZH's seconds, leaps of any size; each earlier one coming back
// is told as a repeat of its first record, the first time as the first
// repeat; keys between them are none.
TEST(KeyFirsts, KnowRisingKeysOfAnyGrowth) {
  struct Case {
    const char* name;
    uint32_t most_key_growth;
    uint32_t most_number_growth;
    uint32_t leap_every;  // a key now and then grows by 2^28 (0: never)
  };
  for (const Case& c : {Case{"a day at a time", 1, 4, 0}, Case{"DZH's days", 86400, 3, 0},
                        Case{"leaps", 1u << 16, 1u << 15, 10000}}) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(11);
    KeyFirsts firsts;
    std::vector<std::pair<uint32_t, uint32_t>> rising;  // key, first record
    std::vector<bool> repeated;
    uint32_t key = 5;
    uint32_t number = 0;
    // Enough keys for several chunks of runs at the most bytes a key.
    for (size_t i = 0; i < 30000; ++i) {
      key += c.leap_every != 0 && i % c.leap_every == c.leap_every - 1 ? 1u << 28
             : c.most_key_growth == 1                                  ? 1
                                                                       : 1 + random() % c.most_key_growth;
      number += 1 + random() % c.most_number_growth;
      ASSERT_EQ(firsts.Add(key, number).first, 0u);
      rising.emplace_back(key, number);
      repeated.push_back(false);
      if (random() % 3 == 0) {
        const size_t earlier = random() % rising.size();
        const KeyFirsts::Repeat repeat = firsts.Add(rising[earlier].first, ++number);
        ASSERT_EQ(repeat.first, rising[earlier].second) << "key " << i;
        ASSERT_EQ(repeat.first_repeat, !repeated[earlier]) << "key " << i;
        repeated[earlier] = true;
      }
    }
    firsts.Finish();
    for (size_t i = 0; i < rising.size(); ++i) {
      ASSERT_EQ(firsts.First(rising[i].first), rising[i].second) << "key " << i;
      if (i + 1 < rising.size() && rising[i + 1].first > rising[i].first + 1) {
        ASSERT_EQ(firsts.First(rising[i].first + 1), 0u) << "key " << i;
      }
    }
    EXPECT_EQ(firsts.First(1), 0u);
    EXPECT_EQ(firsts.First(key + 1), 0u);
  }
}

// A page that no longer holds what the survey read, or is gone, is refused
// by the rows and by the written rows; the pages still cached are given.
TEST(RecordPages, RefuseAFileChangedSinceTheSurvey) {
  std::vector<std::pair<uint32_t, float>> days;
  for (size_t i = 0; i < 3 * kPage; ++i) days.push_back({OrvaneDay(i), 1.5f});
  const std::string bytes = Records(days);
  std::string overwritten = bytes;
  overwritten[2 * kPage * kDayRecordSize + 5] ^= 1;  // a value of the third page
  const std::string shorter = bytes.substr(0, (2 * kPage + 10) * kDayRecordSize);

  for (const std::string* changed : std::vector<const std::string*>{&overwritten, &shorter}) {
    SCOPED_TRACE(changed == &shorter ? "shorter" : "overwritten");
    FakeOs os;
    os.AddFile(kUserFile, bytes);
    Result<RecordFileSurvey> survey = SurveyRecordFile(os, kUserFile);
    ASSERT_TRUE(survey.ok());
    auto shared = std::make_shared<const RecordFileSurvey>(std::move(survey.value));
    RecordPages pages(os, shared, 2);
    ASSERT_TRUE(pages.Rows(1, 50).ok());
    os.AddFile(kUserFile, *changed);
    EXPECT_TRUE(pages.Rows(2, 50).ok());  // cached
    EXPECT_TRUE(pages.Rows(kPage + 1, 50).ok());  // not changed
    const Result<std::vector<RecordRow>> rows = pages.Rows(2 * kPage + 1, 50);
    ASSERT_FALSE(rows.ok());
    EXPECT_NE(rows.error.message.find(kRecordFileChangedText), std::u16string::npos)
        << Utf8(rows.error.message);
    const Error written = WriteRecordRows(os, *shared, RowsForm::kCsv, nullptr,
                                          [](std::u16string_view) {});
    EXPECT_NE(written.message.find(kRecordFileChangedText), std::u16string::npos)
        << Utf8(written.message);
  }
}

// The file is open only while a page is read: between two readings an
// install can open it with no sharing, as it opens every record file.
TEST(RecordPages, LeaveTheFileClosedBetweenReadings) {
  TestFolder folder;
  std::vector<std::pair<uint32_t, float>> days;
  for (size_t i = 0; i < 2 * kPage; ++i) days.push_back({OrvaneDay(i), 2.5f});
  folder.WriteFile("signals_user_1/1_600000.dat", Records(days));
  const std::u16string path = folder.Path("signals_user_1/1_600000.dat");
  std::unique_ptr<Os> os = MakeSystemOs();
  Result<RecordFileSurvey> survey = SurveyRecordFile(*os, path);
  ASSERT_TRUE(survey.ok()) << Utf8(survey.error.message);
  RecordPages pages(*os, std::make_shared<const RecordFileSurvey>(std::move(survey.value)));
  ASSERT_TRUE(pages.Rows(kPage - 10, 20).ok());
  EXPECT_TRUE(os->OpenRecordFile(path).ok());
}

// Both long passes report how far they have come, up to the last record,
// and end soon after they are cancelled, failing with kPassCancelledText.
TEST(RecordPasses, ReportProgressAndStopWhenCancelled) {
  std::vector<std::pair<uint32_t, float>> days;
  for (size_t i = 0; i < 5 * kProgressRecords / 2; ++i) days.push_back({DzhDay(i % 40000), 1.0f});
  FakeOs os;
  os.AddFile(kSelfDataFile, Records(days));
  const uint64_t records = days.size();

  std::vector<uint64_t> reported;
  PassControl watched;
  watched.progress = [&](uint64_t done) { reported.push_back(done); };
  Result<RecordFileSurvey> survey = SurveyRecordFile(os, kSelfDataFile, {}, watched);
  ASSERT_TRUE(survey.ok());
  EXPECT_EQ(reported, (std::vector<uint64_t>{kProgressRecords, 2 * kProgressRecords, records}));
  reported.clear();
  const Error written =
      WriteRecordRows(os, survey.value, RowsForm::kCsv, nullptr, [](std::u16string_view) {},
                      watched);
  EXPECT_FALSE(written.failed());
  EXPECT_EQ(reported, (std::vector<uint64_t>{kProgressRecords, 2 * kProgressRecords, records}));

  std::atomic<bool> cancel{false};
  PassControl cancelled;
  cancelled.cancel = &cancel;
  cancelled.progress = [&](uint64_t) { cancel = true; };
  const Result<RecordFileSurvey> stopped = SurveyRecordFile(os, kSelfDataFile, {}, cancelled);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error.message, kPassCancelledText);
  cancel = false;
  uint64_t pieces_units = 0;
  const Error stopped_writing = WriteRecordRows(
      os, survey.value, RowsForm::kClipboard, nullptr,
      [&](std::u16string_view piece) { pieces_units += piece.size(); }, cancelled);
  EXPECT_EQ(stopped_writing.message, kPassCancelledText);
  EXPECT_GT(pieces_units, 0u);

  const Result<RecordFileSurvey> missing = SurveyRecordFile(os, u"D:\\none.dat");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error.message.find(u"Cannot open file"), std::u16string::npos);
}

}  // namespace
}  // namespace velmora
