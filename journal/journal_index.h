// The index of the install journal: one line per entry in the file
// "安装记录索引.idx" beside the entries, with what the history list and
// undo's choice of an install need of it, so that neither reads every entry.
//
// It is a cache, never trusted over the entries: a line counts only for the
// entry file of its name and length; every other entry is read and its line
// made again; an index that is missing, does not fit its digest line or is of
// another form is made again from the entries and written at once. An index
// only out of step is written again when an install or undo ends
// (UpdateJournalIndex). It is written as a new file beside it (never through
// what stands there) and put in its place; a failure to write it leaves it as
// it was and fails nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_reader.h"
#include "os/os.h"

namespace velmora {

inline constexpr char16_t kJournalIndexName[] = u"安装记录索引.idx";

// Every entry of the journal folder, in number order, as the index tells it
// (`summary_only`): its header, totals and states, source files, text
// copies, the days it added, the moves of undone source files, and, while
// it is not finished, the record files it was about to make. An entry the
// index has no fitting line for is read; an unreadable one is left out.
std::vector<JournalEntry> ReadJournalSummaries(Os& os, const std::u16string& folder);

// Brings the index in step with the entries, writing it when anything in it
// changed.
void UpdateJournalIndex(Os& os, const std::u16string& folder);

// What the index keeps of an entry read whole.
JournalEntry SummaryOf(const JournalEntry& entry);

// The entry of `summary` read whole (without the digests of its appends);
// an entry read whole already is given back as it is.
JournalEntry WholeEntry(Os& os, const JournalEntry& summary);

// A later install in the way of taking back another: the record files of
// the other one it changed.
struct LaterChange {
  const JournalEntry* install = nullptr;
  // As the later entry names them, each once; shared by the installs that
  // changed the same record files.
  std::shared_ptr<const std::vector<std::u16string>> paths;
};

// The installs of `entries` after `number`, not taken back, that changed a
// record file whose `key` `touched` holds, in number order. Only the
// entries that changed record files are read, and of those that changed
// the same set of files, one.
std::vector<LaterChange> LaterChangesTo(Os& os, const std::vector<JournalEntry>& entries, int number,
                                        const std::set<std::u16string>& touched,
                                        const std::function<std::u16string(std::u16string_view)>& key);

}  // namespace velmora
