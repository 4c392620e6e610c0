/*
 * Finds the source files of a taken-back install that still lie in the data folder, and renames
 * them into a subfolder while keeping a journal entry. The list SourcesStillWaiting returns serves
 * both the warning text and the move, and the move's result serves the closing text. The functions
 * share no state beyond the disk and the journal.
 */
#include "install/undone_sources.h"

#include <memory>
#include <string_view>

#include "base/unicode.h"
#include "journal/journal_writer.h"
#include "source/source_files.h"

namespace velmora {
namespace {

constexpr std::u16string_view kCopyPrefix = u"DZH_";

// An entry may list both a numbered file and its copy, and each brings in the other. Without this
// check a name would appear twice, and the second move would look for a file already gone.
void AddOnce(std::vector<std::u16string>& names, const std::u16string& name) {
  for (const auto& have : names) {
    if (have == name) return;
  }
  names.push_back(name);
}

// `wanted` with " (n)" before its extension until nothing stands there.
std::u16string FreePath(Os& os, const std::u16string& folder, const std::u16string& wanted) {
  const size_t dot = wanted.rfind(u'.');
  const std::u16string stem = dot == std::u16string::npos ? wanted : wanted.substr(0, dot);
  const std::u16string extension = dot == std::u16string::npos ? u"" : wanted.substr(dot);
  std::u16string path = folder + wanted;
  // Folders count as taken too. Each try starts again from the stem, so suffixes do not pile up:
  // "a.txt", "a (2).txt", "a (3).txt".
  for (int n = 2; os.FileExists(path) || os.FolderExists(path); ++n) {
    path = folder + stem;
    path += u" (" + NumberToUtf16(n) + u")";
    path += extension;
  }
  return path;
}

}  // namespace

std::vector<std::u16string> SourcesStillWaiting(Os& os, const JournalEntry& entry,
                                                const FolderSettings& folders) {
  std::vector<std::u16string> names;
  // With an empty SourceDir the bare names below would be looked up as relative paths, outside the
  // data folder.
  if (entry.is_undo() || folders.SourceDir.empty()) return names;
  const auto there = [&](const std::u16string& name) {
    return os.FileExists(folders.SourceDir + name);
  };
  for (const std::u16string& name : entry.source_files) {
    const std::u16string_view view = name;
    // A copy comes back from its numbered file, a numbered file's data
    // from its copy: both go.
    std::u16string partner;
    if (view.substr(0, kCopyPrefix.size()) == kCopyPrefix) {
      const std::u16string original = name.substr(kCopyPrefix.size());
      // "DZH_3回补.txt" gets the partner "3回补.txt"; a copy whose remaining name has no leading
      // digits gets none.
      if (!LeadingDigits(original).empty()) partner = original;
    } else if (!LeadingDigits(name).empty()) {
      partner = std::u16string(kCopyPrefix) + name;
    }
    // Each of the pair is checked by itself, since either may be gone while the other still waits.
    if (there(name)) AddOnce(names, name);
    if (!partner.empty() && there(partner)) AddOnce(names, partner);
  }
  return names;
}

UndoneSourcesMove MoveUndoneSources(Os& os, const std::u16string& location_path,
                                    const FolderSettings& folders, int install_number,
                                    const std::vector<std::u16string>& names,
                                    const std::u16string& day) {
  UndoneSourcesMove move;
  // Returning before the journal starts keeps an empty list from leaving an empty entry.
  if (names.empty()) return move;
  JournalHeader header;
  header.command = kMoveUndoneCommand;
  header.location_path = location_path;
  header.folders = folders;
  auto journal = InstallJournal::Start(os, JournalFolderFor(location_path), header);
  if (journal.error.failed()) {
    move.error = journal.error;
    return move;
  }
  const std::u16string folder = folders.SourceDir + kUndoneFolderName + u"\\";
  if (Error made = os.CreateFolders(folder); made.failed()) {
    move.error = made;
    // The entry is already open, so it is closed here too; the folder's error is the one reported.
    journal.value->Finish();
    return move;
  }
  for (const std::u16string& name : names) {
    const std::u16string from = folders.SourceDir + name;
    std::u16string wanted = day + u" ";
    wanted += name;
    // Picked just before each rename, so names taken by earlier files in this loop are seen.
    const std::u16string to = FreePath(os, folder, wanted);
    if (Error moved = os.ReplaceFile(from, to); moved.failed()) {
      move.error = moved;
      break;
    }
    // Recorded before the note is written, so a file that moved is reported even when its journal
    // line fails.
    move.moved.push_back(MovedSource{install_number, from, to});
    // Journaled once moved: the history never names a file that did not go.
    if (Error noted = journal.value->Note(
            {{kMovedSourceLabel, NumberToUtf16(install_number), from, to}});
        noted.failed()) {
      move.error = noted;
      break;
    }
  }
  // Finish runs after a break as well, but its error is kept only when no earlier one is set.
  if (Error finished = journal.value->Finish(); finished.failed() && !move.error.failed()) {
    move.error = finished;
  }
  return move;
}

std::u16string StillWaitingText(const std::vector<std::u16string>& names) {
  if (names.empty()) return {};
  std::u16string text = u"这些源文件还在数据文件夹里，下次安装会把撤销的数据再次装入：";
  for (size_t i = 0; i < names.size(); ++i) text += (i > 0 ? u"、" : u"") + names[i];
  return text + u"。";
}

std::u16string MovedSourcesText(const UndoneSourcesMove& move) {
  std::u16string text;
  if (!move.moved.empty()) {
    text += u"已移出数据文件夹，不会再被安装：\n";
    for (const MovedSource& file : move.moved) {
      text += u"  " + PathForDisplay(file.from) + u" → " + PathForDisplay(file.to) + u"\n";
    }
  }
  if (move.error.failed()) {
    text += u"没有全部移走：" + move.error.message + u"\n";
  }
  return text;
}

}  // namespace velmora
