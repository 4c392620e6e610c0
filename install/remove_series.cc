/*
 * Decides whether a record folder holds exactly what journaled installs wrote, and removes it only
 * then. Locate turns a name or path into a folder under one of two parents, InstallsStanding picks
 * the journal entries that still count, and Prove checks the folder and its files against them
 * through Disproof, collecting reasons in a SeriesLook. RemoveSeries refuses a look that is not
 * removable, describes it for a dry run, or hands it to Carry, which notes the removal in the
 * journal before deleting and checks each digest again. RemoveSeries takes no install lock itself;
 * RunLockedRemoveSeries holds it around the call.
 */
#include "install/remove_series.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "base/sha256.h"
#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/config_texts.h"
#include "config/record_folders.h"
#include "install/remove_series_texts.h"
#include "history/install_history.h"
#include "journal/journal_writer.h"
#include "history/removed_series.h"
#include "os/whole_file.h"
#include "records/day_records.h"
#include "source/line_layouts.h"
#include "source/source_names.h"

namespace velmora {
namespace {

// ---- where a record folder lies -------------------------------------------

// A name Windows allows for a part of a path, not "." or "..".
bool IsPlainPart(std::u16string_view part) {
  return !part.empty() && part != u"." && part != u".." && IsSafeFileNamePart(part);
}

// The two folders record folders lie in.
struct Parents {
  std::u16string selfdata;  // DzhDir\userdata\selfdata, without its separator
  std::u16string signals;   // OrvaneDir\t0002\signals
};

Parents ParentsOf(const FolderSettings& folders) {
  std::u16string selfdata = DzhSelfDataFolder(folders.DzhDir);
  // FolderIn adds its own separator, so keeping this one would double it in every path built from
  // the parent.
  selfdata.pop_back();
  return Parents{selfdata, OrvaneSignalsFolder(folders.OrvaneDir)};
}

// The record folder `name` in `parent`, as installs journal it; the
// program it belongs to.
SeriesLook FolderIn(const std::u16string& parent, const std::u16string& name, bool orvane) {
  SeriesLook look;
  look.folder = parent + u"\\" + name;
  look.name = name;
  look.program = orvane ? kOrvaneName : kDzhName;
  return look;
}

// `name` as `parent` lists it, letter case as on the disk where the system
// ignores it; empty when nothing of that name is there.
std::u16string ListedName(Os& os, const std::u16string& parent, const std::u16string& name,
                          bool fold_case, bool& is_folder) {
  const std::u16string wanted = ComparablePath(name, fold_case);
  for (const DirEntry& entry : os.ListFolder(parent)) {
    if (ComparablePath(entry.name, fold_case) == wanted) {
      // Set only on a match, so the caller starts it at false. A plain file of that name is
      // returned too, which lets Locate give a reason for it.
      is_folder = entry.is_directory;
      return entry.name;
    }
  }
  return {};
}

// The folder `given` names, or a look with its one reason.
SeriesLook Locate(Os& os, const FolderSettings& folders, const std::u16string& given,
                  bool fold_case) {
  const Parents parents = ParentsOf(folders);
  const bool is_path = given.find_first_of(u"\\/") != std::u16string::npos;
  std::u16string name = given;
  // A path: its last part, and the folder it lies in must be one of the two,
  // as written or as the system finds it.
  std::u16string parent_given;
  if (is_path) {
    // Without trailing separators "D:\a\b\" gives the name "b" and the parent "D:\a"; with them
    // the last part would be empty and be refused below.
    std::u16string trimmed = given;
    while (trimmed.size() > 1 && (trimmed.back() == u'\\' || trimmed.back() == u'/')) trimmed.pop_back();
    const size_t cut = trimmed.find_last_of(u"\\/");
    name = trimmed.substr(cut + 1);
    parent_given = trimmed.substr(0, cut);
  }
  SeriesLook refused;
  refused.folder = given;
  refused.name = ShownName(name);
  // Checked before the name is joined to a parent, so that ".." or a name with a forbidden
  // character never becomes part of a path to look at.
  if (!IsPlainPart(name)) {
    refused.reasons.push_back(PathForDisplay(ShownName(given)) + u"：" + kSeriesOutsideReason);
    return refused;
  }
  const auto same_folder = [&](const std::u16string& a, const std::u16string& b) {
    // The spelling is compared first, and the system is asked only when it differs. If either real
    // path cannot be had, the two count as different folders.
    if (ComparableFolder(a, fold_case) == ComparableFolder(b, fold_case)) return true;
    const Result<std::u16string> real_a = os.RealFolderPath(a);
    const Result<std::u16string> real_b = os.RealFolderPath(b);
    return real_a.ok() && real_b.ok() &&
           ComparableFolder(real_a.value, fold_case) == ComparableFolder(real_b.value, fold_case);
  };
  // A bare name may lie in either parent, a path only in the one it points to. An unset folder
  // setting rules its parent out.
  const bool in_selfdata = !folders.DzhDir.empty() && (!is_path || same_folder(parent_given, parents.selfdata));
  const bool in_signals = !folders.OrvaneDir.empty() && !UserFolderNumber(name).empty() &&
                          (!is_path || same_folder(parent_given, parents.signals));
  std::vector<SeriesLook> found;
  for (const bool orvane : {false, true}) {
    if (!(orvane ? in_signals : in_selfdata)) continue;
    const std::u16string& parent = orvane ? parents.signals : parents.selfdata;
    bool is_folder = false;
    const std::u16string listed = ListedName(os, parent, name, fold_case, is_folder);
    // Orvane's folder is named with "signals_user_" as written.
    if (!listed.empty() && (!orvane || !UserFolderNumber(listed).empty())) {
      found.push_back(FolderIn(parent, listed, orvane));
      // Still counted as found, but with a reason, so LookAtSeries returns it before it reads the
      // journal.
      if (!is_folder) found.back().reasons.push_back(PathForDisplay(found.back().folder) + u"：" + kSeriesNotThereReason);
    }
  }
  if (found.size() == 1) return found.front();
  // A bare name present under both parents is refused instead of one being picked; giving the full
  // path settles which is meant.
  if (found.size() > 1) {
    refused.reasons.push_back(ShownName(name) + u"：" + kSeriesBothReason);
    return refused;
  }
  if (!in_selfdata && !in_signals) {
    refused.reasons.push_back(PathForDisplay(ShownName(given)) + u"：" + kSeriesOutsideReason);
  } else {
    refused.reasons.push_back(PathForDisplay(ShownName(given)) + u"：" + kSeriesNotThereReason);
  }
  return refused;
}

// ---- what the journal says -------------------------------------------------

// The journal's entries, each without what a removal took since.
std::vector<JournalEntry> EntriesLeft(Os& os, const std::u16string& location_path, bool fold_case) {
  std::vector<JournalEntry> entries = ReadJournal(os, JournalFolderFor(location_path));
  DropRemovedSeries(os, entries, fold_case);
  return entries;
}

// Of `entries` (EntriesLeft), the installs that still count, not taken back,
// that name something in one of the folders, read again with their digests.
std::vector<JournalEntry> InstallsStanding(Os& os, const std::vector<JournalEntry>& entries,
                                           const std::set<std::u16string>& folder_keys,
                                           bool fold_case) {
  const std::set<int> taken = TakenBack(entries);
  const auto in_a_folder = [&](const std::u16string& path) {
    const std::u16string key = ComparablePath(path, fold_case);
    // Cutting at the last separator leaves the folder the file lies in directly, so a file in a
    // subfolder does not match its grandparent.
    const size_t cut = key.rfind(u'\\');
    return cut != std::u16string::npos && folder_keys.count(key.substr(0, cut)) != 0;
  };
  std::vector<JournalEntry> installs;
  for (const JournalEntry& entry : entries) {
    if (entry.is_undo() || entry.is_removal() || taken.count(entry.number) != 0) continue;
    bool names = false;
    for (const auto& file : entry.record_files) names = names || in_a_folder(file.path);
    for (const auto& path : entry.made_files) names = names || in_a_folder(path);
    for (const auto& folder : entry.new_folders) {
      names = names || folder_keys.count(ComparableFolder(folder, fold_case)) != 0;
    }
    if (!names) continue;
    JournalEntry full = ReadJournalEntry(os, entry.path, JournalDetail::kWithDigests);
    // The entry read from its own file gets the number found by the first read, since Prove lists
    // the writers by it.
    full.number = entry.number;
    // The fresh read can hold lines that a later removal took, so they are dropped again, with the
    // whole list to tell which.
    DropRemovedSeries(os, entries, full, fold_case);
    installs.push_back(std::move(full));
  }
  return installs;
}

// The first record of `tail` whose digest is not the append's, per record.
uint64_t FirstDifferentRecord(std::string_view tail, const AppendDigests& digests) {
  uint64_t index = 0;
  // Counts from the start of `tail`, not of the file, and looks at whole records only. A record
  // past the last digest counts as different; if all match, the result is the number of whole
  // records.
  for (size_t at = 0; at + kDayRecordSize <= tail.size(); at += kDayRecordSize, ++index) {
    if (index >= digests.records.size() ||
        RecordDigest(reinterpret_cast<const unsigned char*>(tail.data() + at)) !=
            digests.records[index]) {
      return index;
    }
  }
  return index;
}

// Why `content` is not exactly what `lines` (oldest first) wrote, or empty.
// The lines are walked back, newest first, as undo walks them: each append
// must be there whole (only the newest, stopped on its way, may be there in
// part, record by record), each correction must hold its new value or its
// old one, and nothing may be left before the first.
std::u16string Disproof(std::string content, const std::vector<const JournaledRecordFile*>& lines,
                        bool made) {
  // With no line about the file, it is accepted only when an install made it and it is still
  // empty.
  if (lines.empty()) return made && content.empty() ? u"" : kSeriesNotJournaledReason;
  const JournaledRecordFile& first = *lines.front();
  // The walk back has to end at an empty file, so the oldest line must be the one that created it.
  // If that line's append never began, the journal must also list the file as made.
  if (!first.created || (first.mark == AppendMark::kNotBegun && !made)) return kSeriesNotCreatedReason;
  // The length the file had at the current point of the walk. With appends from 0 to 640 and from
  // 640 to 960 bytes it goes 960, 640, 0.
  uint64_t size = content.size();
  uint64_t journaled = 0;
  for (const JournaledRecordFile* line : lines) {
    // This sum serves only the length message; the checks below use each line's own sizes.
    if (line->mark != AppendMark::kNotBegun && line->new_size > line->old_size) {
      journaled += line->new_size - line->old_size;
    }
  }
  bool newest = true;
  for (auto at = lines.rbegin(); at != lines.rend(); ++at) {
    const JournaledRecordFile& line = **at;
    if (line.mark == AppendMark::kNotBegun) continue;  // never written to for this line
    // Unsigned, so it means nothing unless new_size is above old_size; it is used only in the
    // branch that has checked this.
    const uint64_t appended = line.new_size - line.old_size;
    if (line.new_size > line.old_size) {
      // An append may be incomplete only if no newer line changed the file, it was not marked as
      // ended, and it has a digest per record to check the part against.
      const bool may_be_partial = newest && line.mark != AppendMark::kEnded && line.appended.per_record;
      // This also keeps the view below inside the content: size is at least old_size here, so the
      // subtraction cannot wrap.
      if (size > line.new_size || size < line.old_size ||
          (size < line.new_size && !may_be_partial)) {
        return SeriesLengthReason(content.size(), journaled);
      }
      const std::string_view tail(content.data() + line.old_size, size - line.old_size);
      const AppendMatch match = MatchAppend(tail, appended, line.appended);
      const bool whole = match == AppendMatch::kWhole && size == line.new_size;
      const bool part = match == AppendMatch::kPart && may_be_partial && tail.size() % kDayRecordSize == 0;
      // An empty tail is accepted where a part is: the append was stopped before its first byte.
      if (!whole && !part && !(tail.empty() && may_be_partial)) {
        if (!line.appended.per_record) return kSeriesBlocksChangedReason;
        // Turns the index within the tail into one within the file: if 10 records came before the
        // append and the third of the tail differs, 10 + 2 gives 12.
        return SeriesRecordChangedReason(line.old_size / kDayRecordSize +
                                         FirstDifferentRecord(tail, line.appended));
      }
    } else if (size != line.old_size) {
      // A line that appended nothing must find the file at exactly its old length.
      return SeriesLengthReason(content.size(), journaled);
    }
    size = line.old_size;
    // The old values are put back in `content`, which is this function's own copy, so that older
    // appends are compared with the bytes they wrote. The file on disk is not touched.
    for (const ValueOverwrite& overwrite : line.overwrites) {
      if (overwrite.offset + kDayRecordSize > size) return SeriesLengthReason(content.size(), journaled);
      // The value is the 32-bit field 4 bytes into the record.
      auto* value = reinterpret_cast<unsigned char*>(&content[overwrite.offset + 4]);
      const uint32_t now = GetFixed32(value);
      // With an old value of 5 and a new one of 7, a 7 is set back to 5, a 5 is left as a
      // correction that never reached it, and a 6 is refused.
      if (now == overwrite.new_bits) {
        PutFixed32(overwrite.old_bits, value);
      } else if (now != overwrite.old_bits) {
        return kSeriesValueChangedReason;
      }
    }
    // A line that changed nothing leaves the flag set, so the append before it may still be the
    // one that was stopped.
    if (line.changes()) newest = false;
  }
  // Bytes left here lie before the oldest append, and no line accounts for them.
  if (size != 0) return SeriesLengthReason(content.size(), journaled);
  return {};
}

// The reasons so far, one more; past the first few only counted.
void AddReason(SeriesLook& look, uint64_t& more, std::u16string line) {
  // Lines past the limit are counted in `more` so Prove can add one closing line for them; the
  // reasons already kept are what makes the look not removable.
  if (look.reasons.size() < kSeriesReasonsShown) {
    look.reasons.push_back(std::move(line));
  } else {
    ++more;
  }
}

// True when `path` is not itself, as the system finds it, `real_folder` +
// its name: a link, or a junction.
bool IsLink(Os& os, const std::u16string& path, const std::u16string& real_folder,
            const std::u16string& name, bool fold_case) {
  const Result<std::u16string> real = os.RealFolderPath(path);
  // A path the system cannot resolve counts as a link, so doubt leads to a refusal. `real_folder`
  // must already be a real path, or every file below a linked parent would look like a link.
  return !real.ok() || ComparableFolder(real.value, fold_case) !=
                           ComparableFolder(real_folder, fold_case) + u"\\" +
                               ComparablePath(name, fold_case);
}

// Looks at one located folder against the installs standing.
void Prove(Os& os, const std::vector<JournalEntry>& installs, const FolderSettings& folders,
           bool fold_case, SeriesLook& look) {
  const std::u16string folder_key = ComparableFolder(look.folder, fold_case);
  const auto in_folder = [&](const std::u16string& path) {
    const std::u16string key = ComparablePath(path, fold_case);
    // The separator after the prefix is needed: without it "signals_user_1" would also claim the
    // files of "signals_user_10".
    return key.size() > folder_key.size() && key.compare(0, folder_key.size(), folder_key) == 0 &&
           key[folder_key.size()] == u'\\';
  };
  bool made = false;
  std::map<std::u16string, std::vector<const JournaledRecordFile*>> lines;
  std::set<std::u16string> made_files;
  std::set<int> writers;
  for (const JournalEntry& install : installs) {
    for (const auto& folder : install.new_folders) {
      if (ComparableFolder(folder, fold_case) == folder_key) made = true;
    }
    for (const auto& file : install.record_files) {
      // Lines that neither changed nor created the file prove nothing, and their install is not
      // listed as a writer.
      if (!in_folder(file.path) || (!file.changes() && !file.created)) continue;
      // These pointers lead into `installs`, which must stay unchanged while `lines` is used.
      // Disproof needs them oldest first, so the order of `installs` matters.
      lines[ComparablePath(file.path, fold_case)].push_back(&file);
      writers.insert(install.number);
    }
    for (const auto& path : install.made_files) {
      if (in_folder(path)) made_files.insert(ComparablePath(path, fold_case));
    }
  }
  look.installs.assign(writers.begin(), writers.end());
  const Parents parents = ParentsOf(folders);
  const std::u16string& parent = look.program == kOrvaneName ? parents.signals : parents.selfdata;
  const Result<std::u16string> real_parent = os.RealFolderPath(parent);
  // A folder no standing install made is refused as a whole, before any file in it is opened; so
  // is a linked one below.
  if (!made) {
    look.reasons.push_back(PathForDisplay(look.folder) + u"：" + kSeriesNotMadeReason);
    return;
  }
  if (!real_parent.ok() || IsLink(os, look.folder, real_parent.value, look.name, fold_case)) {
    look.reasons.push_back(PathForDisplay(look.folder) + u"：" + kSeriesLinkReason);
    return;
  }
  // Built on the parent's real path, so a parent reached through a link is accepted while a link
  // at the folder or at a file is not.
  const std::u16string real_folder = real_parent.value + u"\\" + look.name;
  uint64_t more = 0;
  for (const DirEntry& entry : os.ListFolder(look.folder)) {
    const std::u16string path = look.folder + u"\\" + entry.name;
    const std::u16string shown = PathForDisplay(ShownName(path)) + u"：";
    if (entry.is_directory) {
      // The loop goes on after a reason, so one look tells the user everything that stands in the
      // way, not just the first thing.
      AddReason(look, more, shown + kSeriesSubfolderReason);
      continue;
    }
    if (!IsPlainPart(entry.name) || !EndsWithFolded(entry.name, u".dat")) {
      AddReason(look, more, shown + kSeriesForeignFileReason);
      continue;
    }
    if (IsLink(os, path, real_folder, entry.name, fold_case)) {
      AddReason(look, more, shown + kSeriesLinkReason);
      continue;
    }
    // Opened as an install opens it, so no other program writes it meanwhile.
    Result<std::string> content{{}, {}};
    {
      auto opened = os.OpenRecordFile(path);
      content = opened.ok() ? ReadToEnd(*opened.value) : Result<std::string>{{}, opened.error};
    }
    if (!content.ok()) {
      AddReason(look, more, shown + SeriesUnreadableReason(content.error.message));
      continue;
    }
    const std::u16string key = ComparablePath(path, fold_case);
    const auto found = lines.find(key);
    const std::u16string why =
        Disproof(content.value, found == lines.end() ? std::vector<const JournaledRecordFile*>{} : found->second,
                 made_files.count(key) != 0);
    if (!why.empty()) {
      AddReason(look, more, shown + why);
      continue;
    }
    // Disproof worked on a copy, so the count, length and digest are those of the bytes as read.
    // Carry compares the file with them again before deleting it.
    look.records += content.value.size() / kDayRecordSize;
    look.files.push_back(SeriesFile{path, content.value.size(), Utf8ToUtf16(Sha256Hex(content.value))});
  }
  if (more > 0) look.reasons.push_back(SeriesMoreReasonsLine(more));
  look.removable = look.reasons.empty();
  // A refused look names no files, so nothing can be deleted or announced from it, even if some
  // files passed.
  if (!look.removable) look.files.clear();
}

std::u16string Joined(const std::u16string& head, const std::vector<std::u16string>& lines) {
  std::u16string text = head;
  for (const std::u16string& line : lines) text += u"\n  " + line;
  return text;
}

std::u16string WhatGoesText(const SeriesLook& look) {
  std::vector<std::u16string> lines;
  for (const SeriesFile& file : look.files) {
    lines.push_back(SeriesRemoveFileLine(PathForDisplay(ShownName(file.path)), file.length));
  }
  lines.push_back(SeriesRemoveFolderLine(PathForDisplay(ShownName(look.folder))));
  return Joined(SeriesDryRunText(look.program, ShownName(look.name),
                                 SeriesAmountText(look.files.size(), look.records)),
                lines);
}

// Removes what `look` proved, journaled first.
RemoveSeriesResult Carry(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                         SeriesLook look) {
  RemoveSeriesResult result;
  JournalHeader header;
  header.command = kRemoveSeriesCommand;
  header.location_path = location_path;
  header.folders = folders;
  auto journal = InstallJournal::Start(os, JournalFolderFor(location_path), header);
  if (!journal.ok()) {
    // kRefused says that nothing was deleted, as here and where the note fails; from the first
    // deletion on, trouble is reported as kFailed.
    result.status = RemoveSeriesStatus::kRefused;
    result.message = journal.error.message;
    result.look = std::move(look);
    return result;
  }
  std::vector<std::vector<std::u16string>> lines;
  for (const SeriesFile& file : look.files) {
    // Length and digest go into the journal with the path, since they can no longer be taken from
    // the file once it is gone.
    lines.push_back({kRemovedRecordFileLabel, NumberToUtf16(file.length), file.sha256, file.path});
  }
  lines.push_back({kRemovedFolderLabel, look.folder});
  // Flushed before anything goes: undo then knows what is gone.
  if (const Error noted = journal.value->Note(lines); noted.failed()) {
    result.status = RemoveSeriesStatus::kRefused;
    result.message = noted.message;
    result.look = std::move(look);
    return result;
  }
  std::vector<std::u16string> left;
  size_t removed = 0;
  for (const SeriesFile& file : look.files) {
    const std::u16string shown = PathForDisplay(ShownName(file.path));
    // Read again because the look closed the file since: another program may have written to it,
    // and then it must stay.
    const Result<std::string> now = ReadWholeFile(os, file.path);
    if (!now.ok() && now.error.code == kErrorFileNotFound) {
      ++removed;  // a removal stopped before took it
      continue;
    }
    if (!now.ok()) {
      left.push_back(SeriesFileNotRemovedLine(shown, now.error.message));
      // The first obstacle ends the loop, so the remaining files and the folder stay as they are.
      break;
    }
    if (now.value.size() != file.length || Utf8ToUtf16(Sha256Hex(now.value)) != file.sha256) {
      left.push_back(SeriesChangedSinceLine(shown));
      break;
    }
    // A file that vanished between the read and this call is as good as removed.
    if (const Error gone = os.RemoveFile(file.path); gone.failed() && gone.code != kErrorFileNotFound) {
      left.push_back(SeriesFileNotRemovedLine(shown, gone.message));
      break;
    }
    ++removed;
  }
  if (left.empty()) {
    // Reached only when no file was left behind. A failure counts only while the folder is still
    // there, so one that is already gone is no error.
    if (const Error gone = os.RemoveEmptyFolder(look.folder); gone.failed() && os.FolderExists(look.folder)) {
      left.push_back(SeriesFileNotRemovedLine(PathForDisplay(ShownName(look.folder)), gone.message));
    }
  }
  // This way out skips Finish, so the journal entry of a partial removal stays without its
  // completion.
  if (!left.empty()) {
    result.status = RemoveSeriesStatus::kFailed;
    result.message = Joined(SeriesPartlyRemovedText(ShownName(look.name), removed, look.files.size()), left) +
                     u"\n" + kSeriesRunAgainText;
    result.look = std::move(look);
    return result;
  }
  if (const Error finished = journal.value->Finish(); finished.failed()) {
    result.status = RemoveSeriesStatus::kFailed;
    result.message = finished.message;
    result.look = std::move(look);
    return result;
  }
  result.status = RemoveSeriesStatus::kRemoved;
  result.message = SeriesRemovedText(look.program, ShownName(look.name),
                                     SeriesAmountText(look.files.size(), look.records)) +
                   u"\n" + kSeriesRemovedAfterText;
  // Moved last, because the message above still reads `look`.
  result.look = std::move(look);
  return result;
}

}  // namespace

std::vector<SeriesLook> ListMadeSeries(Os& os, const std::u16string& location_path,
                                       const FolderSettings& folders) {
  const bool fold_case = os.PathsIgnoreLetterCase();
  const Parents parents = ParentsOf(folders);
  const std::u16string selfdata_key = ComparableFolder(parents.selfdata, fold_case);
  const std::u16string signals_key = ComparableFolder(parents.signals, fold_case);
  // The record folders the standing installs made, as their lines name them.
  const std::vector<JournalEntry> entries = EntriesLeft(os, location_path, fold_case);
  const std::set<int> taken = TakenBack(entries);
  std::vector<SeriesLook> looks;
  std::set<std::u16string> keys;
  for (const JournalEntry& entry : entries) {
    if (entry.is_undo() || entry.is_removal() || taken.count(entry.number) != 0) continue;
    for (const std::u16string& folder : entry.new_folders) {
      const std::u16string key = ComparableFolder(folder, fold_case);
      const size_t cut = key.rfind(u'\\');
      // A folder that several standing installs made is listed once, under the first entry that
      // names it.
      if (cut == std::u16string::npos || keys.count(key) != 0) continue;
      const std::u16string parent = key.substr(0, cut);
      const bool orvane = parent == signals_key;
      if (!orvane && parent != selfdata_key) continue;
      // The key may have its letter case folded, so the name to show is cut from the unfolded
      // form. The same position serves both, which relies on folding not changing the length.
      const std::u16string name = ComparableFolder(folder, false).substr(cut + 1);
      if (!IsPlainPart(name) || (orvane && UserFolderNumber(name).empty())) continue;
      SeriesLook look = FolderIn(orvane ? parents.signals : parents.selfdata, name, orvane);
      // The journal may name a folder that has since been deleted by other means; there is nothing
      // left to prove about it.
      if (!os.FolderExists(look.folder)) continue;
      keys.insert(key);
      looks.push_back(std::move(look));
    }
  }
  if (looks.empty()) return looks;
  // One pass collects the installs for all the folders, so each entry is read with its digests
  // once; Prove then picks out the lines of its own folder.
  const std::vector<JournalEntry> installs = InstallsStanding(os, entries, keys, fold_case);
  for (SeriesLook& look : looks) Prove(os, installs, folders, fold_case, look);
  return looks;
}

SeriesLook LookAtSeries(Os& os, const std::u16string& location_path, const FolderSettings& folders,
                        const std::u16string& given) {
  const bool fold_case = os.PathsIgnoreLetterCase();
  SeriesLook look = Locate(os, folders, given, fold_case);
  // A reason from Locate ends it here: the folder is missing, ambiguous or outside the two
  // parents, so there is nothing to compare with the journal.
  if (!look.reasons.empty()) return look;
  const std::vector<JournalEntry> installs =
      InstallsStanding(os, EntriesLeft(os, location_path, fold_case),
                       {ComparableFolder(look.folder, fold_case)}, fold_case);
  Prove(os, installs, folders, fold_case, look);
  return look;
}

RemoveSeriesResult RemoveSeries(Os& os, const std::u16string& location_path,
                                const FolderSettings& folders, const std::u16string& given,
                                bool dry_run) {
  // Looked at anew from the given name, so the removal rests on the state of the disk now and not
  // on a look shown to the user earlier.
  SeriesLook look = LookAtSeries(os, location_path, folders, given);
  RemoveSeriesResult result;
  if (!look.removable) {
    result.status = RemoveSeriesStatus::kRefused;
    result.message = Joined(SeriesRefusedText(look.name), look.reasons);
    result.look = std::move(look);
    return result;
  }
  if (dry_run) {
    // A dry run reports kRemoved as well; only the message, which lists what would go, tells it
    // from a real removal.
    result.status = RemoveSeriesStatus::kRemoved;
    result.message = WhatGoesText(look);
    result.look = std::move(look);
    return result;
  }
  return Carry(os, location_path, folders, std::move(look));
}

std::u16string RemoveSeriesQuestion(const SeriesLook& look) {
  // Meant for a removable look: a refused one carries no files, so the amount would be wrong.
  return SeriesQuestionText(look.program, ShownName(look.name), PathForDisplay(ShownName(look.folder)),
                            SeriesAmountText(look.files.size(), look.records));
}

std::u16string SeriesListLine(const SeriesLook& look) {
  std::u16string line = look.program + u"  " + ShownName(look.name) + u"  ";
  // The amount is given only here, since a refused look has no files to count.
  if (look.removable) return line + kSeriesCanRemoveText + u"（" + SeriesAmountText(look.files.size(), look.records) + u"）";
  return line + kSeriesCannotRemoveText;
}

std::u16string SeriesLookText(const SeriesLook& look) {
  std::u16string text = PathForDisplay(ShownName(look.folder)) + u"\n" + kSeriesWrittenByLabel +
                        SeriesInstallsText(look.installs) + u"\n\n";
  if (look.removable) return text + WhatGoesText(look);
  return text + Joined(SeriesRefusedText(ShownName(look.name)), look.reasons);
}

}  // namespace velmora
