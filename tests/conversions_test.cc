/*
 * Pins down how the text fields of a source line become numbers: an integer day key, a
 * single-precision value, and a day key counted in seconds since 1970. Most tests are tables of
 * texts with the expected result or rejection, run through one converter in a loop under a trace
 * that names the text. Float results are compared by bit pattern, which tells -0 from 0 and shows
 * an error in the last place. Two tests compute their expected floats instead, one from a standard
 * library reader and one from exact powers of two. The date tests check the calendar through
 * DaysSince1970 first and then the key built on the same rules.
 */
#include "source/conversions.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "records/day_records.h"

namespace velmora {
namespace {

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

// Const, so that `u"1" + Repeat(...)` builds a new string: on a temporary
// GCC 12 at -O3 inserts at its front and warns of an overlap that cannot be
// (-Wrestrict).
const std::u16string Repeat(char16_t c, size_t count) {
  return std::u16string(count, c);
}

// ---- the date field read as an integer -----------------------------------

struct IntegerCase {
  std::u16string text;
  // Empty where the text must be rejected.
  std::optional<uint32_t> key;
};

// Decimal digits must fit a signed 32-bit integer, while hex digits may fill all 32 bits. A minus
// then negates modulo 2^32, so -1 gives 0xFFFFFFFF and -$FFFFFFFF gives 1. Leading zeros do not
// count towards the size. Blanks may stand before the sign or digits but not after them, and a tab
// is no blank.
TEST(IntegerKeyConversion, AcceptsDecimalAndHexFormsAndRejectsTheRest) {
  const IntegerCase cases[] = {
      {u"20170807", 20170807u},
      {u"   20170807", 20170807u},
      {u"+5", 5u},
      {u"-1", 0xFFFFFFFFu},
      {u"0", 0u},
      {u"-0", 0u},
      {u"00000000000000000007", 7u},
      {u"2147483647", 0x7FFFFFFFu},
      {u"-2147483648", 0x80000000u},
      {u"2147483648", std::nullopt},
      {u"-2147483649", std::nullopt},
      {u"4294967295", std::nullopt},
      {u"99999999999999999999999999", std::nullopt},
      {u"$1F", 31u},
      {u"x1f", 31u},
      {u"X1F", 31u},
      {u"0x1F", 31u},
      {u"0X1f", 31u},
      {u"  $aBcD", 0xABCDu},
      {u"$FFFFFFFF", 0xFFFFFFFFu},
      {u"$80000000", 0x80000000u},
      {u"$000000001", 1u},
      {u"0x0000000000000000FF", 0xFFu},
      {u"$100000000", std::nullopt},
      {u"-$1", 0xFFFFFFFFu},
      {u"-0x10", 0xFFFFFFF0u},
      {u"-$80000000", 0x80000000u},
      {u"+$10", 16u},
      {u"-$FFFFFFFF", 1u},
      {u"20170807 ", std::nullopt},
      {u"", std::nullopt},
      {u" ", std::nullopt},
      {u"$", std::nullopt},
      {u"0x", std::nullopt},
      {u"-0X", std::nullopt},
      {u"1 2", std::nullopt},
      {u"+", std::nullopt},
      {u"-", std::nullopt},
      {u"- 1", std::nullopt},
      {u"+-1", std::nullopt},
      {u"\t1", std::nullopt},
      {u"\u0663", std::nullopt},  // ARABIC-INDIC DIGIT THREE
      {u"\uFF11", std::nullopt},  // FULLWIDTH DIGIT ONE
      {u"2017x", std::nullopt},
      {u"12a", std::nullopt},
      {u"1.0", std::nullopt},
      {u"$G", std::nullopt},
      {u"$$1", std::nullopt},
      {u"0$1", std::nullopt},
      {u"0x-1", std::nullopt},
      {u"x0x1", std::nullopt},
      {u"$-1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    const auto result = ConvertIntegerKey(c.text);
    // Fatal, because the checks below read either the value or the error, and only one of them has
    // a meaning for a given result.
    ASSERT_EQ(result.ok(), c.key.has_value());
    if (c.key) {
      EXPECT_EQ(result.value, *c.key);
    } else {
      EXPECT_EQ(result.error.message,
                u"'" + c.text + u"' is not a valid integer value");
    }
  }
}

TEST(IntegerKeyConversion, MessageQuotesTheUntrimmedText) {
  EXPECT_EQ(ConvertIntegerKey(u"2017x").error.message,
            u"'2017x' is not a valid integer value");
  EXPECT_EQ(ConvertIntegerKey(u"  12 ").error.message,
            u"'  12 ' is not a valid integer value");
  EXPECT_EQ(ConvertIntegerKey(u"").error.message,
            u"'' is not a valid integer value");
}

// ---- the value text to single precision ----------------------------------

enum class Outcome { kValue, kInvalid, kOverflow };

struct ValueCase {
  std::u16string text;
  char16_t separator;
  Outcome outcome;
  // Stays 0 and unread for the two failing outcomes.
  uint32_t bits = 0;  // the expected float's bit pattern for kValue
};

// Stores the pattern of the float the compiler makes from the literal, so -0.0f and 0.0f become
// different expectations although they compare equal as numbers.
ValueCase Value(std::u16string text, float value, char16_t separator = u'.') {
  return {std::move(text), separator, Outcome::kValue, FloatBits(value)};
}
// For subnormal results, where the exact pattern says more than a decimal literal would.
ValueCase ValueBits(std::u16string text, uint32_t bits) {
  return {std::move(text), u'.', Outcome::kValue, bits};
}
ValueCase Invalid(std::u16string text, char16_t separator = u'.') {
  return {std::move(text), separator, Outcome::kInvalid};
}
ValueCase Overflow(std::u16string text) {
  return {std::move(text), u'.', Outcome::kOverflow};
}

// A fatal assertion leaves only this function: the remaining cases of the table are skipped, but
// the calling test goes on after the call.
void CheckValueCases(const std::vector<ValueCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + " with separator " +
                 Utf8(std::u16string(1, c.separator)));
    // Fresh settings for each case keep a comma separator from leaking into the next one.
    ConversionSettings settings;
    settings.decimal_separator = c.separator;
    const auto result = ConvertValue(c.text, settings);
    switch (c.outcome) {
      case Outcome::kValue:
        ASSERT_TRUE(result.ok()) << Utf8(result.error.message);
        EXPECT_EQ(FloatBits(result.value), c.bits) << result.value;
        break;
      case Outcome::kInvalid:
        ASSERT_FALSE(result.ok()) << result.value;
        // The message quotes the text as given, with its blanks, so c.text is used untrimmed.
        EXPECT_EQ(result.error.message,
                  u"'" + c.text + u"' is not a valid floating point value");
        break;
      case Outcome::kOverflow:
        ASSERT_FALSE(result.ok()) << result.value;
        EXPECT_EQ(result.error.message, u"Floating point overflow");
        break;
    }
  }
}

// Digits are optional on either side of the separator, and a lone separator reads as zero with its
// sign kept. An exponent mark without digits counts as exponent 0, so 1E+ is 1. Blanks around the
// number are skipped.
TEST(ValueConversion, AcceptsTheNumberForm) {
  CheckValueCases({
      Value(u"1.25", 1.25f),
      Value(u"-0.5", -0.5f),
      Value(u"+7", 7.0f),
      Value(u".5", 0.5f),
      Value(u"5.", 5.0f),
      Value(u".", 0.0f),
      Value(u"-.", -0.0f),
      Value(u"0", 0.0f),
      Value(u"1E", 1.0f),
      Value(u"1E+", 1.0f),
      Value(u"1e-", 1.0f),
      Value(u"1e+2", 100.0f),
      Value(u"2.5E-1", 0.25f),
      Value(u"5.E3", 5000.0f),
      Value(u".E7", 0.0f),
      Value(u" 1.5 ", 1.5f),
      Value(u"   -12.75E0   ", -12.75f),
      Value(u"1E ", 1.0f),
      Value(u"000123.4500", 123.45f),
      Value(u"0.1", 0.1f),
      Value(u"16777217", 16777216.0f),  // the halfway point rounds to even
      Value(u"1,5", 1.5f, u','),
      Value(u",25", 0.25f, u','),
  });
}

// The bounds of the form above: a separator alone is a number, but a sign, an exponent or blanks
// alone are not. Only the configured separator is taken, so 1,5 fails under a point and 1.5 fails
// under a comma. Blanks inside the number, and tabs anywhere, are refused.
TEST(ValueConversion, RejectsEverythingOutsideTheForm) {
  CheckValueCases({
      Invalid(u""),
      Invalid(u" "),
      Invalid(u"-"),
      Invalid(u"+"),
      Invalid(u"E5"),
      Invalid(u"e"),
      Invalid(u"+-1"),
      Invalid(u"--1"),
      Invalid(u"nan"),
      Invalid(u"NaN"),
      Invalid(u"inf"),
      Invalid(u"-INF"),
      Invalid(u"infinity"),
      Invalid(u"0x1p3"),
      Invalid(u"1\t"),
      Invalid(u"\t1"),
      Invalid(u"1 000"),
      Invalid(u"1,000"),
      Invalid(u"1. 5"),
      Invalid(u"1 E5"),
      Invalid(u"1E 5"),
      Invalid(u"1E+-2"),
      Invalid(u"1e5.5"),
      Invalid(u"1.2.3"),
      Invalid(u"1.5x"),
      Invalid(u"1,5"),
      Invalid(u"1.5", u','),
      Invalid(u"\u0661"),  // ARABIC-INDIC DIGIT ONE
      Invalid(u"1\u00A0"),  // a no-break space is not a blank
  });
}

// Two limits give two different errors. A number too large for a double is reported as invalid
// text, while one that fits a double but not a float is an overflow. 1E39 is therefore an overflow
// and 1E309 is invalid.
TEST(ValueConversion, SeparatesTheDoubleRangeFromTheSingleRange) {
  CheckValueCases({
      Overflow(u"1E39"),
      Overflow(u"-1E39"),
      Overflow(u"3.5E38"),
      Overflow(u"3.4028236E38"),
      Overflow(u"1.7976931348623157E308"),  // the largest double
      Invalid(u"1.7976931348623159E308"),   // rounds beyond the largest double
      Invalid(u"1E309"),
      Invalid(u"1E400"),
      Invalid(u"-1E400"),
      Invalid(u"1E99999999999999999999999"),
      Value(u"3.4028234663852886E38", FLT_MAX),
      Value(u"-3.4028234663852886E38", -FLT_MAX),
      Value(u"3.40282356E38", FLT_MAX),  // above FLT_MAX, still rounds to it
  });
}

// The overflow edge to the digit. A decimal is rounded to the nearest
// double first, then to single precision. The double E = 2^128 - 2^103 lies
// halfway between FLT_MAX and 2^128 and rounds to the even neighbour, 2^128,
// so it overflows; the double below it, E - 2^75, rounds down to FLT_MAX.
// The decimals between those two doubles split at their midpoint
// E - 2^74, itself a tie that goes to E (its last bit is even).
TEST(ValueConversion, OverflowStartsHalfwayBetweenTheLastTwoDoublesBelowTwoTo128) {
  const std::u16string below_edge = u"340282356779733623858607532500980858880";  // E - 2^75
  const std::u16string below_midpoint = u"340282356779733642748073463979561713663";
  const std::u16string midpoint = u"340282356779733642748073463979561713664";  // E - 2^74
  const std::u16string edge = u"340282356779733661637539395458142568448";      // E
  // The nines put the text 10^-60 below the midpoint, so a reader that rounded to fewer digits
  // would reach the midpoint and report an overflow. E - 1 overflows although it is below E,
  // because it is far nearer to E than to the double 2^75 lower.
  CheckValueCases({
      Value(below_edge, FLT_MAX),
      Value(below_midpoint, FLT_MAX),  // the largest integer that still gives FLT_MAX
      Value(below_midpoint + u"." + Repeat(u'9', 60), FLT_MAX),
      Value(u"-" + below_midpoint, -FLT_MAX),
      Value(u"3.40282356779733642748073463979561713663E38", FLT_MAX),
      Overflow(midpoint),  // the smallest decimal that overflows
      Overflow(u"-" + midpoint),
      Overflow(midpoint + u".0" + Repeat(u'0', 60)),
      Overflow(u"340282356779733661637539395458142568447"),  // E - 1
      Overflow(edge),
      Overflow(u"3.40282356779733661637539395458142568448E38"),
      Overflow(u"-" + edge),
      Overflow(u"340282356779733661637539395458142568449"),  // E + 1
  });
}

// Underflow is no error, unlike overflow: 1E-400 is below the double range and still gives 0,
// where 1E400 is refused. The sign survives, so -1E-50 gives -0. The last two cases sit on either
// side of the border between the largest subnormal and the smallest normal float.
TEST(ValueConversion, TinyNumbersBecomeZeroOrSubnormal) {
  CheckValueCases({
      Value(u"1E-50", 0.0f),
      Value(u"-1E-50", -0.0f),
      Value(u"1E-400", 0.0f),
      Value(u"1E-99999999999999999999999", 0.0f),
      ValueBits(u"1E-40", 0x000116C2u),  // the nearest subnormal float
      ValueBits(u"1.401298464324817E-45", 0x00000001u),
      ValueBits(u"1.1754942E-38", 0x007FFFFFu),
      Value(u"1.17549435E-38", FLT_MIN),
  });
}

// Neither the digit count nor the exponent decides the size alone. In the third case 15 ends 3002
// places after the point, and E3001 brings it back to 1.5. Zero stays zero under a 50-digit
// exponent. A 1 with 38 zeros still fits a float, with 39 it overflows, and 2001 ones exceed even
// a double.
TEST(ValueConversion, LongDigitStringsStayExact) {
  CheckValueCases({
      Value(u"0." + Repeat(u'0', 500) + u"1", 0.0f),
      Value(u"1" + Repeat(u'0', 3000) + u"E-3000", 1.0f),
      Value(u"0." + Repeat(u'0', 3000) + u"15E3001", 1.5f),
      Value(u"0.1" + Repeat(u'2', 3000), 0.12222222222222222f),
      Value(u"1" + Repeat(u'0', 38), 1e38f),
      Value(u"0" + Repeat(u'0', 5000), 0.0f),
      Value(u"0E" + Repeat(u'9', 50), 0.0f),
      Overflow(u"1" + Repeat(u'0', 39)),
      Invalid(u"1" + Repeat(u'1', 2000)),
  });
}

// 1 + 2^-24 + 2^-53 lies exactly halfway between two doubles; the even one,
// 1 + 2^-24, is itself halfway between the floats 1 and 1 + 2^-23. So zeros
// far beyond the significant digits must not count, and a non-zero digit
// there must.
TEST(ValueConversion, DigitsBeyondEightHundredDecideTheRounding) {
  // The digits of that sum without the point: a 1 followed by 53 decimals. Written as an integer
  // with 900 more zeros it needs the exponent -(53 + 900), the E-953 below.
  const std::u16string halfway =
      u"100000005960464488641292746251565404236316680908203125";
  const std::u16string fraction = u"1." + halfway.substr(1);
  // The plain fraction ties twice and ends at 1. The single 1 after 900 zeros breaks the first tie
  // upwards, to the double above 1 + 2^-24, and that one is past the float midpoint, so the result
  // is 1 + 2^-23.
  CheckValueCases({
      Value(fraction, 1.0f),
      Value(fraction + Repeat(u'0', 900), 1.0f),
      Value(halfway + Repeat(u'0', 900) + u"E-953", 1.0f),
      Value(fraction + Repeat(u'0', 900) + u"1", 1.00000012f),
      Value(u"-" + fraction + Repeat(u'0', 900) + u"1", -1.00000012f),
  });
}

// Short texts take a quicker path than long ones; both must give the double
// the locale-independent reader gives, rounded to float. Texts around the
// 15 digits and powers up to 22 where the quick path stops, both signs,
// every separator position, with and without an exponent.
TEST(ValueConversion, ShortTextsRoundLikeTheGeneralReader) {
  // A fixed seed, so each run tests the same 20000 texts and a failure can be repeated.
  uint64_t state = 0x243F6A8885A308D3ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods; the shift discards them before
    // the small moduli below are taken.
    return state >> 33;
  };
  ConversionSettings settings;
  for (int i = 0; i < 20000; ++i) {
    std::string text = next() % 2 ? "-" : "";
    const size_t digits = 1 + next() % 18;
    // Ranges from 0 to digits. At 0 the separator comes before the first digit; at digits the loop
    // below never reaches it, and the text has no separator.
    const size_t point = next() % (digits + 1);
    for (size_t d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + next() % 10);
    }
    // The exponent runs from -30 to 20, and the cast comes first because the subtraction would
    // wrap in unsigned arithmetic. With at most 18 digits the number stays below 10^38, inside the
    // float range, so success can be asserted for each text.
    if (next() % 3 == 0) text += "E" + std::to_string(static_cast<int>(next() % 51) - 30);
    SCOPED_TRACE(text);

