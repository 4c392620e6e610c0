/*
 * Makes and parses the names of record folders and text copies by string work alone, without
 * touching the disk. The longer paths are built on the shorter ones, so a change to a parent
 * folder reaches the user and series folders too.
 */
#include "config/record_folders.h"

#include "base/text_helpers.h"
#include "base/unicode.h"

namespace velmora {

std::u16string TextCopyName(std::u16string_view source_name) {
  std::u16string name(kTextCopyPrefix);
  name += source_name;
  return name;
}

bool HasTextCopyPrefix(std::u16string_view name) {
  return name.substr(0, kTextCopyPrefix.size()) == kTextCopyPrefix;
}

bool HasTextCopyPrefixFolded(std::u16string_view name) {
  // Checked first because the loop indexes `name` directly.
  if (name.size() < kTextCopyPrefix.size()) return false;
  for (size_t i = 0; i < kTextCopyPrefix.size(); ++i) {
    if (AsciiLower(name[i]) != AsciiLower(kTextCopyPrefix[i])) return false;
  }
  return true;
}

std::u16string UserFolderName(std::u16string_view number) {
  std::u16string name(kUserFolderPrefix);
  name += number;
  return name;
}

std::u16string_view UserFolderNumber(std::u16string_view name) {
  // The <= also refuses the bare prefix: "signals_user_12" gives "12", while "signals_user_" and
  // "signals_user_1a" give nothing.
  if (name.size() <= kUserFolderPrefix.size() ||
      name.substr(0, kUserFolderPrefix.size()) != kUserFolderPrefix) {
    return {};
  }
  const std::u16string_view number = name.substr(kUserFolderPrefix.size());
  for (const char16_t c : number) {
    if (!IsAsciiDigit(c)) return {};
  }
  // A view into the caller's `name`, valid only while those characters live.
  return number;
}

std::u16string OrvaneSignalsFolder(const std::u16string& orvane_dir) {
  return orvane_dir + u"\\" + kOrvaneOwnFolder + u"\\" + kOrvaneSignalsFolder;
}

std::u16string OrvaneUserFolder(const std::u16string& orvane_dir, std::u16string_view number) {
  return OrvaneSignalsFolder(orvane_dir) + u"\\" + UserFolderName(number);
}

// Ends in a backslash, unlike OrvaneSignalsFolder, so DzhSeriesFolder appends directly.
std::u16string DzhSelfDataFolder(const std::u16string& dzh_dir) {
  return dzh_dir + u"\\" + kDzhOwnFolder + u"\\" + kDzhSelfDataFolder + u"\\";
}

std::u16string DzhSeriesFolder(const std::u16string& dzh_dir, std::u16string_view source_name) {
  // "abcd.txt" keeps 4 characters, "abcd". Shorter names keep none, as the unsigned subtraction
  // would wrap around.
  const size_t keep = source_name.size() > 4 ? source_name.size() - 4 : 0;
  return DzhSelfDataFolder(dzh_dir) + std::u16string(source_name.substr(0, keep)) + u"\\";
}

}  // namespace velmora
