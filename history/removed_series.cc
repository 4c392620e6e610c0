/*
 * Works out which record files and folders later series removals took away, and strikes them from
 * the entries of earlier installs. RemovedAfter gathers the paths and DropRemovedSeries erases the
 * matches from an entry, while RemovedSeriesAfter and RemovalsOf only query the journal entries.
 * Paths are put in comparable form on both sides before they are matched, so one call must use the
 * same fold_case throughout.
 */
#include "history/removed_series.h"

#include <algorithm>
#include <set>
#include <string>

#include "source/source_names.h"

namespace velmora {
namespace {

struct Removed {
  std::set<std::u16string> files;
  std::set<std::u16string> folders;
};

// What the removals after `number` took away, as comparable paths.
Removed RemovedAfter(Os& os, const std::vector<JournalEntry>& entries, int number,
                     bool fold_case) {
  Removed removed;
  for (const JournalEntry& removal : entries) {
    // Removals numbered before the install do not count: what the install made or changed came
    // after them.
    if (!removal.is_removal() || removal.number <= number) continue;
    // A removal stopped midway removed only what is gone.
    for (const RemovedRecordFile& file : removal.removed_files) {
      // For a finished removal the disk is not asked, so a file that a later install made anew
      // still counts as taken from the earlier ones.
      if (removal.finished || !os.FileExists(file.path)) {
        removed.files.insert(ComparablePath(file.path, fold_case));
      }
    }
    for (const std::u16string& folder : removal.removed_folders) {
      if (removal.finished || !os.FolderExists(folder)) {
        removed.folders.insert(ComparableFolder(folder, fold_case));
      }
    }
  }
  return removed;
}

}  // namespace

void DropRemovedSeries(Os& os, const std::vector<JournalEntry>& entries, JournalEntry& entry,
                       bool fold_case) {
  // Removals and undoes stay untouched, which also lets the overload below pass an element of the
  // same list that is being read.
  if (entry.is_removal() || entry.is_undo()) return;
  const Removed removed = RemovedAfter(os, entries, entry.number, fold_case);
  if (removed.files.empty() && removed.folders.empty()) return;
  const auto gone = [&](const std::u16string& path) {
    return removed.files.count(ComparablePath(path, fold_case)) != 0;
  };
  auto& files = entry.record_files;
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const JournaledRecordFile& file) { return gone(file.path); }),
              files.end());
  auto& made = entry.made_files;
  made.erase(std::remove_if(made.begin(), made.end(), gone), made.end());
  auto& folders = entry.new_folders;
  folders.erase(std::remove_if(folders.begin(), folders.end(),
                               [&](const std::u16string& folder) {
                                 return removed.folders.count(ComparableFolder(folder, fold_case)) != 0;
                               }),
                folders.end());
}

// Goes by kind and number alone, without comparing paths or looking at the disk.
bool RemovedSeriesAfter(const std::vector<JournalEntry>& entries, int number) {
  return std::any_of(entries.begin(), entries.end(), [number](const JournalEntry& entry) {
    return entry.is_removal() && entry.number > number;
  });
}

void DropRemovedSeries(Os& os, std::vector<JournalEntry>& entries, bool fold_case) {
  // Only the removals are read, and they are never changed.
  for (JournalEntry& entry : entries) DropRemovedSeries(os, entries, entry, fold_case);
}

// Call this with the file lists still complete: DropRemovedSeries erases the very paths that are
// matched here.
std::vector<const JournalEntry*> RemovalsOf(const std::vector<JournalEntry>& entries,
                                            const JournalEntry& entry, bool fold_case) {
  std::set<std::u16string> touched;
  for (const JournaledRecordFile& file : entry.record_files) {
    touched.insert(ComparablePath(file.path, fold_case));
  }
  for (const std::u16string& path : entry.made_files) touched.insert(ComparablePath(path, fold_case));
  std::vector<const JournalEntry*> removals;
  for (const JournalEntry& removal : entries) {
    if (!removal.is_removal() || removal.number <= entry.number) continue;
    for (const RemovedRecordFile& file : removal.removed_files) {
      if (touched.count(ComparablePath(file.path, fold_case)) != 0) {
        removals.push_back(&removal);
        // One shared file is enough; going on could list the same removal twice.
        break;
      }
    }
  }
  return removals;
}

}  // namespace velmora
