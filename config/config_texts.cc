/*
 * Builds the user-facing sentences about folder settings that cannot be used or look doubtful.
 * Where a message points at a line, its number comes from LocationLineNumber, and the setting's
 * description comes from SettingMeaning or the program names. The refusals end with the shared
 * kNothingInstalled text; the warning leaves it out because the install still goes ahead.
 */
#include "config/config_texts.h"

#include "base/unicode.h"
#include "config/record_folders.h"
#include "os/os.h"

namespace velmora {
namespace {

// The source folder is the fallback, so a value added to FolderSetting would be described as the
// source folder until it gets its own case.
const char16_t* SettingMeaning(FolderSetting setting) {
  return setting == FolderSetting::kOrvaneDir ? u"Orvane的安装文件夹"
         : setting == FolderSetting::kDzhDir  ? u"大智慧的安装文件夹"
                                              : u"自定义数据（源文件）所在的文件夹";
}

// A path as the messages quote it.
std::u16string InQuotes(std::u16string_view path) {
  return u"\"" + PathForDisplay(path) + u"\"";
}

// Starts with the full stop that closes the sentence before it, so text placed ahead of it must
// not end with one.
const std::u16string kNothingInstalled = std::u16string(u"。") + kNothingImportedText;

}  // namespace

std::u16string IndexOutOfBoundsMessage(int index) {
  return u"List index out of bounds (" + NumberToUtf16(index) + u")";
}

std::u16string EmptySettingMessage(FolderSetting setting, std::u16string_view location_file) {
  const std::u16string number = NumberToUtf16(LocationLineNumber(setting));
  return InQuotes(location_file) + u" 的第 " + number + u" 行是空的。请在第 " + number +
         u" 行填写" + SettingMeaning(setting) + kNothingInstalled;
}

std::u16string MissingSettingLineMessage(FolderSetting setting, std::u16string_view location_file,
                                         size_t line_count) {
  const std::u16string number = NumberToUtf16(LocationLineNumber(setting));
  return InQuotes(location_file) + u" 只有 " + NumberToUtf16(line_count) + u" 行，没有第 " +
         number + u" 行（" + SettingMeaning(setting) +
         u"）。位置文件的第 4、6、8 行分别是Orvane的安装文件夹、大智慧的安装文件夹和自定义数据所在的文件夹" +
         kNothingInstalled;
}

std::u16string MissingLocationFileMessage(std::u16string_view location_file) {
  return u"位置文件 " + InQuotes(location_file) + u" 不存在" + kNothingInstalled;
}

std::u16string MissingFolderMessage(FolderSetting setting, std::u16string_view location_file,
                                    std::u16string_view folder) {
  const std::u16string number = NumberToUtf16(LocationLineNumber(setting));
  // Placed right before kNothingInstalled. The source folder's hint opens with a comma because it
  // continues the sentence, offering to create the folder; the install folders get a bracketed
  // description instead.
  std::u16string hint;
  switch (setting) {
    case FolderSetting::kOrvaneDir:
      hint = u"（应是Orvane自己的安装文件夹，里面有 t0002 文件夹）";
      break;
    case FolderSetting::kDzhDir:
      hint = u"（应是大智慧自己的安装文件夹，里面有 userdata 文件夹）";
      break;
    case FolderSetting::kSourceDir:
      hint = u"，或者建立这个文件夹并把自定义数据文件放进去";
      break;
  }
  return InQuotes(location_file) + u" 第 " + number + u" 行的" + SettingMeaning(setting) + u" " +
         InQuotes(folder) + u" 不存在，可能是写错了。请改正第 " + number + u" 行" + hint +
         kNothingInstalled;
}

std::u16string UnlikelyInstallFolderWarning(FolderSetting setting,
                                            std::u16string_view location_file,
                                            std::u16string_view folder) {
  // Everything but kOrvaneDir is worded as DZH, so kSourceDir must not be passed;
  // FolderSettingWarning returns before calling with it.
  const bool orvane = setting == FolderSetting::kOrvaneDir;
  return InQuotes(location_file) + u" 第 " + NumberToUtf16(LocationLineNumber(setting)) +
         u" 行的文件夹 " + InQuotes(folder) + u" 里没有 " +
         (orvane ? kOrvaneOwnFolder : kDzhOwnFolder) + u" 文件夹，它可能不是" +
         (orvane ? kOrvaneName : kDzhName) + u"的安装文件夹（仍会安装到这里）";
}

}  // namespace velmora
