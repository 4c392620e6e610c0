/*
 * Decides whether a folder setting can be used and picks the message that fits the cause. Both
 * checks work on settings already read and ask the Os only whether folders exist. The warning
 * stays empty for a setting that the problem check refuses, so the two never report on the same
 * setting together.
 */
#include "config/folder_checks.h"

#include "base/text_helpers.h"
#include "config/config_texts.h"
#include "config/record_folders.h"

namespace velmora {
namespace {

// The location file as messages name it.
std::u16string LocationLabel(const SettingsOrigin& origin) {
  return origin.path.empty() ? std::u16string(kLocationFileName) : origin.path;
}

}  // namespace

Error FolderSettingProblem(const FolderSettings& folders, FolderSetting setting, Os& os) {
  const SettingsOrigin& origin = folders.origin;
  const std::u16string& folder = folders[setting];
  if (folder.empty()) {
    // The causes of an empty setting are tested from the widest to the narrowest, since a missing
    // file also lacks the line.
    if (!origin.path.empty() && !origin.found) {
      return Error{0, MissingLocationFileMessage(origin.path)};
    }
    if (origin.found && static_cast<size_t>(LocationLineNumber(setting)) > origin.line_count) {
      return Error{0, MissingSettingLineMessage(setting, LocationLabel(origin), origin.line_count)};
    }
    return Error{0, EmptySettingMessage(setting, LocationLabel(origin))};
  }
  if (!os.FolderExists(folder)) {
    return Error{0, MissingFolderMessage(setting, LocationLabel(origin), folder)};
  }
  return Error{};
}

std::u16string FolderSettingWarning(const FolderSettings& folders, FolderSetting setting, Os& os) {
  if (setting == FolderSetting::kSourceDir) return {};
  const std::u16string& folder = folders[setting];
  if (folder.empty() || !os.FolderExists(folder)) return {};
  const char16_t* own = setting == FolderSetting::kOrvaneDir ? kOrvaneOwnFolder : kDzhOwnFolder;
  // back() needs a non-empty string, which the return above ensures.
  const bool has_separator = IsPathSeparator(folder.back());
  if (os.FolderExists(folder + (has_separator ? u"" : u"\\") + own)) return {};
  return UnlikelyInstallFolderWarning(setting, LocationLabel(folders.origin), folder);
}

}  // namespace velmora
