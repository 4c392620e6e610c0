// Day records as a person reads them: the day a key stands for, in either
// of the two key encodings, and a value as the shortest text that reads
// back as the same single-precision number. Used wherever a record is
// shown rather than installed (the record file listing, the check's
// warnings).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/calendar.h"

namespace velmora {

// What a record file's keys mean.
enum class RecordKeyKind {
  kUnknown,
  kOrvaneDate,  // the date as the decimal number YYYYMMDD (20170807)
  kDzhSeconds,  // seconds from 1970-01-01 00:00 to 00:00 of the day (1502064000)
};

// The day `key` stands for, or nothing when it stands for none: an Orvane
// key that is not an existing date of eight digits (10000101 to 99991231),
// a DZH key that is not a whole number of days, any key of an unknown kind.
std::optional<CivilDate> DateOfKey(uint32_t key, RecordKeyKind kind);

// "YYYY-MM-DD".
std::u16string DateText(const CivilDate& date);

// The key as a reader should see it: its date, or, when it stands for no
// day, the number itself with the reason ("键 20171345（不是有效日期）").
std::u16string KeyText(uint32_t key, RecordKeyKind kind);

// The shortest text, with "." as the decimal point and an exponent where
// that is shorter ("0.1", "1e-45", "3.4028235e+38", "-0"), that converts
// back to exactly this single-precision value; "nan", "inf" and "-inf" for
// what no source line can give.
std::u16string ShortestValueText(float value);

// The same three texts added to the end of `text`, for a listing of many
// records that builds no string for each.
void AppendDateText(const CivilDate& date, std::u16string& text);
void AppendKeyText(uint32_t key, RecordKeyKind kind, std::u16string& text);
void AppendShortestValueText(float value, std::u16string& text);

}  // namespace velmora
