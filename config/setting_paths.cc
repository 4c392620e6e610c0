/*
 * Makes a path from a setting by text work alone, without asking whether it exists. SettingPath
 * removes the quotes before testing for a root, since a leading quote would make "D:\Data" look
 * relative.
 */
#include "config/setting_paths.h"

#include "base/text_helpers.h"

namespace velmora {
namespace {

}  // namespace

std::u16string UnquotedSetting(std::u16string_view setting) {
  // The length test keeps a lone quote from counting as both ends.
  if (setting.size() >= 2 && setting.front() == u'"' && setting.back() == u'"') {
    setting = TrimControls(setting.substr(1, setting.size() - 2));
  }
  return std::u16string(setting);
}

bool IsRelativePath(std::u16string_view path) {
  if (path.empty()) return false;
  if (IsPathSeparator(path[0])) return false;
  const char16_t first = path[0];
  const bool letter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
  // A letter and colon are enough, so "D:data" is left as it is.
  return !(letter && path.size() >= 2 && path[1] == u':');
}

std::u16string FolderOf(std::u16string_view file_path) {
  const size_t last = file_path.find_last_of(u"\\/");
  if (last == std::u16string_view::npos) return {};
  return std::u16string(file_path.substr(0, last + 1));
}

std::u16string SettingPath(std::u16string_view setting, std::u16string_view location_path) {
  std::u16string path = UnquotedSetting(setting);
  if (IsRelativePath(path)) path = FolderOf(location_path) + path;
  return path;
}

}  // namespace velmora
