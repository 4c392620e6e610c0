// The whole lines of `show`'s listing and their messages: the line naming
// the key encoding, a torn tail, keys that fit the other program, a file
// that shrank while it was listed. The texts are the system's own and stay
// exactly as they are; the record lines themselves are written piece by
// piece in record_file_view.cc, where each file's millions of lines go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/day_record_text.h"

namespace velmora {

// "记录文件 "…"：Orvane 的记录，键是日期数 YYYYMMDD（按文件所在的文件夹
// signals_user_N 判断）"; `by_place`: the folder told the kind, else the keys.
std::u16string KeyKindLineText(std::u16string_view path, RecordKeyKind kind, bool by_place);

// A tail of `tail_bytes` bytes (`hex`, "01 02 03") after the whole records
// of a file of `size` bytes.
std::u16string TornTailLineText(uint64_t size, size_t tail_bytes, std::u16string_view hex);

// A file in `place`'s folder whose keys look like `keys`'.
std::u16string KeysOfTheOtherProgramLineText(RecordKeyKind place, RecordKeyKind keys);

// The file had `records` whole records when its listing began, fewer now.
std::u16string ShrunkWhileListedMessage(uint64_t records);

}  // namespace velmora
