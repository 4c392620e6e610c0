// The fixed texts of the record files: one whose length is no multiple of
// 8, an append that could not finish or met another program's change, and
// a key that names no day.
// The texts are the system's own and stay exactly as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/result.h"

namespace velmora {

std::u16string BrokenRecordFileMessage(std::u16string_view path, uint64_t size);
std::u16string IncompleteWriteMessage(std::u16string_view path, const Error& error);
std::u16string TornRecordFileMessage(std::u16string_view path, const Error& error);
std::u16string UnclosedRecordFileMessage(std::u16string_view path, const Error& error);
std::u16string ChangedRecordFileMessage(std::u16string_view path);

// Another program changed the record file during the append, and the new
// records that went in behind its bytes could not be taken out again.
std::u16string ChangedRecordFileKeptMessage(std::u16string_view path, const Error& error);

// A key that names no day, as a record's text shows it: "键 20170832（不是有效日期）",
// "键 1502064001（不是整日的秒数）".
inline constexpr char16_t kKeyWord[] = u"键 ";
inline constexpr char16_t kNotADateNote[] = u"（不是有效日期）";
inline constexpr char16_t kNotWholeDaysNote[] = u"（不是整日的秒数）";

// The reason given when a write took fewer bytes than it was given.
inline constexpr char16_t kShortWriteText[] = u"写入的字节数少于应写的字节数，磁盘可能已满";

}  // namespace velmora