    std::string reader_text = text;
    if (reader_text.find('.') == reader_text.size() - 1) reader_text.pop_back();
    double expected = 0;
    // The reader gets the text without its minus, and the sign is put back afterwards. Negating a
    // zero gives -0, which the bit comparison at the end requires of a text such as -0 too.
    const char* begin = reader_text.data() + (reader_text[0] == '-' ? 1 : 0);
    ASSERT_EQ(std::from_chars(begin, reader_text.data() + reader_text.size(), expected).ec,
              std::errc());
    if (reader_text[0] == '-') expected = -expected;

    const auto result = ConvertValue(Utf8ToUtf16(text), settings);
    ASSERT_TRUE(result.ok()) << Utf8(result.error.message);
    // The expectation rounds twice, to double and then to float, as the converter must; rounding
    // the decimal straight to float can differ at a tie.
    EXPECT_EQ(FloatBits(result.value), FloatBits(static_cast<float>(expected)));
  }
}

// A text that lies exactly halfway between two floats rounds to the even
// one; a double off by its last place would tip it. Halfway points of
// floats from 2^16 to 2^40 have at most 15 digits, written plainly and as
// digits with a negative power (which divides).
TEST(ValueConversion, ShortHalfwayTextsTieToEven) {
  ConversionSettings settings;
  for (int binade = 16; binade <= 40; ++binade) {
    // These are the 23 fraction bits of the lower float. Even and odd values make the tie go down
    // and up in turn, and for 0x7FFFFF the upper neighbour is the first float of the next power of
    // two.
    for (const uint32_t step : {0u, 1u, 2u, 3u, 0x2AAAAAu, 0x555555u, 0x7FFFFEu, 0x7FFFFFu}) {
      const double low = std::ldexp(1.0 + std::ldexp(step, -23), binade);
      // Floats in this range are 2^(binade - 23) apart, so half a step is 2^(binade - 24). A
      // double holds the sum exactly.
      const double halfway = low + std::ldexp(1.0, binade - 24);
      // Below 2^24 the half step is a fraction with 24 - binade binary places and needs as many
      // decimals to be written exactly. For binade 16 and step 0 the text is 65536.00390625, with
      // 8 decimals, and the scaled form is 6553600390625E-8; both must give 65536.
      const int decimals = binade >= 24 ? 0 : 24 - binade;
      char plain[64];
      std::snprintf(plain, sizeof plain, "%.*f", decimals, halfway);
      std::string digits(plain);
      digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
      const std::string scaled = digits + "E-" + std::to_string(decimals);
      for (const std::string& text : {std::string(plain), scaled, "-" + scaled}) {
        SCOPED_TRACE(text);
        // The cast is itself a tie and goes to the even float under the default rounding mode,
        // which makes it the expected value.
        const float expected = static_cast<float>(text[0] == '-' ? -halfway : halfway);
        const auto result = ConvertValue(Utf8ToUtf16(text), settings);
        ASSERT_TRUE(result.ok()) << Utf8(result.error.message);
        EXPECT_EQ(FloatBits(result.value), FloatBits(expected));
      }
    }
  }
}

