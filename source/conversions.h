// The pure conversions of source-line fields: the Orvane date read as a
// 32-bit integer, the value text to single precision, and the DZH day key.
// No OS calls; the locale's decimal separator and the current year come in
// as plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/result.h"

namespace velmora {

struct ConversionSettings {
  char16_t decimal_separator = u'.';  // the user's locale setting
  int current_year = 2026;            // for two-digit years
};

// The settings as they are now: `decimal_separator` as the caller read it
// from the user's locale, and the local calendar year of this moment.
ConversionSettings ConversionSettingsNow(char16_t decimal_separator);

// Leading blanks, an optional sign, then decimal digits (fitting a signed
// 32-bit integer) or, after "$", "x", "X", "0x" or "0X", at most 8
// significant hexadecimal digits; nothing may follow. The result is the
// 32-bit pattern. Else "'%s' is not a valid integer value".
Result<uint32_t> ConvertIntegerKey(std::u16string_view text);

// Blanks, optional sign, digits, optional decimal separator and digits,
// optional exponent (E/e, optional sign, digits that may be missing),
// blanks. Out of the double range: "'%s' is not a valid floating point
// value"; beyond single precision: "Floating point overflow"; too small
// becomes 0 or a subnormal.
Result<float> ConvertValue(std::u16string_view text,
                              const ConversionSettings& settings);

// The DZH day key of a date field: the day text (first 4 characters, "/",
// characters 6-7, "/", the last 2) read year/month/day whatever the locale,
// then seconds from 1970-01-01 to that day, modulo 2^32. Else
// "'%s' is not a valid date" with the day text.
Result<uint32_t> ConvertDzhDayKey(std::u16string_view date_field,
                                     const ConversionSettings& settings);

// Reads "Y/M/D": three numbers of 1 to 4 digits, blanks allowed before each,
// "/" between them, a trailing "/" and trailing blanks allowed; a 1- or
// 2-digit year is placed within the 50 years around the current year; the
// date must exist, years 1 to 9999. Gives the days since 1970-01-01.
std::optional<int64_t> DaysSince1970(std::u16string_view day_text,
                                     int current_year);

// The days of `month` (1 to 12) in `year` by the proleptic Gregorian rule
// that DaysSince1970 checks dates against.
int DaysInMonth(int year, int month);

}  // namespace velmora
