#include "records/day_record_text.h"

#include <charconv>
#include <string>

#include "base/unicode.h"
#include "source/conversions.h"

namespace velmora {
namespace {

constexpr uint32_t kSecondsPerDay = 86400;

std::u16string TwoDigits(int value) {
  return {static_cast<char16_t>(u'0' + value / 10), static_cast<char16_t>(u'0' + value % 10)};
}

std::optional<CivilDate> OrvaneDate(uint32_t key) {
  if (key < 10000101 || key > 99991231) return std::nullopt;
  const CivilDate date{static_cast<int>(key / 10000), static_cast<int>(key / 100 % 100),
                       static_cast<int>(key % 100)};
  // The same calendar rule as the imports' date conversion; a four-digit
  // year is taken as it stands, whatever the current year.
  const std::u16string text = NumberToUtf16(date.year) + u"/" +
                              TwoDigits(date.month) + u"/" + TwoDigits(date.day);
  if (!DaysSince1970(text, date.year)) return std::nullopt;
  return date;
}

}  // namespace

std::optional<CivilDate> DateOfKey(uint32_t key, RecordKeyKind kind) {
  switch (kind) {
    case RecordKeyKind::kOrvaneDate:
      return OrvaneDate(key);
    case RecordKeyKind::kDzhSeconds:
      if (key % kSecondsPerDay != 0) return std::nullopt;
      return CivilFromDays(key / kSecondsPerDay);
    case RecordKeyKind::kUnknown:
      break;
  }
  return std::nullopt;
}

std::u16string DateText(const CivilDate& date) {
  std::u16string year = NumberToUtf16(date.year);
  if (year.size() < 4) year.insert(0, 4 - year.size(), u'0');
  return year + u"-" + TwoDigits(date.month) + u"-" + TwoDigits(date.day);
}

std::u16string KeyText(uint32_t key, RecordKeyKind kind) {
  if (const auto date = DateOfKey(key, kind)) return DateText(*date);
  const std::u16string number = u"键 " + NumberToUtf16(key);
  switch (kind) {
    case RecordKeyKind::kOrvaneDate:
      return number + u"（不是有效日期）";
    case RecordKeyKind::kDzhSeconds:
      return number + u"（不是整日的秒数）";
    case RecordKeyKind::kUnknown:
      break;
  }
  return number;
}

std::u16string ShortestValueText(float value) {
  // Without a format, to_chars gives the shortest digits that read back as
  // the same value, fixed or with an exponent, whichever is shorter.
  char buffer[32];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Utf8ToUtf16(std::string_view(buffer, static_cast<size_t>(written.ptr - buffer)));
}

}  // namespace velmora
