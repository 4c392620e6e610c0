// How a folder setting of the location file becomes a path: a setting
// wrapped in one pair of double quotes (as Explorer's "copy as path" gives
// it) is read without them, and a relative setting is read relative to the
// location file's own folder, not the current folder (a scheduled task
// starts in the system folder). Pure text functions.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// `setting` (already trimmed) without one pair of surrounding double
// quotes, and trimmed again inside them.
std::u16string UnquotedSetting(std::u16string_view setting);

// True unless the path starts at a root: a drive ("D:"), a separator ("\",
// "/", and so "\\server\share").
bool IsRelativePath(std::u16string_view path);

// The folder of `file_path`, with its trailing separator; empty when it
// names no folder.
std::u16string FolderOf(std::u16string_view file_path);

// The setting as a path: unquoted, and a relative one put after the folder
// of `location_path`. An empty setting stays empty.
std::u16string SettingPath(std::u16string_view setting, std::u16string_view location_path);

}  // namespace velmora
