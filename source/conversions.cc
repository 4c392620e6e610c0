#include "source/conversions.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <system_error>

#include "base/calendar.h"
#include "base/text_helpers.h"
#include "source/source_files.h"
#include "source/source_texts.h"

namespace velmora {
namespace {

constexpr char16_t kBlank = u' ';

size_t SkipBlanks(std::u16string_view text, size_t pos) {
  while (pos < text.size() && text[pos] == kBlank) ++pos;
  return pos;
}

size_t SkipDigits(std::u16string_view text, size_t pos) {
  while (pos < text.size() && IsAsciiDigit(text[pos])) ++pos;
  return pos;
}

// ---- integer key ----------------------------------------------------------

// Reads the digits of `text` from `pos` to its end; false when there are
// none, when anything else follows, or when the magnitude exceeds `limit`.
bool ReadMagnitude(std::u16string_view text, size_t pos, bool hex,
                   uint64_t limit, uint64_t& magnitude) {
  if (pos >= text.size()) return false;
  const uint64_t base = hex ? 16 : 10;
  magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = hex ? HexDigitValue(text[pos])
                          : (IsAsciiDigit(text[pos]) ? text[pos] - u'0' : -1);
    if (digit < 0) return false;
    // Leading zeros never overflow, so "$000000001" still has one digit.
    magnitude = magnitude * base + static_cast<uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  return true;
}

std::optional<uint32_t> ParseIntegerKey(std::u16string_view text) {
  size_t pos = SkipBlanks(text, 0);
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    negative = text[pos] == u'-';
    ++pos;
  }
  bool hex = false;
  if (pos < text.size() &&
      (text[pos] == u'$' || text[pos] == u'x' || text[pos] == u'X')) {
    hex = true;
    pos += 1;
  } else if (pos + 1 < text.size() && text[pos] == u'0' &&
             (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
    hex = true;
    pos += 2;
  }
  // Decimal keeps to the signed 32-bit range; hexadecimal may use all 32 bits.
  const uint64_t limit = hex ? 0xFFFFFFFFull
                             : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t magnitude = 0;
  if (!ReadMagnitude(text, pos, hex, limit, magnitude)) return std::nullopt;
  const uint32_t pattern = static_cast<uint32_t>(magnitude);
  return negative ? static_cast<uint32_t>(0u - pattern) : pattern;
}

// ---- floating-point value -------------------------------------------------

// An accepted value text as significant digits d1 d2 d3 ... (the integer
// digits followed by the kept fraction digits, without leading or trailing
// zeros) and the decimal exponent of d1: the number is d1.d2d3... x
// 10^exponent10.
struct DecimalNumber {
  bool negative = false;
  bool is_zero = true;
  std::u16string_view int_digits;   // the significant part of each
  std::u16string_view frac_digits;
  int64_t exponent10 = 0;
};

// Exponents this large decide the outcome by themselves; capping them keeps
// the arithmetic on the digit counts within int64.
constexpr int64_t kExponentCap = int64_t{1} << 40;

// Reads an exponent's optional sign and digits (which may be missing).
size_t ReadExponent(std::u16string_view text, size_t pos, int64_t& exponent) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    negative = text[pos] == u'-';
    ++pos;
  }
  int64_t value = 0;
  for (; pos < text.size() && IsAsciiDigit(text[pos]); ++pos) {
    if (value < kExponentCap) value = value * 10 + (text[pos] - u'0');
  }
  exponent = negative ? -value : value;
  return pos;
}

// Splits `text` into sign, digits and exponent; false for any text outside
// the accepted form.
bool ParseDecimalNumber(std::u16string_view text, char16_t separator,
                        DecimalNumber& number) {
  size_t pos = SkipBlanks(text, 0);
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    number.negative = text[pos] == u'-';
    ++pos;
  }
  const size_t int_begin = pos;
  pos = SkipDigits(text, pos);
  const size_t int_end = pos;
  bool has_separator = false;
  size_t frac_begin = pos;
  if (pos < text.size() && text[pos] == separator) {
    has_separator = true;
    frac_begin = ++pos;
    pos = SkipDigits(text, pos);
  }
  const size_t frac_end = pos;
  if (int_begin == int_end && !has_separator) return false;
  int64_t exponent = 0;
  if (pos < text.size() && (text[pos] == u'E' || text[pos] == u'e')) {
    pos = ReadExponent(text, pos + 1, exponent);
  }
  if (SkipBlanks(text, pos) != text.size()) return false;

  constexpr auto npos = std::u16string_view::npos;
  const std::u16string_view int_digits =
      text.substr(int_begin, int_end - int_begin);
  const std::u16string_view frac_digits =
      text.substr(frac_begin, frac_end - frac_begin);
  const size_t int_lead = int_digits.find_first_not_of(u'0');
  const size_t frac_last = frac_digits.find_last_not_of(u'0');
  if (int_lead != npos) {
    number.int_digits = int_digits.substr(int_lead);
    number.frac_digits = frac_digits.substr(0, frac_last + 1);  // npos + 1 is 0
    if (number.frac_digits.empty()) {
      number.int_digits = number.int_digits.substr(
          0, number.int_digits.find_last_not_of(u'0') + 1);
    }
    number.exponent10 =
        exponent + static_cast<int64_t>(int_digits.size() - int_lead) - 1;
    number.is_zero = false;
  } else if (frac_last != npos) {
    const size_t frac_lead = frac_digits.find_first_not_of(u'0');
    number.frac_digits = frac_digits.substr(frac_lead, frac_last + 1 - frac_lead);
    number.exponent10 = exponent - static_cast<int64_t>(frac_lead) - 1;
    number.is_zero = false;
  }
  return true;
}

