#include "install/import_commands.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/folder_checks.h"
#include "config/record_folders.h"
#include "install/install_texts.h"
#include "journal/journal_writer.h"
#include "os/os_texts.h"
#include "records/day_record_files.h"
#include "records/summary_texts.h"
#include "source/copy_line_plans.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_names.h"
#include "source/source_texts.h"

namespace velmora {
namespace {

CommandResult Failure(Error error, std::u16string source_file = {}, int line_number = 0) {
  return CommandResult{CommandOutcome::kFailed, std::move(error), std::move(source_file),
                       line_number};
}
CommandResult Failure(std::u16string message, std::u16string source_file = {},
                      int line_number = 0) {
  return Failure(Error{0, std::move(message)}, std::move(source_file), line_number);
}

// The details a failure's explanation needs: where it stopped, the line
// there, and the file the operating system refused.
CommandResult& At(CommandResult& result, FailedPart part, std::u16string_view line = {}) {
  result.failed_part = part;
  result.line.assign(line);
  return result;
}
CommandResult& WithOsError(CommandResult& result, std::u16string path, int code) {
  result.path = std::move(path);
  result.error.code = code;
  return result;
}

// The text copies the Orvane import of a one-click install wrote whole in
// this run, each with its lines as the DZH import plans them, until the DZH
// import takes them: so that it need not read and parse them back.
class WrittenCopies {
 public:
  explicit WrittenCopies(Os& os) : fold_case_(os.PathsIgnoreLetterCase()) {}

  void Keep(const std::u16string& path, uint64_t length, std::unique_ptr<CopyLinePlans> lines) {
    copies_[Key(path)] = Written{length, std::move(lines)};
  }
  // The lines of the copy at `path`, once, when this run wrote it and the
  // file is still as long as it was written; else null. One changed since
  // (between the two imports the window shows the first one's box) is read
  // as any copy is. A copy that cannot be opened or read to tell sets
  // `error` and `part`, as the reading of it would fail.
  std::unique_ptr<CopyLinePlans> Take(Os& os, const std::u16string& path, Error& error,
                                      FailedPart& part) {
    const auto found = copies_.find(Key(path));
    if (found == copies_.end()) return nullptr;
    Written written = std::move(found->second);
    copies_.erase(found);
    // A handle of its own: after ReadAt the reader's position would be
    // unspecified.
    Result<std::unique_ptr<ReadableFile>> file = os.OpenForReading(path);
    if (!file.ok()) {
      error = file.error;
      part = FailedPart::kSourceFile;
      return nullptr;
    }
    char byte = 0;
    bool as_long = true;
    for (const uint64_t offset : {written.length - 1, written.length}) {
      if (offset == UINT64_MAX) continue;  // an empty copy has no last byte
      const Result<size_t> read = file.value->ReadAt(offset, &byte, 1);
      if (!read.ok()) {
        error = read.error;
        part = FailedPart::kSourceRead;
        return nullptr;
      }
      as_long = as_long && read.value == (offset < written.length ? 1u : 0u);
    }
    return as_long ? std::move(written.lines) : nullptr;
  }

 private:
  struct Written {
    uint64_t length = 0;
    std::unique_ptr<CopyLinePlans> lines;
  };

  std::u16string Key(std::u16string path) const {
    if (fold_case_) FoldAsciiCase(path);
    return path;
  }

  bool fold_case_;
  std::unordered_map<std::u16string, Written> copies_;
};

// What a command knows while it runs: its inputs, and how far it has come.
class CommandRun {
 public:
  CommandRun(const FolderSettings& folders, const ConversionSettings& conversions, Os& os,
             const CommandOptions& options)
      : folders_(folders), conversions_(conversions), os_(os), progress_(options.progress),
        journal_(options.journal), conflict_(options.conflict), left_out_(options.left_out) {}

