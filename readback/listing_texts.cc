/*
 * Builds the Chinese texts shown around the listing of a record file, from values the callers have
 * already worked out. The torn-tail and other-program lines bring their own line end; the other
 * texts leave it to the caller.
 */
#include "readback/listing_texts.h"

#include "base/unicode.h"
#include "config/config_texts.h"
#include "os/os.h"

namespace velmora {

// Every kind but kOrvaneDate gets the DZH name, kUnknown included, so callers should settle an
// unknown kind first, as KeyKindLine does by returning early.
std::u16string ListingProgramName(RecordKeyKind kind) {
  return kind == RecordKeyKind::kOrvaneDate ? kOrvaneName : kDzhName;
}

std::u16string KeyKindLine(std::u16string_view path, RecordKeyKind kind, KeyKindCue cue) {
  std::u16string line = u"记录文件 \"" + PathForDisplay(path) + u"\"：";
  if (kind == RecordKeyKind::kUnknown) {
    return line +
           u"无法判断键的种类（文件不在 signals_user_N 或 selfdata 文件夹里，键的数值也不能说明），"
           u"键按原数显示";
  }
  line += kind == RecordKeyKind::kOrvaneDate ? u"Orvane 的记录，键是日期数 YYYYMMDD"
                                             : u"大智慧的记录，键是从 1970-01-01 起的秒数";
  if (cue == KeyKindCue::kPlace) {
    line += kind == RecordKeyKind::kOrvaneDate ? u"（按文件所在的文件夹 signals_user_N 判断）"
                                               : u"（按文件所在的文件夹 selfdata 判断）";
  } else {
    line += u"（按键的数值范围判断）";
  }
  return line;
}

std::u16string ShrunkWhileListedText(uint64_t records) {
  return u"文件在列出的过程中变短了，原有 " + NumberToUtf16(records) + u" 条完整的记录，没有列完";
}

std::u16string DayNumbersCutShortClose(uint64_t records) {
  return u" 条等，共 " + NumberToUtf16(records) + u" 条）";
}

// The caller supplies the remainder: a size of 20 goes with tail_bytes 4, two whole records of 8
// bytes and 4 left over.
std::u16string TornTailLine(uint64_t size, size_t tail_bytes, std::u16string_view tail_hex) {
  return u"文件长 " + NumberToUtf16(size) + u" 字节，不是8的整数倍：最后 " +
         NumberToUtf16(tail_bytes) + u" 个字节（" + std::u16string(tail_hex) +
         u"）不足一条记录，没有显示\n";
}

std::u16string KeysOfTheOtherProgramLine(RecordKeyKind place_kind, RecordKeyKind keys_kind) {
  return u"注意：此文件在" + ListingProgramName(place_kind) + u"的文件夹里，但它的键更像" +
         ListingProgramName(keys_kind) +
         (keys_kind == RecordKeyKind::kOrvaneDate ? u"的日期数 YYYYMMDD" : u"的秒数") + u"\n";
}

}  // namespace velmora
