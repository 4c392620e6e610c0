/*
 * Pins the byte form of a day record: a 4-byte key, then the 4 bytes of a single, both least
 * significant byte first. One table drives encoding and decoding, so the two are held to the same
 * bytes. The later tests append records to a string and read the keys back with RecordKeys.
 */
#include "records/day_records.h"

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/conversions.h"

namespace velmora {
namespace {

// Takes a list of numbers because a string made from a plain literal would end at the first zero
// byte, and unsigned char because a value such as 0xC8 does not fit a signed char.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string Encoded(const DayRecord& record) {
  const auto bytes = EncodeDayRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

struct RecordCase {
  uint32_t key;
  uint32_t value_bits;
  std::string bytes;
};

// Bit patterns rather than floats, so that -0.0 and NaN payloads count.
const RecordCase kRecordCases[] = {
    {20170807u, FloatBits(1.25f), Bytes({0x37, 0xC8, 0x33, 0x01, 0x00, 0x00, 0xA0, 0x3F})},
    {1502064000u, FloatBits(1.25f), Bytes({0x80, 0xAD, 0x87, 0x59, 0x00, 0x00, 0xA0, 0x3F})},
    {0u, FloatBits(0.0f), Bytes({0, 0, 0, 0, 0, 0, 0, 0})},
    {0xFFFFFFFFu, FloatBits(-0.0f), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80})},
    {0x01020304u, FloatBits(FLT_MAX), Bytes({0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0x7F, 0x7F})},
    {0x80000000u, FloatBits(-1.0f), Bytes({0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0xBF})},
    {1u, 0x00000001u, Bytes({0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00})},
    {0x12345678u, 0x7FC00001u, Bytes({0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0xC0, 0x7F})},
};

// The first case by hand: 20170807 is 0x0133C837, written 37 C8 33 01, and 1.25 has the bits
// 0x3FA00000, written 00 00 A0 3F.
TEST(DayRecordEncoding, WritesKeyThenValueLeastSignificantByteFirst) {
  for (const auto& c : kRecordCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Encoded({c.key, FloatFromBits(c.value_bits)}), c.bytes);
  }
}

TEST(DayRecordEncoding, DecodesWhatItEncodes) {
  for (const auto& c : kRecordCases) {
    SCOPED_TRACE(c.key);
    const DayRecord record =
        DecodeDayRecord(reinterpret_cast<const unsigned char*>(c.bytes.data()));
    EXPECT_EQ(record.key, c.key);
    // As floats, a NaN would differ from itself and -0.0 would equal 0.0, so the bits are
    // compared.
    EXPECT_EQ(FloatBits(record.value), c.value_bits);
  }
}

TEST(DayRecordEncoding, AppendKeepsWhatWasThere) {
  std::string out = "abc";
  AppendEncodedDayRecord({20170807u, 1.25f}, out);
  AppendEncodedDayRecord({0xFFFFFFFFu, -0.0f}, out);
  // The indexes depend on the table's order: entries 0 and 3 are the two records appended above.
  EXPECT_EQ(out, "abc" + kRecordCases[0].bytes + kRecordCases[3].bytes);
}

// The two records one source line becomes: the Orvane key from the date
// field as an integer, the DZH key from the text copy's date, one value.
TEST(DayRecordEncoding, RoadOfOneValue) {
  const ConversionSettings settings;
  const auto value = ConvertValue(u"1.25", settings);
  const auto orvane_key = ConvertIntegerKey(u"20170807");
  // 2017-08-07 is 17385 days after 1970-01-01, and 17385 * 86400 = 1502064000, the key of the
  // second table entry.
  const auto dzh_key = ConvertDzhDayKey(u"2017-08-07", settings);
  ASSERT_TRUE(value.ok() && orvane_key.ok() && dzh_key.ok());
  EXPECT_EQ(Encoded({orvane_key.value, value.value}),
            Bytes({0x37, 0xC8, 0x33, 0x01, 0x00, 0x00, 0xA0, 0x3F}));
  EXPECT_EQ(Encoded({dzh_key.value, value.value}),
            Bytes({0x80, 0xAD, 0x87, 0x59, 0x00, 0x00, 0xA0, 0x3F}));
}

TEST(DayRecordKeys, ReadsOnlyTheKeysOfWholeRecords) {
  std::string content;
  AppendEncodedDayRecord({20170807u, 1.25f}, content);
  AppendEncodedDayRecord({20170808u, 2.5f}, content);
  AppendEncodedDayRecord({20170809u, -3.0f}, content);
  const std::vector<uint32_t> three = {20170807u, 20170808u, 20170809u};

  struct Case {
    size_t length;
    std::vector<uint32_t> keys;
  };
  // 7 bytes hold no record. 15 hold one and 7 bytes of the next, whose key is complete but still
  // must not be reported.
  const Case cases[] = {
      {0, {}},
      {7, {}},
      {8, {20170807u}},
      {15, {20170807u}},
      {24, three},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(RecordKeys(std::string_view(content).substr(0, c.length)), c.keys);
  }
  EXPECT_EQ(RecordKeys(content + "\x01\x02\x03\x04\x05"), three);
}

// A key's bytes inside a value, or across two records, are not a record of
// that day.
TEST(DayRecordKeys, IgnoresKeyBytesOutsideTheKeyField) {
  // 20170901 is 0x0133C895, bytes 95 C8 33 01. They are hidden twice: as the first record's value
  // at 4-7, and across the second and third records, with 95 C8 at 14-15 and 33 01 at 16-17.
  const uint32_t hidden = 20170901u;
  const std::string hidden_bytes = Encoded({hidden, 0.0f}).substr(0, 4);
  std::string content;
  AppendEncodedDayRecord({20170807u, FloatFromBits(hidden)}, content);
  // The value's upper half and the next key's lower half spell it at 14-17.
  AppendEncodedDayRecord({20170808u, FloatFromBits((hidden & 0xFFFFu) << 16)}, content);
  AppendEncodedDayRecord({(hidden >> 16) | 0xABCD0000u, 1.0f}, content);
  // Confirms that the hidden bytes are in place before RecordKeys runs; without them the test
  // would pass and prove nothing.
  ASSERT_EQ(content.substr(4, 4), hidden_bytes);
  ASSERT_EQ(content.substr(14, 4), hidden_bytes);

  const std::vector<uint32_t> expected = {20170807u, 20170808u,
                                          (hidden >> 16) | 0xABCD0000u};
  EXPECT_EQ(RecordKeys(content), expected);
}

}  // namespace
}  // namespace velmora
