#include "records/day_record_text.h"

#include <charconv>
#include <string>

#include "base/unicode.h"
#include "records/record_texts.h"
#include "source/conversions.h"

namespace velmora {
namespace {

constexpr uint32_t kSecondsPerDay = 86400;

void AppendTwoDigits(int value, std::u16string& text) {
  text += static_cast<char16_t>(u'0' + value / 10);
  text += static_cast<char16_t>(u'0' + value % 10);
}

std::optional<CivilDate> OrvaneDate(uint32_t key) {
  if (key < 10000101 || key > 99991231) return std::nullopt;
  const CivilDate date{static_cast<int>(key / 10000), static_cast<int>(key / 100 % 100),
                       static_cast<int>(key % 100)};
  // The same calendar rule as the imports' date conversion, which takes a
  // four-digit year as it stands, whatever the current year.
  if (date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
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
  std::u16string text;
  AppendDateText(date, text);
  return text;
}

std::u16string KeyText(uint32_t key, RecordKeyKind kind) {
  std::u16string text;
  AppendKeyText(key, kind, text);
  return text;
}

std::u16string ShortestValueText(float value) {
  std::u16string text;
  AppendShortestValueText(value, text);
  return text;
}

void AppendDateText(const CivilDate& date, std::u16string& text) {
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof digits, date.year).ptr;
  const auto count = static_cast<size_t>(end - digits);
  if (count < 4) text.append(4 - count, u'0');
  AppendAscii(std::string_view(digits, count), text);
  text += u'-';
  AppendTwoDigits(date.month, text);
  text += u'-';
  AppendTwoDigits(date.day, text);
}

void AppendKeyText(uint32_t key, RecordKeyKind kind, std::u16string& text) {
  if (const auto date = DateOfKey(key, kind)) return AppendDateText(*date, text);
  text += kKeyWord;
  AppendNumber(key, text);
  switch (kind) {
    case RecordKeyKind::kOrvaneDate:
      text += kNotADateNote;
      return;
    case RecordKeyKind::kDzhSeconds:
      text += kNotWholeDaysNote;
      return;
    case RecordKeyKind::kUnknown:
      break;
  }
}

void AppendShortestValueText(float value, std::u16string& text) {
  // Without a format, to_chars gives the shortest digits that read back as
  // the same value, fixed or with an exponent, whichever is shorter.
  char buffer[32];
  const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // Only ASCII: digits, ".", "-", "+", "e" and the letters of nan and inf.
  AppendAscii(std::string_view(buffer, static_cast<size_t>(end - buffer)), text);
}

}  // namespace velmora
