// The fixed texts of a record file's listing (`velmora-install show`, the
// 查看股票 window's notes): the line that names the key encoding, the
// summary's pieces, a record line's note and the CSV form's notes. The
// listing is written a piece at a time, so most of these are the pieces
// around a number or a day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/day_record_text.h"

namespace velmora {

// How the key encoding of a record file was told.
enum class KeyKindCue {
  kNone,      // neither the place nor the keys tell
  kPlace,     // the file lies in a signals_user_N folder, or below selfdata
  kKeyRange,  // most keys are dates YYYYMMDD, or most are whole days in seconds
};

// "Orvane" or "大智慧".
std::u16string ListingProgramName(RecordKeyKind kind);

// "记录文件 "…"：Orvane 的记录，键是日期数 YYYYMMDD（按文件所在的文件夹 signals_user_N 判断）".
std::u16string KeyKindLine(std::u16string_view path, RecordKeyKind kind, KeyKindCue cue);

// Why a listing stopped: the file lost records while it was listed.
std::u16string ShrunkWhileListedText(uint64_t records);

// "文件长 13 字节，不是8的整数倍：最后 5 个字节（01 02 03 04 05）不足一条记录，没有显示\n".
std::u16string TornTailLine(uint64_t size, size_t tail_bytes, std::u16string_view tail_hex);

// "注意：此文件在Orvane的文件夹里，但它的键更像大智慧的秒数\n".
std::u16string KeysOfTheOtherProgramLine(RecordKeyKind place_kind, RecordKeyKind keys_kind);

// Between the items of a list ("第 1、6 条").
inline constexpr char16_t kListSeparator[] = u"、";
// After the last item of a list cut short.
inline constexpr char16_t kListCutShort[] = u"等";

// The summary: "共 40 条记录，日期从 2017-08-01 到 2017-09-25；重复的日期 2 个：
// 2017-08-07（第 5、6 条）、…；顺序颠倒 1 处：第 9 条 2017-08-03 早于第 8 条 2017-08-04".
inline constexpr char16_t kRecordCountBefore[] = u"共 ";
inline constexpr char16_t kRecordCountAfter[] = u" 条记录";
inline constexpr char16_t kDaysFrom[] = u"，日期从 ";
inline constexpr char16_t kDaysTo[] = u" 到 ";
inline constexpr char16_t kNoRepeatedOrDescendingDays[] = u"；没有重复或顺序颠倒的日期";
inline constexpr char16_t kRepeatedDaysBefore[] = u"；重复的日期 ";
inline constexpr char16_t kRepeatedDaysAfter[] = u" 个：";
inline constexpr char16_t kDayNumbersOpen[] = u"（第 ";
inline constexpr char16_t kDayNumbersClose[] = u" 条）";
// After the first numbers of a day with many records: " 条等，共 4000 条）".
std::u16string DayNumbersCutShortClose(uint64_t records);
inline constexpr char16_t kDescentsBefore[] = u"；顺序颠倒 ";
inline constexpr char16_t kDescentsAfter[] = u" 处：";
inline constexpr char16_t kRecordNumberBefore[] = u"第 ";
inline constexpr char16_t kRecordNumberAfter[] = u" 条 ";
inline constexpr char16_t kEarlierThanRecord[] = u" 早于第 ";

// A record line's note: "2017-08-08 9  （与第 2 条日期重复，早于前一条）".
inline constexpr char16_t kNoteOpen[] = u"  （";
inline constexpr char16_t kSameDayAsBefore[] = u"与第 ";
inline constexpr char16_t kSameDayAsAfter[] = u" 条日期重复";
inline constexpr char16_t kEarlierThanPrevious[] = u"早于前一条";
inline constexpr char16_t kAlsoEarlierThanPrevious[] = u"，早于前一条";
inline constexpr char16_t kNoteClose[] = u"）";

// The CSV form's notes: "duplicate of 1;earlier than 2".
inline constexpr char16_t kCsvDuplicateOf[] = u"duplicate of ";
inline constexpr char16_t kCsvEarlierThan[] = u"earlier than ";
inline constexpr char16_t kCsvAlsoEarlierThan[] = u";earlier than ";

}  // namespace velmora