// More significant digits than any double's halfway point needs (767); the
// rest is folded into one sticky digit, which keeps the rounding exact.
constexpr size_t kMaxDigits = 800;

// The usual value text, with up to 15 significant digits and a power of ten
// up to 22, is converted without the general reader: the digits and the
// power are exact doubles, so one multiplication or division rounds
// correctly, to the same double the reader gives. nullopt for other texts.
std::optional<double> ToDoubleExactly(const DecimalNumber& number) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int64_t kMaxPower = 22;
  constexpr size_t kMaxExactDigits = 15;  // 10^15 < 2^53
  const size_t digit_count = number.int_digits.size() + number.frac_digits.size();
  if (digit_count > kMaxExactDigits) return std::nullopt;
  const int64_t power = number.exponent10 - static_cast<int64_t>(digit_count) + 1;
  if (power < -kMaxPower || power > kMaxPower) return std::nullopt;
  uint64_t digits = 0;
  for (const std::u16string_view part : {number.int_digits, number.frac_digits}) {
    for (const char16_t c : part) digits = digits * 10 + static_cast<uint64_t>(c - u'0');
  }
  const double magnitude = power >= 0 ? static_cast<double>(digits) * kPowersOfTen[power]
                                      : static_cast<double>(digits) / kPowersOfTen[-power];
  return number.negative ? -magnitude : magnitude;
}

// The number correctly rounded to double. Below the double range gives a
// signed zero; nullopt when it lies beyond the double range.
std::optional<double> ToDouble(const DecimalNumber& number) {
  const double zero = number.negative ? -0.0 : 0.0;
  if (number.is_zero) return zero;
  // Leading digit at 10^309 or above is beyond DBL_MAX; at 10^-326 or below
  // it is less than half the smallest subnormal.
  if (number.exponent10 > DBL_MAX_10_EXP) return std::nullopt;
  if (number.exponent10 < -326) return zero;
  if (const std::optional<double> exact = ToDoubleExactly(number)) return *exact;

  // "-d.ddd...e-N" in ASCII for the locale-independent reader.
  char buffer[kMaxDigits + 32];
  size_t length = 0;
  if (number.negative) buffer[length++] = '-';
  size_t written = 0;
  bool truncated = false;
  auto put_digits = [&](std::u16string_view digits) {
    for (char16_t c : digits) {
      if (written == kMaxDigits) {
        truncated = true;  // the last digit is non-zero, so something is lost
        return;
      }
      buffer[length++] = static_cast<char>(c);
      if (++written == 1) buffer[length++] = '.';
    }
  };
  put_digits(number.int_digits);
  put_digits(number.frac_digits);
  if (truncated) buffer[length++] = '1';
  buffer[length++] = 'e';
  const auto exp_result = std::to_chars(buffer + length, buffer + sizeof buffer,
                                        number.exponent10);
  length = static_cast<size_t>(exp_result.ptr - buffer);

  double value = 0.0;
  const auto result = std::from_chars(buffer, buffer + length, value);
  if (result.ec == std::errc::result_out_of_range) {
    // The reader reports overflow and underflow alike; the magnitude tells.
    if (number.exponent10 >= DBL_MAX_10_EXP) return std::nullopt;
    return zero;
  }
  if (result.ec != std::errc() || std::isinf(value)) return std::nullopt;
  return value;
}

// The usual value text in one pass: an optional sign, then at most 15
// digits with at most one decimal separator among them, nothing else. The
// digits and the power of ten are exact doubles, so the one division
// rounds to the same double ToDouble gives. nullopt for any other text.
std::optional<double> ToDoublePlainly(std::u16string_view text, char16_t separator) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMaxDigits = 15;  // 10^15 < 2^53
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    negative = text[pos] == u'-';
    ++pos;
  }
  uint64_t digits = 0;
  int count = 0;
  int fraction = -1;  // digits after the separator; -1 before it
  for (; pos < text.size(); ++pos) {
    const char16_t c = text[pos];
    if (IsAsciiDigit(c)) {
      if (++count > kMaxDigits) return std::nullopt;
      digits = digits * 10 + static_cast<uint64_t>(c - u'0');
      if (fraction >= 0) ++fraction;
    } else if (c == separator && fraction < 0) {
      fraction = 0;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0) return std::nullopt;
  const double magnitude = fraction > 0 ? static_cast<double>(digits) / kPowersOfTen[fraction]
                                        : static_cast<double>(digits);
  return negative ? -magnitude : magnitude;
}

