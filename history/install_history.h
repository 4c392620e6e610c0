// The installs as the install journal tells them, for the history list of
// the window and of velmora-install: per install its number, time, the
// button or command as the trader knows it, the days it added, its counts
// and its state; and the details of one install.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/calendar.h"
#include "journal/journal_reader.h"
#include "os/os.h"

namespace velmora {

// The days an install added records for, as its commands journaled them at
// their end; for an entry without them (older, or not ended), read back from
// its record files.
struct DaysAdded {
  // False when its records are no longer there to read: taken back, or the
  // files cut or removed since.
  bool known = false;
  // Every day, in order, when there are a few; else only the first and the
  // last (`range`).
  std::vector<CivilDate> days;
  bool range = false;
};

// More days than this are shown as the first and the last.
inline constexpr size_t kListedDays = 5;

enum class InstallState { kTakenBack, kFailed, kChangedNothing, kDamaged, kUnfinished };

struct HistoryItem {
  JournalEntry entry;
  std::u16string button;  // 一键安装, 大智慧, Orvane, 改正, 撤销
  DaysAdded days;
  uint64_t record_files = 0;  // the record files it changed
  std::vector<InstallState> states;  // none: it went in and stays
  // Taken back: its source files moved out of the data folder since
  // (install/undone_sources.h), where each went.
  std::vector<MovedSource> moved_sources;
  // Record folders a later series removal took away with record files of
  // this install (history/removed_series.h): the removal's number and the
  // folder.
  std::vector<std::pair<int, std::u16string>> removed_series;
};

// The newest install of `entries` (in the journal's order) that is not
// taken back and of which `counts` holds, or nullptr. An undo's own entry
// is never one.
const JournalEntry* NewestInstallLeft(const std::vector<JournalEntry>& entries,
                                      const std::function<bool(const JournalEntry&)>& counts);

// The installs (and undoes) of the journal beside `location_path`, newest
// first, each with the moves of its source files after it was taken back
// (the entries of those moves are not items of their own). Reads the
// journal's index (journal/journal_index.h), and, only for an install not
// taken back whose entry does not name its days, the entry and the first
// and last records it added to each record file. Each item's entry is the
// index's summary of it (`summary_only`).
std::vector<HistoryItem> ReadInstallHistory(Os& os, const std::u16string& location_path);

// The button of a journal's command word: "all" 一键安装, "dzh" 大智慧,
// "orvane" Orvane, "correct …" 改正, "undo" 撤销; an unknown word as it is.
std::u16string ButtonName(std::u16string_view command);

// The days as the list shows them: "2024-02-05", "2024-02-05、2024-02-06",
// "2010-01-01–2016-11-05", or "—".
std::u16string DaysText(const DaysAdded& days);

// The states, "已撤销、失败"; empty when it went in and stays.
std::u16string StatesText(const std::vector<InstallState>& states);

// The list's columns of one item: number, time, button, days, records
// added, record files, state (an undo names the install it took back).
std::vector<std::u16string> HistoryItemFields(const HistoryItem& item);

// The list's column headings.
std::vector<std::u16string> HistoryHeadings();

// The list as text: the headings, then one line per item, the fields
// between tabs, each line ended by "\n".
std::u16string HistoryListText(const std::vector<HistoryItem>& items);

// One line of velmora-install's history: the same fields, and the source
// files.
std::u16string HistoryItemLine(const HistoryItem& item);

// The details of one install: what went in per source file, the values
// corrected (old → new), and the record files it changed (the first
// `shown_files`, then how many more).
inline constexpr size_t kDetailedRecordFiles = 200;
// `item` as ReadInstallHistory gives it: its entry is read for them.
std::u16string InstallDetailsText(Os& os, const HistoryItem& item,
                                  size_t shown_files = kDetailedRecordFiles);
// `item` with its entry read whole.
std::u16string InstallDetailsText(const HistoryItem& item,
                                  size_t shown_files = kDetailedRecordFiles);

}  // namespace velmora