  const FolderSettings& folders() const { return folders_; }
  const ConversionSettings& conversions() const { return conversions_; }
  Os& os() const { return os_; }
  InstallJournal* journal() const { return journal_; }
  DayConflict conflict() const { return conflict_; }
  const std::vector<std::u16string>& left_out() const { return left_out_; }
  InstallSummary& summary() { return summary_; }
  // What the command's earlier source files wrote, for `correct` only: an
  // install never overwrites, so it keeps no such memory.
  DaysWrittenByCommand* written_days() {
    return conflict_ == DayConflict::kOverwriteDifferent ? &written_days_ : nullptr;
  }
  // The counts of the source file being installed.
  InstallCounts& file_counts() { return summary_.files.back().counts; }
  // The journal refused a line (a record file about to be made): the
  // failure is the journal's, not the record file's.
  void NoteJournalRefusal() { journal_refused_ = true; }
  bool journal_refused() const { return journal_refused_; }
  // In a one-click install: the copies the Orvane import writes, kept for
  // the DZH import after it; else null.
  WrittenCopies* written_copies() const { return written_copies_; }
  void KeepWrittenCopies(WrittenCopies* copies) { written_copies_ = copies; }

  void CountLine(size_t files_done, size_t files_total) {
    ++file_lines_;
    if (++lines_ % kProgressEveryLines == 0 && progress_) {
      progress_->OnProgress(files_done, files_total, lines_);
      Report(InstallStep::kReadingSourceFile);
    }
  }
  // Tells the caller the step of the source file being installed.
  void Report(InstallStep step) {
    if (progress_ == nullptr) return;
    InstallActivity activity;
    activity.step = step;
    activity.label = label_;
    activity.source_file = summary_.files.empty() ? std::u16string() : summary_.files.back().name;
    activity.file_number = file_index_ + 1;
    activity.files_total = files_total_;
    activity.lines_read = file_lines_;
    activity.records_added = summary_.total.records_added;
    progress_->OnActivity(activity);
  }
  // The source file `index` (from 0) of `total` begins: listed in the
  // summary, and told to the caller.
  void BeginFile(const char16_t* label, std::u16string shown_name, size_t index, size_t total) {
    label_ = label;
    file_lines_ = 0;
    file_index_ = index;
    files_total_ = total;
    summary_.files.push_back(SourceFileSummary{std::move(shown_name), {}});
    Report(InstallStep::kReadingSourceFile);
  }
  void FileDone(size_t files_done, size_t files_total) {
    if (progress_) progress_->OnProgress(files_done, files_total, lines_);
  }

