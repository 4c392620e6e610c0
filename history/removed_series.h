// What a series removal (install/remove_series.h) took away, as undo and
// the history see it: the record files and the folder it removed count as
// taken back for every install before it that made or changed them, so
// that undo of such an install leaves them alone instead of finding them
// gone.
#pragma once

#include <vector>

#include "journal/journal_reader.h"
#include "os/os.h"

namespace velmora {

// Takes out of `entry` the record files (its `记录文件` and `新建记录文件`
// lines) and the folders (`新建文件夹`) that a removal of `entries`
// numbered after it removed: every one a finished removal names, and of an
// unfinished one those no longer there. Paths are compared as the system
// compares them (`fold_case`).
void DropRemovedSeries(Os& os, const std::vector<JournalEntry>& entries, JournalEntry& entry,
                       bool fold_case);

// Whether `entries` hold a series removal numbered after `number`.
bool RemovedSeriesAfter(const std::vector<JournalEntry>& entries, int number);

// The same for every entry of `entries`.
void DropRemovedSeries(Os& os, std::vector<JournalEntry>& entries, bool fold_case);

// The removals of `entries` after `entry` that removed something it made
// or changed, in number order.
std::vector<const JournalEntry*> RemovalsOf(const std::vector<JournalEntry>& entries,
                                            const JournalEntry& entry, bool fold_case);

}  // namespace velmora
