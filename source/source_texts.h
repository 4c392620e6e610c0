// The fixed texts of the source files: the values that do not convert, the
// names and file-name parts an import refuses, and a built path that would
// leave its folder. The texts are the system's own and stay exactly as they
// are.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

std::u16string InvalidIntegerMessage(std::u16string_view text);  // "'%s' is not a valid integer value"
std::u16string InvalidFloatMessage(std::u16string_view text);    // "... floating point value"
inline constexpr char16_t kFloatOverflowText[] = u"Floating point overflow";
std::u16string InvalidDateMessage(std::u16string_view day_text);  // "'%s' is not a valid date"
inline constexpr char16_t kMarketFieldLabel[] = u"市场代码";
inline constexpr char16_t kCodeFieldLabel[] = u"股票代码";

// A market digit or code that would make a record file name reach outside
// its stock's folder.
std::u16string UnsafeFileNameMessage(std::u16string_view source_file, int line_number,
                                     std::u16string_view field_label,
                                     std::u16string_view field);

// Why a listed source file name is refused before anything is made for it.
enum class NameRefusal {
  kNotText,    // bytes that are not text (shown as \xHH)
  kSeparator,  // a "\" or "/", which would lead outside the folders
  kDotSeries,  // the DZH series would be "." or ".."
  kControl,    // a control character: a line end, a tab ... (shown as \n, \t, \xHH)
};
std::u16string RefusedSourceNameMessage(NameRefusal why, std::u16string_view shown_name);

// What follows the system's refusal of an entry that is not a regular file
// standing at the staged name of the text file `path` (a link, a folder, a
// FIFO): that it was left as it is, and what to do.
std::u16string StagedNameInTheWayText(std::u16string_view path);

// A built path that would leave its configured folder.
std::u16string OutsideFolderMessage(std::u16string_view path, std::u16string_view folder);

}  // namespace velmora