// The blanks that are skipped when reading still appear in the quoted text, while the overflow
// message quotes nothing.
TEST(ValueConversion, MessagesAreExact) {
  ConversionSettings settings;
  EXPECT_EQ(ConvertValue(u" 1E400 ", settings).error.message,
            u"' 1E400 ' is not a valid floating point value");
  EXPECT_EQ(ConvertValue(u"abc", settings).error.message,
            u"'abc' is not a valid floating point value");
  EXPECT_EQ(ConvertValue(u"1E39", settings).error.message,
            u"Floating point overflow");
}

// ---- dates -----------------------------------------------------------------

struct DateCase {
  std::u16string text;
  int current_year;
  // Days from 1 January 1970, negative before it; empty where the text is no valid date.
  std::optional<int64_t> days;
};

// A century year is a leap year only when 400 divides it, hence 29 February in 2000 but not in
// 1900 or 2100. Years run from 1 to 9999. Extra leading zeros are allowed in the month and day,
// but a year of five digits is refused.
TEST(DateConversion, ReadsYearMonthDayInTheGregorianCalendar) {
  const DateCase cases[] = {
      {u"1970/01/01", 2026, 0},
      {u"1970/1/2", 2026, 1},
      {u"1969/12/31", 2026, -1},
      {u"2017/08/07", 2026, 17385},
      {u"2000/02/29", 2026, 11016},
      {u"2004/2/29", 2026, 12477},
      {u"1900/02/29", 2026, std::nullopt},
      {u"2100/02/29", 2026, std::nullopt},
      {u"2017/02/29", 2026, std::nullopt},
      {u"2017/04/31", 2026, std::nullopt},
      {u"2017/13/01", 2026, std::nullopt},
      {u"2017/00/10", 2026, std::nullopt},
      {u"2017/01/00", 2026, std::nullopt},
      {u"2017/01/32", 2026, std::nullopt},
      {u"0001/01/01", 2026, -719162},
      {u"9999/12/31", 2026, 2932896},
      {u"0000/01/01", 2026, std::nullopt},
      {u"000/01/01", 2026, std::nullopt},
      {u"10000/01/01", 2026, std::nullopt},
      {u"2017/008/0007", 2026, 17385},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    EXPECT_EQ(DaysSince1970(c.text, c.current_year), c.days);
  }
}

