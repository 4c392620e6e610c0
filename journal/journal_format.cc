#include "journal/journal_format.h"

#include "base/sha256.h"
#include "base/text_helpers.h"
#include "base/unicode.h"

namespace velmora {

std::u16string JournalFolderFor(const std::u16string& location_path) {
  size_t end = location_path.size();
  while (end > 0 && !IsPathSeparator(location_path[end - 1])) --end;
  return location_path.substr(0, end) + kJournalFolderName + u"\\";
}


namespace journal_format {

// The digest line that ends a step of `bytes`.
std::string CheckLine(std::string_view bytes) {
  const std::string whole = Sha256Hex(bytes);
  return Utf16ToUtf8(std::u16string(kCheckLabel) + u"\t") + whole.substr(0, 16) + "\n";
}

// The number an entry's file name begins with; 0 when it does not.
int EntryNumber(std::u16string_view name) {
  int number = 0;
  size_t i = 0;
  for (; i < name.size() && IsAsciiDigit(name[i]) && i < 9; ++i) number = number * 10 + (name[i] - u'0');
  if (i == 0 || i >= name.size() || name[i] != u'-') return 0;
  return number;
}

namespace {

bool EndsWithTxt(std::u16string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == u".txt";
}

}  // namespace

// The entries' file names in the folder, whatever their order.
std::vector<std::u16string> EntryNames(Os& os, const std::u16string& folder) {
  std::vector<std::u16string> names;
  for (const DirEntry& entry : os.ListFolder(folder)) {
    if (!entry.is_directory && EndsWithTxt(entry.name) && EntryNumber(entry.name) > 0) {
      names.push_back(entry.name);
    }
  }
  return names;
}

}  // namespace journal_format
}  // namespace velmora
