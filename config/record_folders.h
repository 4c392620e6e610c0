// Where below each folder setting the record files lie, and the names an
// install makes there and in the source folder. Each name is made and read
// back here alone, so that the imports, undo, the readers and the check
// agree on it:
//   OrvaneDir\t0002\signals\signals_user_N\<market>_<code>.dat
//   DzhDir\userdata\selfdata\<series>\<prefixed code>.dat
//   SourceDir\DZH_<numbered source file's name>, the text copy
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The subfolder each charting program has in its install folder, and the
// one below it that holds the record folders.
inline constexpr char16_t kOrvaneOwnFolder[] = u"t0002";
inline constexpr char16_t kOrvaneSignalsFolder[] = u"signals";
inline constexpr char16_t kDzhOwnFolder[] = u"userdata";
inline constexpr char16_t kDzhSelfDataFolder[] = u"selfdata";

// The text copy of a numbered source file: "DZH_" + its name.
inline constexpr std::u16string_view kTextCopyPrefix = u"DZH_";
std::u16string TextCopyName(std::u16string_view source_name);
// True when `name` begins with "DZH_", letter case as written.
bool HasTextCopyPrefix(std::u16string_view name);
// The same with ASCII letter case ignored, as Windows compares names.
bool HasTextCopyPrefixFolded(std::u16string_view name);

// Orvane's user folder: "signals_user_" + N.
inline constexpr std::u16string_view kUserFolderPrefix = u"signals_user_";
std::u16string UserFolderName(std::u16string_view number);
// The N of a folder named "signals_user_" + N, N one or more ASCII digits,
// letter case as written; empty for any other name.
std::u16string_view UserFolderNumber(std::u16string_view name);

// OrvaneDir + "\t0002\signals", where every user folder lies.
std::u16string OrvaneSignalsFolder(const std::u16string& orvane_dir);
// OrvaneDir + "\t0002\signals\signals_user_" + N.
std::u16string OrvaneUserFolder(const std::u16string& orvane_dir, std::u16string_view number);

// DzhDir + "\userdata\selfdata\", where every series folder lies.
std::u16string DzhSelfDataFolder(const std::u16string& dzh_dir);
// DzhDir + "\userdata\selfdata\" + the name without its last 4 characters + "\".
std::u16string DzhSeriesFolder(const std::u16string& dzh_dir, std::u16string_view source_name);

}  // namespace velmora
