// The proleptic Gregorian calendar both ways: a date as days from
// 1970-01-01 and back. The imports turn a source line's date into a DZH
// key with the first; the record listing and the check turn a key back
// into a date with the second.
#pragma once

#include <cstdint>

namespace velmora {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const CivilDate& other) const {
    return year == other.year && month == other.month && day == other.day;
  }
};

// Days from 1970-01-01 to `year`-`month`-`day` (negative before it). The
// date is not checked: month 1 to 12 and a day of that month are the
// caller's to ensure.
int64_t DaysFromCivil(int year, int month, int day);

// The date `days` after 1970-01-01.
CivilDate CivilFromDays(int64_t days);

}  // namespace velmora