 private:
  const FolderSettings& folders_;
  const ConversionSettings& conversions_;
  Os& os_;
  ImportProgress* progress_;
  InstallJournal* journal_;
  DayConflict conflict_;
  const std::vector<std::u16string>& left_out_;
  DaysWrittenByCommand written_days_;
  InstallSummary summary_;
  uint64_t lines_ = 0;
  bool journal_refused_ = false;
  WrittenCopies* written_copies_ = nullptr;
  uint64_t file_lines_ = 0;  // of the source file being installed
  const char16_t* label_ = u"";
  size_t file_index_ = 0;
  size_t files_total_ = 0;
};

// Whether `name` is one of `left_out`, compared as the file system
// compares names.
bool IsLeftOut(Os& os, const std::vector<std::u16string>& left_out, const std::u16string& name) {
  if (left_out.empty()) return false;
  const bool fold = os.PathsIgnoreLetterCase();
  std::u16string folded = name;
  if (fold) FoldAsciiCase(folded);
  for (std::u16string other : left_out) {
    if (fold) FoldAsciiCase(other);
    if (other == folded) return true;
  }
  return false;
}

// The names of a command's source files, numbered ones for Orvane and the
// others for DZH, in list order, without those it leaves out.
std::vector<std::u16string> SelectFiles(Os& os, const std::vector<std::u16string>& list,
                                        bool numbered,
                                        const std::vector<std::u16string>& left_out) {
  std::vector<std::u16string> selected;
  for (const auto& name : list) {
    if (LeadingDigits(name).empty() != numbered && !IsLeftOut(os, left_out, name)) {
      selected.push_back(name);
    }
  }
  return selected;
}

// A source file that cannot be opened (kSourceFile) or read (kSourceRead).
CommandResult ReaderFailure(const CommandRun& run, const Error& error, const std::u16string& name,
                            FailedPart part) {
  const std::u16string path = SourcePath(run.folders().SourceDir, name);
  CommandResult failure = Failure(TextFileMessage(FileVerb::kOpen, path, error), name);
  At(failure, part);
  return WithOsError(failure, path, error.code);
}
CommandResult ReaderFailure(const CommandRun& run, const TextReader& reader,
                            const std::u16string& name, FailedPart part) {
  return ReaderFailure(run, reader.error(), name, part);
}

// A text copy that cannot be created or written.
CommandResult CopyFailure(const CommandRun&, const TextWriter& copy,
                          const std::u16string& name, int line_number = 0,
                          std::u16string_view line = {}) {
  const std::u16string& path = copy.error_path();
  CommandResult failure =
      Failure(TextFileMessage(FileVerb::kCreate, path, copy.error()), name, line_number);
  At(failure, FailedPart::kTextCopy, line);
  return WithOsError(failure, path, copy.error().code);
}

// Ends a source file with `result`, its outcome so far: the records of the
// lines read are appended and every record file is closed, after the
// journal has been told what they will take. A failure to append outranks
// `result`, since line by line it would have come first.
//
// `copy`, the source file's text copy when it has one, is put in place
// whole, or not at all, before the journal is told of it: the journal says
// which copy undo will find.
CommandResult EndSourceFile(CommandRun& run, DayRecordFiles& records, CommandResult result,
                            const std::u16string& name, TextWriter* copy = nullptr,
                            const std::u16string& copy_path = {}) {
  if (copy != nullptr) run.Report(InstallStep::kWritingTextCopy);
  const bool copy_ok = copy == nullptr || copy->Close();
  run.Report(InstallStep::kWritingRecordFiles);
  AppendJournal append_journal;
  bool journal_refused = false;
  InstallJournal* const journal = run.journal();
  const auto noting = [&journal_refused](Error error) {
    journal_refused = error.failed();
    return error;
  };
  if (journal != nullptr) {
    append_journal.planned = [&](const std::vector<RecordFilePlan>& plans) {
      return noting(journal->RecordSourceFile(name, plans, copy_path, copy_ok,
                                              copy != nullptr ? copy->bytes_written() : 0));
    };
    append_journal.begins = [&](size_t index) { return noting(journal->BeginsAppend(index)); };
    append_journal.ended = [&] { return noting(journal->EndsAppends()); };
  }
  std::u16string failed_path;
  Error error = records.Finish(&failed_path, journal != nullptr ? &append_journal : nullptr);
  // The text copy keeps every line read, the failing one included.
  if (!copy_ok && result.outcome != CommandOutcome::kFailed) {
    result = CopyFailure(run, *copy, name);
  }
  // What the lines counted themselves, beside what the record files counted.
  const uint64_t gated = run.file_counts().lines_gated;
  const uint64_t headers = run.file_counts().header_lines;
  const uint64_t odd_codes = run.file_counts().odd_codes;
  run.file_counts() = records.counts();
  run.file_counts().lines_gated = gated;
  run.file_counts().header_lines = headers;
  run.file_counts().odd_codes = odd_codes;
  run.summary().total.Add(run.file_counts());
  AddDayTallies(records.days_added(), run.summary().days_added);
  run.summary().named.Add(records.named(), run.summary().files.back().name);
  if (error.failed()) {
    CommandResult failure =
        Failure(std::move(error.message), std::move(result.source_file), result.line_number);
    if (journal_refused) return At(failure, FailedPart::kJournal);
    At(failure, FailedPart::kRecordWrite);
    return WithOsError(failure, std::move(failed_path), error.code);
  }
  return result;
}

// A record file the install makes is named in the journal before it
// exists, so that undo knows it also when the install is stopped before
// the source file's step. In a record folder the command makes itself
// (journaled before it was made) undo removes every empty record file
// anyway: a backfill into new folders writes no such line.
void JournalEachNewRecordFile(CommandRun& run, DayRecordFiles& records, bool folder_was_there) {
  InstallJournal* const journal = run.journal();
  if (journal == nullptr || !folder_was_there) return;
  records.TellBeforeCreating([&run, journal](const std::u16string& path) {
    const Error error = journal->WillMake(path);
    if (error.failed()) run.NoteJournalRefusal();
    return error;
  });
}

// The folders that creating `folder` with its parents would make, the
// outermost first.
std::vector<std::u16string> MissingFolders(Os& os, std::u16string folder) {
  std::vector<std::u16string> missing;
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  while (!folder.empty() && !os.FolderExists(folder)) {
    missing.insert(missing.begin(), folder);
    const size_t cut = folder.find_last_of(u"\\/");
    if (cut == std::u16string::npos || cut == 0) break;
    folder.resize(cut);
    if (folder.size() == 2 && folder[1] == u':') break;  // a drive
  }
  return missing;
}

// A source file refused by its name before anything is made for it: one
// that would lead outside the folders or is no text, or a built path that
// would leave its folder (which the name rules keep from happening).
CommandResult NameFailure(std::u16string message, const std::u16string& name) {
  CommandResult failure = Failure(std::move(message), ShownName(name));
  return At(failure, FailedPart::kSourceFile);
}
bool Outside(const std::u16string& folder, const std::u16string& path, CommandResult& failure,
             const std::u16string& name) {
  if (IsInsideFolder(folder, path)) return false;
  failure = NameFailure(OutsideFolderMessage(path, folder), name);
  return true;
}

// A line whose code is not six digits (a DZH code without its two market
// letters) or whose market digit is not 0 or 1 is installed as given, but
// into a file no charting program takes for a stock: counted, and the first
// few named, as the check warns of them.
void NoteOddCode(CommandRun& run, const LinePlan& plan, const std::u16string& name,
                 int line_number) {
  const bool orvane = !plan.market.empty();
  const bool odd = orvane ? !IsKnownMarketDigit(plan.market) || !IsSixDigitCode(plan.code)
                          : !IsSixDigitCode(DzhCodeDigits(plan.code));
  if (!odd) return;
  ++run.file_counts().odd_codes;
  std::vector<NamedLine>& named = run.summary().odd_code_lines;
  if (named.size() < kNamedSkippedDays) named.push_back(NamedLine{name, line_number, plan.record_name});
}

// A line's failure; none when the line went through (the line loops make
// no CommandResult for every line).
using LineFailure = std::optional<CommandResult>;

// The line's record, by the rule; a failure names what stopped it: the
// record file (held, missing folder, broken), the key or the value.
LineFailure InstallRecord(CommandRun& run, DayRecordFiles& records, const LinePlan& plan,
                          const std::u16string& name, int line_number, std::u16string_view line) {
  Error error = AddDayRecord(run.os(), records, plan.record_name, plan.key, plan.value,
                             plan.value_empty);
  if (!error.failed()) {
    NoteOddCode(run, plan, name, line_number);
    return std::nullopt;
  }
  const bool key_failed = !plan.key.ok() && error.message == plan.key.error.message;
  const bool value_failed =
      !key_failed && !plan.value.ok() && error.message == plan.value.error.message;
  const int code = error.code;
  CommandResult failure = Failure(std::move(error.message), name, line_number);
  if (run.journal_refused()) return At(failure, FailedPart::kJournal, line);
  if (code != 0) {
    At(failure, FailedPart::kRecordFile, line);
    return WithOsError(failure, records.PathOf(plan.record_name), code);
  }
  return At(failure,
            key_failed ? FailedPart::kDate
                       : value_failed ? FailedPart::kValue : FailedPart::kRecordFile,
            line);
}

// Hands each accepted line of a source file, with its line number, to
// `install_line`; the first failure ends the reading.
// `line_number` is that of the line before the reader's next one.
template <typename InstallLine>
CommandResult ForEachAcceptedLine(CommandRun& run, TextReader& reader, const std::u16string& name,
                                  size_t index, size_t total, InstallLine&& install_line,
                                  int line_number = 0) {
  std::u16string line;
  while (reader.NextLine(line)) {
    ++line_number;
    run.CountLine(index, total);
    if (!PassesLineGate(line)) {
      ++run.file_counts().lines_gated;
      if (line_number == 1 && IsHeaderLine(line)) ++run.file_counts().header_lines;
      continue;
    }
    LineFailure failure = install_line(line, line_number);
    if (failure) return std::move(*failure);
  }
  if (reader.error().code != 0) return ReaderFailure(run, reader, name, FailedPart::kSourceRead);
  return CommandResult{};
}

// A market digit or code that cannot be part of a file name stops the line.
CommandResult RefusedField(const std::u16string& name, int line_number, std::u16string_view line,
                           std::u16string_view label, std::u16string_view field,
                           FailedPart part) {
  CommandResult failure =
      Failure(UnsafeFileNameMessage(name, line_number, label, field), name, line_number);
  return At(failure, part, line);
}

// Installs one numbered source file; kInstalled when it went through.
CommandResult InstallOrvaneFile(CommandRun& run, const std::u16string& name, size_t index,
                                size_t total) {
  const std::u16string user_folder =
      OrvaneUserFolder(run.folders().OrvaneDir, LeadingDigits(name));
  const std::u16string& source_dir = run.folders().SourceDir;
  CommandResult outside;
  if (Outside(run.folders().OrvaneDir, user_folder, outside, name) ||
      Outside(source_dir, SourcePath(source_dir, name), outside, name) ||
      Outside(source_dir, SourcePath(source_dir, TextCopyName(name)), outside, name)) {
    return outside;
  }
  // A folder that cannot be created shows at the first record file in it.
  const bool folder_was_there = run.journal() == nullptr || run.os().FolderExists(user_folder);
  run.os().CreateFolders(user_folder);

  TextReader reader(run.os(), SourcePath(run.folders().SourceDir, name));
  if (!reader.is_open()) return ReaderFailure(run, reader, name, FailedPart::kSourceFile);
  const std::u16string copy_path = SourcePath(run.folders().SourceDir, TextCopyName(name));
  TextWriter copy(run.os(), copy_path, TextPlacement::kStaged);
  if (!copy.is_open()) return CopyFailure(run, copy, name);

  DayRecordFiles records(run.os(), user_folder + u"\\", run.conflict(), run.written_days());
  JournalEachNewRecordFile(run, records, folder_was_there);
  std::unique_ptr<CopyLinePlans> copy_lines;
  if (run.written_copies() != nullptr) copy_lines = std::make_unique<CopyLinePlans>();
  LinePlan plan;
  CommandResult result = ForEachAcceptedLine(
      run, reader, name, index, total,
      [&](std::u16string_view line, int line_number) -> LineFailure {
        PlanOrvaneLine(line, run.conversions(), plan);
        if (!copy.WriteLine(plan.copy_line)) return CopyFailure(run, copy, name, line_number, line);
        if (copy_lines != nullptr) copy_lines->Add(line, plan, run.conversions());
        if (plan.market_refused) {
          return RefusedField(name, line_number, line, kMarketFieldLabel, plan.market,
                              FailedPart::kMarket);
        }
        if (plan.code_refused) {
          return RefusedField(name, line_number, line, kCodeFieldLabel, plan.code,
                              FailedPart::kCode);
        }
        return InstallRecord(run, records, plan, name, line_number, line);
      });
  result = EndSourceFile(run, records, std::move(result), name, &copy, copy_path);
  if (copy_lines != nullptr && result.outcome != CommandOutcome::kFailed && copy.placed()) {
    run.written_copies()->Keep(copy_path, copy.bytes_written(), std::move(copy_lines));
  }
  return result;
}

// Line `line_number` of the text file at `path`, read again for the
// explanation of a failure at it.
std::u16string LineOfFile(Os& os, const std::u16string& path, int line_number) {
  TextReader reader(os, path);
  std::u16string line;
  for (int number = 1; number <= line_number; ++number) {
    if (!reader.NextLine(line)) return std::u16string();
  }
  return line;
}

// Installs the lines of a copy this run's Orvane import wrote, as it kept
// them; where it did not keep them all, the rest is read from the copy by
// `reader`, past the lines kept, and installed by `install_line`.
template <typename InstallLine>
CommandResult InstallKeptLines(CommandRun& run, DayRecordFiles& records, CopyLinePlans& kept,
                               TextReader& reader, const std::u16string& name, size_t index,
                               size_t total, InstallLine&& install_line) {
  const std::u16string path = SourcePath(run.folders().SourceDir, name);
  LinePlan plan;
  int line_number = 0;
  while (kept.Next(plan)) {
    ++line_number;
    run.CountLine(index, total);
    LineFailure failure = InstallRecord(run, records, plan, name, line_number, {});
    if (failure) {
      failure->line = LineOfFile(run.os(), path, line_number);
      return std::move(*failure);
    }
  }
  if (kept.complete()) return CommandResult{};
  std::u16string line;
  for (uint64_t skipped = 0; skipped < kept.size() && reader.NextLine(line); ++skipped) {
  }
  return ForEachAcceptedLine(run, reader, name, index, total, install_line, line_number);
}

// Installs one DZH source file as one data series.
CommandResult InstallDzhFile(CommandRun& run, const std::u16string& name, size_t index,
                             size_t total) {
  const std::u16string series_folder = DzhSeriesFolder(run.folders().DzhDir, name);
  const std::u16string& source_dir = run.folders().SourceDir;
  CommandResult outside;
  if (Outside(DzhSelfDataFolder(run.folders().DzhDir), series_folder, outside, name) ||
      Outside(source_dir, SourcePath(source_dir, name), outside, name)) {
    return outside;
  }
  const bool folder_was_there = run.journal() == nullptr || run.os().FolderExists(series_folder);
  run.os().CreateFolders(series_folder);

  TextReader reader(run.os(), SourcePath(run.folders().SourceDir, name));
  if (!reader.is_open()) return ReaderFailure(run, reader, name, FailedPart::kSourceFile);

  DayRecordFiles records(run.os(), series_folder, run.conflict(), run.written_days());
  JournalEachNewRecordFile(run, records, folder_was_there);
  LinePlan plan;
  const auto install_line = [&](std::u16string_view line, int line_number) -> LineFailure {
    PlanDzhLine(line, run.conversions(), plan);
    if (plan.code_refused) {
      return RefusedField(name, line_number, line, kCodeFieldLabel, plan.code, FailedPart::kCode);
    }
    return InstallRecord(run, records, plan, name, line_number, line);
  };
  std::unique_ptr<CopyLinePlans> kept;
  Error look_error;
  FailedPart look_part = FailedPart::kSourceFile;
  if (run.written_copies() != nullptr) {
    kept = run.written_copies()->Take(run.os(), SourcePath(source_dir, name), look_error,
                                      look_part);
  }
  CommandResult result =
      look_error.code != 0 ? ReaderFailure(run, look_error, name, look_part)
      : kept != nullptr
          ? InstallKeptLines(run, records, *kept, reader, name, index, total, install_line)
          : ForEachAcceptedLine(run, reader, name, index, total, install_line);
  kept.reset();
  return EndSourceFile(run, records, std::move(result), name);
}

using InstallFile = CommandResult (*)(CommandRun&, const std::u16string&, size_t, size_t);

// What tells the two imports apart.
struct ImportKind {
  const char16_t* label;            // in the summary and the journal
  RecordKeyKind keys;               // how the journal shows its days
  FolderSetting install_dir;        // the charting program's folder
  bool numbered;                    // takes the source files whose names begin with a digit
  const char16_t* no_files_notice;  // when the source folder holds no .txt file
  InstallFile install;              // one source file
};

constexpr ImportKind kOrvaneImport{kOrvaneImportLabel, RecordKeyKind::kOrvaneDate,
                                   FolderSetting::kOrvaneDir, true, kNoOrvaneFilesNotice,
                                   InstallOrvaneFile};
constexpr ImportKind kDzhImport{kDzhImportLabel, RecordKeyKind::kDzhSeconds, FolderSetting::kDzhDir,
                                false, kNoDzhFilesNotice, InstallDzhFile};

// Tells the journal, before anything is changed, which source files the
// command reads, which text copies it writes and which folders it makes.
Error BeginJournalCommand(CommandRun& run, const ImportKind& kind,
                          const std::vector<std::u16string>& files) {
  if (run.journal() == nullptr) return Error{};
  // Each name as ShownName gives it: a line end in a name would make a line
  // of its own in the entry.
  std::vector<std::u16string> shown;
  std::vector<std::u16string> copies;
  std::vector<std::u16string> new_folders;
  for (const auto& name : files) shown.push_back(ShownName(name));
  for (const auto& name : files) {
    // A refused name makes nothing (the install stops at it).
    if (!SourceNameRefusal(name).empty()) break;
    const std::u16string folder =
        kind.numbered ? OrvaneUserFolder(run.folders().OrvaneDir, LeadingDigits(name))
                      : DzhSeriesFolder(run.folders().DzhDir, name);
    for (auto& missing : MissingFolders(run.os(), folder)) {
      if (std::find(new_folders.begin(), new_folders.end(), missing) == new_folders.end()) {
        new_folders.push_back(std::move(missing));
      }
    }
    if (kind.numbered) copies.push_back(SourcePath(run.folders().SourceDir, TextCopyName(name)));
  }
  return run.journal()->BeginCommand(kind.label, kind.keys, shown, copies, new_folders);
}

// The first of `settings` that cannot be used, as the command's failure;
// kInstalled when all can. An empty setting would build every path from the
// root of the drive, a folder that does not exist is most likely a typo:
// either way nothing is written.
CommandResult CheckSettings(const FolderSettings& folders, Os& os,
                            std::initializer_list<FolderSetting> settings) {
  for (const FolderSetting setting : settings) {
    Error problem = FolderSettingProblem(folders, setting, os);
    if (problem.failed()) return Failure(std::move(problem));
  }
  return CommandResult{};
}

// A failure at `files[failed]`, naming the files after it as not installed.
CommandResult NamingLaterFiles(CommandResult failure, const std::vector<std::u16string>& files,
                               size_t failed) {
  for (size_t later = failed + 1; later < files.size(); ++later) {
    failure.not_installed.push_back(ShownName(files[later]));
  }
  return failure;
}

// A failure in a "DZH_" copy of a numbered file: whether that file is
// still there to mend (a copy left behind by a removed file is not
// written again by any install).
void MarkOrphanedCopy(CommandRun& run, const std::u16string& name, CommandResult& result) {
  constexpr std::u16string_view kCopyPrefix = u"DZH_";
  if (std::u16string_view(name).substr(0, kCopyPrefix.size()) != kCopyPrefix) return;
  const std::u16string original = name.substr(kCopyPrefix.size());
  if (LeadingDigits(original).empty()) return;
  result.copy_source_gone = !run.os().FileExists(run.folders().SourceDir + original);
}

CommandResult RunImport(CommandRun& run, const ImportKind& kind) {
  CommandResult settings =
      CheckSettings(run.folders(), run.os(), {kind.install_dir, FolderSetting::kSourceDir});
  if (settings.outcome == CommandOutcome::kFailed) return settings;

  const std::vector<std::u16string> list = ListTextFiles(run.os(), run.folders().SourceDir);
  if (list.empty()) {
    CommandResult none{CommandOutcome::kNoSourceFiles};
    none.notice = kind.no_files_notice;
    return none;
  }

  // The list is taken once, before any text copy is written, so copies made
  // in this run are not processed in it.
  const std::vector<std::u16string> files =
      SelectFiles(run.os(), list, kind.numbered, run.left_out());
  const Error journal_error = BeginJournalCommand(run, kind, files);
  if (journal_error.failed()) {
    CommandResult failure = Failure(journal_error);
    return At(failure, FailedPart::kJournal);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // A file that fails before its first line (it cannot be opened) is
    // still listed, with nothing counted; a refused name as it is shown.
    run.BeginFile(kind.label, ShownName(files[i]), i, files.size());
    // A name that would lead outside the folders, or that is no text, is
    // refused before anything is made for it.
    if (std::u16string refusal = SourceNameRefusal(files[i]); !refusal.empty()) {
      return NamingLaterFiles(NameFailure(std::move(refusal), files[i]), files, i);
    }
    CommandResult result = kind.install(run, files[i], i, files.size());
    if (result.outcome == CommandOutcome::kFailed) {
      if (!kind.numbered) MarkOrphanedCopy(run, files[i], result);
      return NamingLaterFiles(result, files, i);
    }
    run.FileDone(i + 1, files.size());
  }
  return CommandResult{};
}

// Runs one import and tells the journal how it ended.
CommandResult RunRecorded(CommandRun& run, const ImportKind& kind) {
  CommandResult result = RunImport(run, kind);
  result.summary = run.summary();
  result.summary.label = kind.label;
  result.summary.keys = kind.keys;
  if (run.journal() != nullptr && result.outcome != CommandOutcome::kNoSourceFiles) {
    run.journal()->EndCommand(kind.label, result.outcome == CommandOutcome::kFailed,
                              result.error.message, result.summary);
  }
  return result;
}

}  // namespace

CommandResult RunOrvaneImport(const FolderSettings& folders,
                              const ConversionSettings& conversions, Os& os,
                              const CommandOptions& options) {
  CommandRun run(folders, conversions, os, options);
  return RunRecorded(run, kOrvaneImport);
}

CommandResult RunDzhImport(const FolderSettings& folders, const ConversionSettings& conversions,
                           Os& os, const CommandOptions& options) {
  CommandRun run(folders, conversions, os, options);
  return RunRecorded(run, kDzhImport);
}

void RunOneClickInstall(const FolderSettings& folders, const ConversionSettings& conversions,
                        Os& os, const std::function<void(const CommandResult&)>& on_outcome,
                        const CommandOptions& options) {
  // The DZH folder too, before the Orvane half writes anything.
  const CommandResult settings = CheckSettings(
      folders, os, {FolderSetting::kOrvaneDir, FolderSetting::kDzhDir, FolderSetting::kSourceDir});
  if (settings.outcome == CommandOutcome::kFailed) {
    // Marked failed in the journal as a failure inside either import is.
    if (options.journal != nullptr) {
      options.journal->EndCommand(kOrvaneImportLabel, true, settings.error.message,
                                  InstallSummary{});
    }
    on_outcome(settings);
    return;
  }
  // The DZH import takes the lines of the copies the Orvane import writes
  // from it, rather than read them back.
  WrittenCopies written_copies(os);
  CommandRun orvane_run(folders, conversions, os, options);
  orvane_run.KeepWrittenCopies(&written_copies);
  CommandResult orvane = RunRecorded(orvane_run, kOrvaneImport);
  if (orvane.outcome == CommandOutcome::kFailed && !orvane.source_file.empty()) {
    // Nor does the DZH import run: its source files, the text copies
    // written so far among them, are not installed either.
    for (const auto& name :
         SelectFiles(os, ListTextFiles(os, folders.SourceDir), false, options.left_out)) {
      orvane.not_installed.push_back(ShownName(name));
    }
  }
  on_outcome(orvane);
  if (orvane.outcome == CommandOutcome::kFailed) return;
  CommandRun dzh_run(folders, conversions, os, options);
  dzh_run.KeepWrittenCopies(&written_copies);
  on_outcome(RunRecorded(dzh_run, kDzhImport));
}

}  // namespace velmora