// A year of one or two digits is placed in the hundred years that begin 50 before the current one:
// for 2026 that is 1976 to 2075, so 76 is 1976 and 75 is 2075. The number of digits decides, not
// the value, so 17 and 017 give different years.
TEST(DateConversion, PlacesShortYearsInTheFiftyYearWindow) {
  const DateCase cases[] = {
      {u"76/1/1", 2026, 2191},         // 1976
      {u"75/1/1", 2026, 38351},        // 2075
      {u"17/8/7", 2026, 17385},        // 2017
      {u"0/8/7", 2026, 11176},         // 2000
      {u"50/1/1", 2000, -7305},        // 1950
      {u"49/1/1", 2000, 28855},        // 2049
      {u"17/8/7", 2080, 53909},        // 2117
      {u"017/8/7", 2026, -713100},     // three digits: the year 17 itself
      {u"0017/08/07", 2026, -713100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text) + " in " + std::to_string(c.current_year));
    EXPECT_EQ(DaysSince1970(c.text, c.current_year), c.days);
  }
}

// Blanks may precede each number or end the text, but not stand between a number and its slash.
// One slash may follow the day; a second one, or a fourth number, is refused, and so are a sign
// and digits of other scripts.
TEST(DateConversion, AcceptsOnlyBlanksBeforeNumbersAndOneTrailingSlash) {
  const DateCase cases[] = {
      {u"2017/08/07/", 2026, 17385},
      {u"2017/08/07  ", 2026, 17385},
      {u"2017/08/07/ ", 2026, 17385},
      {u"  2017/ 08/  07", 2026, 17385},
      {u"2017 /08/07", 2026, std::nullopt},
      {u"2017/08 /07", 2026, std::nullopt},
      {u"2017-08-07", 2026, std::nullopt},
      {u"2017.08.07", 2026, std::nullopt},
      {u"2017/08", 2026, std::nullopt},
      {u"2017/08/", 2026, std::nullopt},
      {u"2017/08/07/01", 2026, std::nullopt},
      {u"2017/08/07//", 2026, std::nullopt},
      {u"2017/08/07x", 2026, std::nullopt},
      {u"2017//07", 2026, std::nullopt},
      {u"//", 2026, std::nullopt},
      {u"", 2026, std::nullopt},
      {u"2017/\t08/07", 2026, std::nullopt},
      {u"+2017/08/07", 2026, std::nullopt},
      {u"\u0662\u0660\u0661\u0667/08/07", 2026, std::nullopt},
      {u"02017/08/07", 2026, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    EXPECT_EQ(DaysSince1970(c.text, c.current_year), c.days);
  }
}

struct DayKeyCase {
  std::u16string field;
  int current_year;
  std::optional<uint32_t> key;
  std::u16string day_text;  // quoted in the message when the key fails
};

// The field is cut by position: the first four characters, two from the sixth on, and the last
// two, joined by slashes. The characters between are not looked at, so 2017x08x07 passes, while
// 2017/8/7 is cut into 2017, 8/ and /7 and fails. The day number times 86400 is then kept modulo
// 2^32: 2106-02-08 gives 4295030400, which wraps to 63104.
TEST(DzhDayKeyConversion, GivesSecondsSince1970ModuloTwoToThe32) {
  const DayKeyCase cases[] = {
      {u"2017-08-07", 2026, 1502064000u, u""},
      {u"2017/08/07", 2026, 1502064000u, u""},
      {u"2017.08.07", 2026, 1502064000u, u""},
      {u"2017x08x07", 2026, 1502064000u, u""},
      {u"  17-08-07", 2026, 1502064000u, u""},
      {u"  17-08-07", 2080, 362770304u, u""},
      {u"1970-01-01", 2026, 0u, u""},
      {u"1969-12-31", 2026, 4294880896u, u""},  // -86400
      {u"1900-01-01", 2026, 2085978496u, u""},
      {u"0001-01-01", 2026, 2288912640u, u""},
      {u"2106-02-07", 2026, 4294944000u, u""},
      {u"2106-02-08", 2026, 63104u, u""},
      {u"2000-02-29", 2026, 951782400u, u""},
      {u"", 2026, std::nullopt, u"//"},
      {u"7", 2026, std::nullopt, u"7//7"},
      {u"2017", 2026, std::nullopt, u"2017//17"},
      {u"2017/8/7", 2026, std::nullopt, u"2017/8///7"},
      {u"2017-02-30", 2026, std::nullopt, u"2017/02/30"},
      {u"1900-02-29", 2026, std::nullopt, u"1900/02/29"},
      {u"2017-13-01", 2026, std::nullopt, u"2017/13/01"},
      {u"abcd-ef-gh", 2026, std::nullopt, u"abcd/ef/gh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.field));
    // The current year matters here too: the field with two blanks and 17 means 2017 in 2026 but
    // 2117 in 2080.
    ConversionSettings settings;
    settings.current_year = c.current_year;
    const auto result = ConvertDzhDayKey(c.field, settings);
    ASSERT_EQ(result.ok(), c.key.has_value());
    if (c.key) {
      EXPECT_EQ(result.value, *c.key);
    } else {
      EXPECT_EQ(result.error.message, u"'" + c.day_text + u"' is not a valid date");
    }
  }
}

// All three cut parts are empty, so only the two joining slashes are left to quote.
TEST(DzhDayKeyConversion, EmptyFieldMessage) {
  EXPECT_EQ(ConvertDzhDayKey(u"", ConversionSettings{}).error.message,
            u"'//' is not a valid date");
}

TEST(DzhDayKeyConversion, DoesNotDependOnTheDecimalSeparator) {
  ConversionSettings settings;
  settings.decimal_separator = u',';
  EXPECT_EQ(ConvertDzhDayKey(u"2017-08-07", settings).value, 1502064000u);
}

}  // namespace
}  // namespace velmora
