#include "records/day_record_text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "records/day_records.h"
#include "source/conversions.h"

namespace velmora {
namespace {

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

TEST(ShortestValueText, GivesTheShortestTextOfTheSameSingle) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.1f, "0.1"},
      {1e-45f, "1e-45"},  // the smallest subnormal
      {FLT_MAX, "3.4028235e+38"},
      {-FLT_MAX, "-3.4028235e+38"},
      {FLT_MIN, "1.1754944e-38"},
      {-0.0f, "-0"},
      {0.0f, "0"},
      {1.25f, "1.25"},
      {996.555054f, "996.55505"},
      {0.99f, "0.99"},
      {999.0f, "999"},
      {-3.0f, "-3"},
      {25.0f, "25"},
      {20000.0f, "20000"},        // as short as 2e+04: the plain form
      {1e6f, "1e+06"},            // shorter than 1000000
      {123456789.0f, "123456792"},  // the single nearest to it
      {16777217.0f, "16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::u16string text = ShortestValueText(c.value);
    EXPECT_EQ(Utf8(text), c.text);
    // It installs as the same bits.
    const Result<float> back = ConvertValue(text, ConversionSettings{});
    ASSERT_TRUE(back.ok()) << Utf8(back.error.message);
    EXPECT_EQ(FloatBits(back.value), FloatBits(c.value));
  }
  EXPECT_EQ(Utf8(ShortestValueText(INFINITY)), "inf");
  EXPECT_EQ(Utf8(ShortestValueText(-INFINITY)), "-inf");
  EXPECT_EQ(Utf8(ShortestValueText(NAN)).find("nan") != std::string::npos, true);
}

// The "%g" text with the fewest significant digits that reads back as
// `value`: the classic shortest form.
std::string FewestDigitsText(float value) {
  char text[64];
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (FloatBits(std::strtof(text, nullptr)) == FloatBits(value)) return text;
  }
}

// Across the whole range of finite singles: each text reads back as the
// same bits and is no longer than the fewest-digits "%g" text.
TEST(ShortestValueText, RoundTripsAndIsNeverLongerThanTheFewestDigits) {
  for (uint64_t bits = 1; bits < 0x7F800000u; bits += 104729) {
    for (const uint32_t sign : {0u, 0x80000000u}) {
      const float value = FloatFromBits(static_cast<uint32_t>(bits) | sign);
      const std::string text = Utf8(ShortestValueText(value));
      SCOPED_TRACE(text);
      ASSERT_EQ(FloatBits(std::strtof(text.c_str(), nullptr)), FloatBits(value));
      ASSERT_LE(text.size(), FewestDigitsText(value).size()) << FewestDigitsText(value);
    }
  }
}

TEST(DateOfKey, ReadsBothKeyKinds) {
  struct Case {
    uint32_t key;
    RecordKeyKind kind;
    const char* date;  // nullptr: no day
  };
  const Case cases[] = {
      {20170807u, RecordKeyKind::kOrvaneDate, "2017-08-07"},
      {20160229u, RecordKeyKind::kOrvaneDate, "2016-02-29"},
      {20170229u, RecordKeyKind::kOrvaneDate, nullptr},
      {20171345u, RecordKeyKind::kOrvaneDate, nullptr},
      {20170800u, RecordKeyKind::kOrvaneDate, nullptr},
      {10000101u, RecordKeyKind::kOrvaneDate, "1000-01-01"},
      {99991231u, RecordKeyKind::kOrvaneDate, "9999-12-31"},
      {9991231u, RecordKeyKind::kOrvaneDate, nullptr},  // seven digits
      {0u, RecordKeyKind::kOrvaneDate, nullptr},
      {1502064000u, RecordKeyKind::kOrvaneDate, nullptr},
      {1502064000u, RecordKeyKind::kDzhSeconds, "2017-08-07"},
      {0u, RecordKeyKind::kDzhSeconds, "1970-01-01"},
      {951782400u, RecordKeyKind::kDzhSeconds, "2000-02-29"},
      {4294944000u, RecordKeyKind::kDzhSeconds, "2106-02-07"},  // the last whole day
      {1502064001u, RecordKeyKind::kDzhSeconds, nullptr},
      {20170807u, RecordKeyKind::kDzhSeconds, nullptr},
      {20170807u, RecordKeyKind::kUnknown, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto date = DateOfKey(c.key, c.kind);
    if (c.date == nullptr) {
      EXPECT_FALSE(date.has_value()) << Utf8(DateText(*date));
    } else {
      ASSERT_TRUE(date.has_value());
      EXPECT_EQ(Utf8(DateText(*date)), c.date);
    }
  }
}

// An Orvane key is a day exactly when the imports' date conversion takes
// its digits as one, leap years and month ends included.
TEST(DateOfKey, TellsOrvaneDaysByTheImportsCalendar) {
  for (const int year : {1000, 1582, 1600, 1700, 1900, 2000, 2016, 2017, 2100, 2400, 9999}) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        const auto key = static_cast<uint32_t>(year * 10000 + month * 100 + day);
        SCOPED_TRACE(key);
        char text[16];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
        const bool a_day = DaysSince1970(Utf8ToUtf16(text), 2026).has_value();
        const auto date = DateOfKey(key, RecordKeyKind::kOrvaneDate);
        ASSERT_EQ(date.has_value(), a_day);
        if (a_day) {
          EXPECT_EQ(date->year * 10000 + date->month * 100 + date->day, static_cast<int>(key));
        }
      }
    }
  }
}

// The DZH key of every day the imports can make reads back as that day.
TEST(DateOfKey, ReadsBackEveryDzhDayKey) {
  const ConversionSettings settings;
  for (const char* field : {"1970-01-01", "1999-12-31", "2000-03-01", "2017-08-07",
                            "2024-02-29", "2100-03-01", "2106-02-07"}) {
    SCOPED_TRACE(field);
    const Result<uint32_t> key = ConvertDzhDayKey(Utf8ToUtf16(field), settings);
    ASSERT_TRUE(key.ok());
    const auto date = DateOfKey(key.value, RecordKeyKind::kDzhSeconds);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(Utf8(DateText(*date)), field);
  }
}

TEST(KeyText, NamesAKeyThatIsNoDay) {
  EXPECT_EQ(Utf8(KeyText(20170807u, RecordKeyKind::kOrvaneDate)), "2017-08-07");
  EXPECT_EQ(Utf8(KeyText(20171345u, RecordKeyKind::kOrvaneDate)), "键 20171345（不是有效日期）");
  EXPECT_EQ(Utf8(KeyText(1502064001u, RecordKeyKind::kDzhSeconds)),
            "键 1502064001（不是整日的秒数）");
  EXPECT_EQ(Utf8(KeyText(7u, RecordKeyKind::kUnknown)), "键 7");
}

}  // namespace
}  // namespace velmora