// Doubles from here up round to infinity as floats: FLT_MAX plus half its
// last place, the halfway point rounding to the even neighbour 2^128.
constexpr double kFloatOverflowEdge = 0x1.ffffffp+127;

}  // namespace

ConversionSettings ConversionSettingsNow(char16_t decimal_separator) {
  ConversionSettings settings;
  settings.decimal_separator = decimal_separator;
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now)) settings.current_year = local->tm_year + 1900;
  return settings;
}

Result<uint32_t> ConvertIntegerKey(std::u16string_view text) {
  if (const auto key = ParseIntegerKey(text)) return Succeeded(*key);
  return Failed<uint32_t>(Error{0, InvalidIntegerMessage(text)});
}

Result<float> ConvertValue(std::u16string_view text,
                              const ConversionSettings& settings) {
  std::optional<double> value = ToDoublePlainly(text, settings.decimal_separator);
  DecimalNumber number;
  if (!value && ParseDecimalNumber(text, settings.decimal_separator, number)) {
    value = ToDouble(number);
  }
  if (!value) {
    return Failed<float>(Error{0, InvalidFloatMessage(text)});
  }
  const double magnitude = std::fabs(*value);
  if (magnitude >= kFloatOverflowEdge) {
    return Failed<float>(Error{0, kFloatOverflowText});
  }
  // Converting a double beyond FLT_MAX is undefined even when it would round
  // down to it, so that last half place is mapped explicitly.
  if (magnitude > FLT_MAX) return Succeeded(*value < 0 ? -FLT_MAX : FLT_MAX);
  return Succeeded(static_cast<float>(*value));
}

// ---- dates ----------------------------------------------------------------

namespace {

// Reads blanks and then 1 to 4 digits; false otherwise.
bool ReadDateNumber(std::u16string_view text, size_t& pos, int& value,
                    int& digit_count) {
  pos = SkipBlanks(text, pos);
  const size_t begin = pos;
  value = 0;
  while (pos < text.size() && IsAsciiDigit(text[pos]) && pos - begin < 4) {
    value = value * 10 + (text[pos] - u'0');
    ++pos;
  }
  digit_count = static_cast<int>(pos - begin);
  return digit_count > 0 && (pos >= text.size() || !IsAsciiDigit(text[pos]));
}

bool ReadSeparator(std::u16string_view text, size_t& pos) {
  if (pos >= text.size() || text[pos] != u'/') return false;
  ++pos;
  return true;
}

// A 1- or 2-digit year lands in the hundred years that begin 50 years before
// the current one.
int PlaceShortYear(int year, int current_year) {
  const int threshold = current_year - 50;
  year += (threshold / 100) * 100;
  if (year < threshold) year += 100;
  return year;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The day text lives in a small buffer: it is built for every DZH line.
struct DayText {
  char16_t chars[10];
  size_t size = 0;

  void Append(std::u16string_view piece) {
    for (char16_t c : piece) chars[size++] = c;
  }
  std::u16string_view view() const { return {chars, size}; }
};

DayText DzhDayText(std::u16string_view field) {
  DayText text;
  text.Append(Slice(field, 1, 4));
  text.Append(u"/");
  text.Append(Slice(field, 6, 2));
  text.Append(u"/");
  text.Append(LastTwo(field));
  return text;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30,
                                    31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<int64_t> DaysSince1970(std::u16string_view day_text,
                                     int current_year) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0;
  int year_digits = 0, month_digits = 0, day_digits = 0;
  if (!ReadDateNumber(day_text, pos, year, year_digits) ||
      !ReadSeparator(day_text, pos) ||
      !ReadDateNumber(day_text, pos, month, month_digits) ||
      !ReadSeparator(day_text, pos) ||
      !ReadDateNumber(day_text, pos, day, day_digits)) {
    return std::nullopt;
  }
  if (pos < day_text.size() && day_text[pos] == u'/') ++pos;
  if (SkipBlanks(day_text, pos) != day_text.size()) return std::nullopt;

  if (year_digits <= 2) year = PlaceShortYear(year, current_year);
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return DaysFromCivil(year, month, day);
}

Result<uint32_t> ConvertDzhDayKey(std::u16string_view date_field,
                                     const ConversionSettings& settings) {
  const DayText day_text = DzhDayText(date_field);
  const auto days = DaysSince1970(day_text.view(), settings.current_year);
  if (!days) return Failed<uint32_t>(Error{0, InvalidDateMessage(day_text.view())});
  // Days before 1970 wrap around: the key is the seconds modulo 2^32.
  const int64_t seconds = *days * 86400;
  return Succeeded(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
}

}  // namespace velmora
