#include "check/folder_findings.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "check/check_texts.h"
#include "config/config_texts.h"
#include "config/folder_checks.h"
#include "config/record_folders.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_names.h"

namespace velmora {
namespace {

// The extensions a spreadsheet saves its own files with: such a file is the
// data, saved in the wrong form.
bool IsSpreadsheetFile(std::u16string_view name) {
  for (const std::u16string_view extension : {u".csv", u".xls", u".xlsx", u".xlsm"}) {
    if (EndsWithFolded(name, extension)) return true;
  }
  return false;
}

// The extension a name without its ".txt" still ends in, or empty:
// "主力.txt.txt", "主力.csv.txt".
std::u16string_view InnerExtension(std::u16string_view stem) {
  for (const std::u16string_view extension : {u".txt", u".csv", u".xlsx", u".xls"}) {
    if (EndsWithFolded(stem, extension)) return stem.substr(stem.size() - extension.size());
  }
  return {};
}

// A name one stock's files are known by: sh600000, sz000001, bj830799 (any
// letter case), 600000, or a record file's own 1_600000.
bool LooksLikeOneStock(std::u16string_view stem) {
  if (stem.size() == 6) return AllAsciiDigits(stem);
  if (stem.size() == 8 && AllAsciiDigits(stem.substr(2))) {
    if (IsAsciiDigit(stem[0]) && stem[1] == u'_') return true;
    std::u16string prefix(stem.substr(0, 2));
    FoldAsciiCase(prefix);
    return prefix == u"sh" || prefix == u"sz" || prefix == u"bj";
  }
  return false;
}

// A user folder number as the guide gives them: 1 to 999, without a
// leading 0 (007 makes signals_user_007, not signals_user_7).
bool IsPlausibleUserNumber(std::u16string_view number) {
  return !number.empty() && number.size() <= 3 && number[0] != u'0';
}

// The stopped install's staged text copy: the next install replaces it.
bool IsStagedCopy(std::u16string_view name) {
  return HasTextCopyPrefix(name) && EndsWithFolded(name, kStagedSuffix);
}

class FolderLook {
 public:
  FolderLook(const FolderSettings& folders, Os& os)
      : folders_(folders), os_(os), fold_case_(os.PathsIgnoreLetterCase()) {}

  std::vector<FolderFinding> Run();

 private:
  void LookAtSetting(FolderSetting setting);
  void LookAtTextFile(const std::u16string& name);
  void Add(FindingKind kind, const std::u16string& file, std::u16string text, int line = 0) {
    findings_.push_back(FolderFinding{kind, file, line, std::move(text)});
  }
  std::u16string Folded(std::u16string_view name) const {
    std::u16string folded(name);
    if (fold_case_) FoldAsciiCase(folded);
    return folded;
  }

  const FolderSettings& folders_;
  Os& os_;
  const bool fold_case_;
  std::unordered_set<std::u16string> text_files_;  // folded
  std::vector<FolderFinding> findings_;
};

std::vector<FolderFinding> FolderLook::Run() {
  LookAtSetting(FolderSetting::kOrvaneDir);
  LookAtSetting(FolderSetting::kDzhDir);
  // An empty setting would list the current drive's root; the install refuses it.
  if (folders_.SourceDir.empty()) return std::move(findings_);

  std::vector<std::u16string> texts = ListTextFiles(os_, folders_.SourceDir);
  for (const auto& name : texts) text_files_.insert(Folded(name));
  std::vector<std::u16string> others;
  for (DirEntry& entry : os_.ListFolder(folders_.SourceDir)) {
    if (entry.is_directory || text_files_.count(Folded(entry.name)) != 0) continue;
    if (!IsStagedCopy(entry.name)) others.push_back(std::move(entry.name));
  }

  std::vector<std::pair<std::u16string, bool>> files;  // name, read by the install
  for (auto& name : texts) files.push_back({std::move(name), true});
  for (auto& name : others) files.push_back({std::move(name), false});
  std::sort(files.begin(), files.end());
  for (const auto& [name, read] : files) {
    if (read) {
      LookAtTextFile(name);
    } else {
      Add(FindingKind::kNotRead, name, NotReadFindingText(ShownName(name), IsSpreadsheetFile(name)));
    }
  }
  return std::move(findings_);
}

void FolderLook::LookAtSetting(FolderSetting setting) {
  std::u16string warning = FolderSettingWarning(folders_, setting, os_);
  if (warning.empty()) return;
  const std::u16string& folder = folders_[setting];
  const bool orvane = setting == FolderSetting::kOrvaneDir;
  // Where the install would write: a tree the program never reads.
  const std::u16string made = orvane ? OrvaneUserFolder(folder, u"N") : DzhSelfDataFolder(folder);
  // The line names the program's own folder itself (…\Orvane\t0002): the
  // install would make …\t0002\t0002\…; its parent is the one meant.
  std::u16string_view named = folder;
  while (!named.empty() && IsPathSeparator(named.back())) named.remove_suffix(1);
  const size_t cut = named.find_last_of(u"\\/");
  std::u16string parent;
  if (cut != std::u16string_view::npos && cut > 0) {
    std::u16string last(named.substr(cut + 1));
    FoldAsciiCase(last);
    if (last == (orvane ? kOrvaneOwnFolder : kDzhOwnFolder)) parent = named.substr(0, cut);
  }
  Add(FindingKind::kProgramFolderMissing, folder,
      ProgramFolderFindingText(std::move(warning), setting, made, parent),
      LocationLineNumber(setting));
}

void FolderLook::LookAtTextFile(const std::u16string& name) {
  // Refused by the install before anything is read: the check tells it.
  if (!SourceNameRefusal(name).empty()) return;
  const std::u16string_view stem = std::u16string_view(name).substr(0, name.size() - 4);
  const std::u16string number = LeadingDigits(name);
  // What the trader finds in the charting program: a user folder or a series.
  const std::u16string series(
      stem.size() > 0 ? (number.empty() ? std::u16string(stem) : TextCopyName(stem))
                      : std::u16string());
  const std::u16string user_folder = UserFolderName(number);

  if (LooksLikeOneStock(stem)) {
    Add(FindingKind::kStockCodeName, name,
        StockCodeNameFindingText(name, number.empty() ? series : user_folder, !number.empty()));
  } else if (!number.empty() && !IsPlausibleUserNumber(number)) {
    Add(FindingKind::kOddNumber, name, OddNumberFindingText(name, user_folder));
  }
  const std::u16string_view inner = InnerExtension(stem);
  if (!inner.empty()) {
    const std::u16string mended =
        std::u16string(stem.substr(0, stem.size() - inner.size())) + u".txt";
    Add(FindingKind::kDoubledExtension, name, DoubledExtensionFindingText(name, series, mended));
  }
  if (fold_case_ ? HasTextCopyPrefixFolded(name) : HasTextCopyPrefix(name)) {
    const std::u16string source = name.substr(kTextCopyPrefix.size());
    if (!LeadingDigits(source).empty() && text_files_.count(Folded(source)) == 0) {
      Add(FindingKind::kStaleCopy, name, StaleCopyFindingText(name, source));
    }
  }
}

}  // namespace

std::vector<FolderFinding> LookAtFolders(const FolderSettings& folders, Os& os) {
  return FolderLook(folders, os).Run();
}

}  // namespace velmora
