// The fixed texts of the location file and its folder settings: the file's
// name, the box shown when it is missing, and the refusal of a setting that
// cannot be used, each naming its line. The texts are the system's own and
// stay exactly as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/location_file.h"

namespace velmora {

// The two charting programs as the trader knows them: the window's buttons,
// the summary, the history and every message name them so.
inline constexpr char16_t kOrvaneName[] = u"Orvane";
inline constexpr char16_t kDzhName[] = u"大智慧";

inline constexpr char16_t kLocationFileName[] = u"股软位置.ini";

// Shown when the location file does not exist.
inline constexpr char16_t kLocationMissingText[] = u"股票软件安装位置信息不存在！";
inline constexpr char16_t kLocationMissingCaption[] =
    u"\"股软位置.ini\"  格式 : D:\\Orvane";

// A location file with too few lines: "List index out of bounds (5)", with
// the 0-based index of the line that is missing.
std::u16string IndexOutOfBoundsMessage(int index);

// The last sentence of each message about a folder setting that keeps an
// install from starting; the explanation after it does not say it again.
inline constexpr char16_t kNothingImportedText[] = u"本次没有导入任何数据";

// The refusal of an empty folder setting, naming the location file's line.
// `location_file` is the file the settings were read from, as it is named
// to the user.
std::u16string EmptySettingMessage(FolderSetting setting,
                                   std::u16string_view location_file = kLocationFileName);

// A setting on a line that the location file, of `line_count` lines, lacks.
std::u16string MissingSettingLineMessage(FolderSetting setting, std::u16string_view location_file,
                                         size_t line_count);

// The settings of a location file that does not exist.
std::u16string MissingLocationFileMessage(std::u16string_view location_file);

// A folder setting that names no folder: likely a typo. Nothing is created.
std::u16string MissingFolderMessage(FolderSetting setting, std::u16string_view location_file,
                                    std::u16string_view folder);

// The check's warning for an install folder without its program's own
// subfolder (t0002, userdata): likely the wrong folder, still allowed.
std::u16string UnlikelyInstallFolderWarning(FolderSetting setting,
                                            std::u16string_view location_file,
                                            std::u16string_view folder);

}  // namespace velmora
