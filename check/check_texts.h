// The fixed texts of the check: its wording of what an install would stop
// at, its warnings and its last line. The texts are the system's own and
// stay exactly as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/location_file.h"

namespace velmora {

// "记录文件 ... 不是8的整数倍" as the check words it: the install would stop
// at this file.
std::u16string CheckBrokenRecordFileMessage(std::u16string_view path, uint64_t size);

// A market digit or code that an import refuses as a file-name part.
std::u16string CheckUnsafeFileNameMessage(std::u16string_view field_label,
                                          std::u16string_view field);

// The check's last line, the counts grouped ("接受 2,500,050 行"); the
// header lines (a file's first line naming its columns) are told apart from
// the lines skipped, and only when there are any.
std::u16string CheckSummaryText(uint64_t files, uint64_t accepted_lines, uint64_t skipped_lines,
                                uint64_t problems, uint64_t header_lines = 0);

// Before a problem's explanation, on the line after the problem.
inline constexpr char16_t kCheckExplanationIndent[] = u"  ";

// Before a warning's message where the check prints it.
inline constexpr char16_t kCheckWarningPrefix[] = u"警告：";

// A day the record file holds with another value than the line's: the
// install skips the line's value.
std::u16string DifferentValueWarning(std::u16string_view path, std::u16string_view date,
                                     float kept, float skipped);

// Numbered source files (in list order) that install into one user folder.
std::u16string SharedUserFolderWarning(const std::vector<std::u16string>& names,
                                       std::u16string_view user_folder);

// A source file of `lines` lines, none through the line gate.
std::u16string NoAcceptedLineWarning(uint64_t lines);
inline constexpr char16_t kEmptyValueWarning[] = u"数值为空，将按 0 安装";

// A market digit other than 0 and 1, a code of other than six digits:
// the record file `record_name` is made all the same.
std::u16string OddMarketWarning(std::u16string_view market, std::u16string_view record_name);
std::u16string OddCodeWarning(std::u16string_view code, std::u16string_view record_name);

// A stock and day that line `first_line` of the same source file gave
// already, with `first_value`; `same` when the values are the same bytes.
std::u16string RepeatedDayWarning(int first_line, std::u16string_view record_name,
                                  std::u16string_view date, float first_value, float value,
                                  bool same);

// What the line warnings only counted are, for UntoldWarningsLine.
inline constexpr char16_t kDifferentValueKind[] = u"已有不同数值、安装会跳过";
inline constexpr char16_t kEmptyValueKind[] = u"数值为空、将按 0 安装";
inline constexpr char16_t kOddMarketKind[] = u"市场代码不是 0 或 1";
inline constexpr char16_t kOddCodeKind[] = u"股票代码不是 6 位数字";
inline constexpr char16_t kRepeatedDayKind[] = u"与本文件前面的行是同一只股票的同一日期";

// The line warnings of one kind a source file has beyond those told.
std::u16string UntoldWarningsLine(uint64_t untold, std::u16string_view kind);

// After the check's last line when there are warnings.
std::u16string CheckWarningsCountText(uint64_t warnings);

// The folder findings (check/folder_findings.h), one line each.

// An install folder without its program's own folder: `warning` is the
// location file's warning of it, `made` the folder the install would make,
// `parent` the folder above when the line names the program's own folder
// itself (…\Orvane\t0002), else empty.
std::u16string ProgramFolderFindingText(std::u16string warning, FolderSetting setting,
                                        std::u16string_view made, std::u16string_view parent);
// A file that is no .txt file; `spreadsheet` for .csv, .xls, .xlsx.
std::u16string NotReadFindingText(std::u16string_view name, bool spreadsheet);
// A numbered name whose number is no user folder number (1 to 999, no
// leading 0): it installs into `user_folder` all the same.
std::u16string OddNumberFindingText(std::u16string_view name, std::u16string_view user_folder);
// A name like one stock's code; `made` is the user folder (`numbered`) or
// the DZH series the file becomes.
std::u16string StockCodeNameFindingText(std::u16string_view name, std::u16string_view made,
                                        bool numbered);
// A name ending in two extensions: it becomes the DZH series `series`;
// `mended` is the name meant.
std::u16string DoubledExtensionFindingText(std::u16string_view name, std::u16string_view series,
                                           std::u16string_view mended);
// A "DZH_" copy whose numbered source file is gone.
std::u16string StaleCopyFindingText(std::u16string_view name, std::u16string_view source);

// The waiting source files before each command: their number, or a
// heading before their names.
std::u16string WaitingFilesCountText(size_t files, std::u16string_view source_dir);
std::u16string WaitingFilesHeading(std::u16string_view source_dir);

// After the check's last line when there are folder findings.
std::u16string CheckFindingsCountText(uint64_t findings);

}  // namespace velmora
