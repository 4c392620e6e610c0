#include "cli/installer.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "check/check_report.h"
#include "check/explanations.h"
#include "cli/installer_texts.h"
#include "cli/run_log.h"
#include "config/config_texts.h"
#include "config/location_file.h"
#include "install/import_commands.h"
#include "install/install_run.h"
#include "install/install_texts.h"
#include "tables/table_command.h"
#include "install/undone_sources.h"
#include "history/history_texts.h"
#include "history/install_history.h"
#include "journal/journal_index.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "readback/lookup_texts.h"
#include "readback/record_file_view.h"
#include "readback/record_lookup.h"
#include "records/summary_texts.h"
#include "undo/undo.h"

#ifndef VELMORA_VERSION
#error "the build defines VELMORA_VERSION"
#endif

namespace velmora::cli {
namespace {

// The captions of the window's buttons, so that both programs name the
// commands alike.
constexpr const auto& kOrvaneLabel = kOrvaneName;
constexpr const auto& kDzhLabel = kDzhName;

enum class Command {
  kOrvane, kDzh, kAll, kCheck, kShow, kUndo, kHistory, kCorrect, kTable, kRemoveSeries, kHelp,
  kVersion
};

struct Invocation {
  Command command = Command::kHelp;
  std::optional<std::u16string> location;
  std::optional<std::u16string> log;  // --log: the file the output is appended to
  std::u16string record_file;  // show's file
  std::u16string table_file;   // table's file
  std::u16string series_folder;  // remove-series: a record folder's name or path
  bool replace = false;        // table --replace: an existing source file may be replaced
  bool dry_run = false;                     // undo, correct
  bool move_sources = false;  // undo --move-sources: the files still waiting go to 已撤销
  std::optional<Command> correct_target{};  // correct: orvane, dzh or all
  bool csv = false;            // show --csv
  bool verbose = false;        // list the waiting files by name
  int undo_number = 0;         // undo N: the install to take back; 0 the most recent
};

struct Parsed {
  std::optional<Invocation> invocation;
  std::u16string error;  // one line, when `invocation` is empty
};


std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

// The program's name and its arguments as one line, an argument that is
// empty or holds a blank in double quotes.
std::u16string CommandLineText(const std::vector<std::u16string>& args) {
  std::u16string text = kProgramName;
  for (const std::u16string& arg : args) {
    const bool quote = arg.empty() || arg.find_first_of(u" \t") != std::u16string::npos;
    text += u" " + (quote ? Quoted(arg) : arg);
  }
  return text;
}

std::optional<Command> CommandOfWord(std::u16string_view word) {
  if (word == u"orvane") return Command::kOrvane;
  if (word == u"dzh") return Command::kDzh;
  if (word == u"all") return Command::kAll;
  if (word == u"check") return Command::kCheck;
  if (word == u"show") return Command::kShow;
  if (word == u"undo") return Command::kUndo;
  if (word == u"history") return Command::kHistory;
  if (word == u"correct") return Command::kCorrect;
  if (word == u"table") return Command::kTable;
  if (word == u"remove-series") return Command::kRemoveSeries;
  return std::nullopt;
}

Parsed Failed(std::u16string error) { return Parsed{std::nullopt, std::move(error)}; }

Parsed Only(Command command) {
  Parsed parsed;
  parsed.invocation.emplace().command = command;
  return parsed;
}

// An install's number as history lists it: 1 to 999999999.
bool IsInstallNumber(std::u16string_view arg) {
  return AllAsciiDigits(arg) && arg.size() <= 9 && arg[0] != u'0';
}

// The ways Windows and Linux users ask a program for its usage.
bool AsksForHelp(std::u16string_view arg) {
  return arg == u"--help" || arg == u"-h" || arg == u"/?" || arg == u"help";
}

Parsed Parse(const std::vector<std::u16string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == u"--location" || args[i] == u"--log") {
      ++i;  // a path, whatever it is called
      continue;
    }
    if (AsksForHelp(args[i])) return Only(Command::kHelp);
    if (args[i] == u"--version") return Only(Command::kVersion);
  }
  Invocation invocation;
  bool have_command = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    if (arg == u"--location") {
      if (invocation.location) return Failed(kLocationTwiceText);
      if (i + 1 == args.size()) return Failed(kLocationPathMissingText);
      invocation.location = args[++i];
      continue;
    }
    if (arg == u"--log") {
      if (invocation.log) return Failed(kLogTwiceText);
      if (i + 1 == args.size()) return Failed(kLogPathMissingText);
      invocation.log = args[++i];
      continue;
    }
    if (arg == u"--csv") {
      invocation.csv = true;
      continue;
    }
    if (arg == u"--verbose") {
      invocation.verbose = true;
      continue;
    }
    if (arg == u"--dry-run") {
      invocation.dry_run = true;
      continue;
    }
    if (arg == u"--move-sources") {
      invocation.move_sources = true;
      continue;
    }
    if (arg == u"--replace") {
      invocation.replace = true;
      continue;
    }
    // table takes its file as the next word, whatever it is called.
    if (have_command && invocation.command == Command::kTable && invocation.table_file.empty()) {
      invocation.table_file = arg;
      continue;
    }
    // remove-series takes its folder as the next word, a name or a path.
    if (have_command && invocation.command == Command::kRemoveSeries &&
        invocation.series_folder.empty() && !arg.empty() && arg[0] != u'-') {
      invocation.series_folder = arg;
      continue;
    }
    if (!arg.empty() && arg[0] == u'-') return Failed(kUnknownOptionText + Quoted(arg));
    if (have_command && invocation.command == Command::kShow) {
      if (!invocation.record_file.empty()) {
        return Failed(kSecondRecordFileText + Quoted(arg));
      }
      invocation.record_file = arg;
      continue;
    }
    if (have_command && invocation.command == Command::kUndo && invocation.undo_number == 0 &&
        IsInstallNumber(arg)) {
      invocation.undo_number = std::stoi(Utf16ToUtf8(arg));
      continue;
    }
    const std::optional<Command> command = CommandOfWord(arg);
    if (!command) return Failed(kUnknownCommandText + Quoted(arg));
    // correct takes the import it corrects as its next word.
    if (have_command && invocation.command == Command::kCorrect && !invocation.correct_target &&
        (*command == Command::kOrvane || *command == Command::kDzh || *command == Command::kAll)) {
      invocation.correct_target = *command;
      continue;
    }
    if (have_command) return Failed(kSecondCommandText + Quoted(arg));
    invocation.command = *command;
    have_command = true;
  }
  if (!have_command) {
    return Failed(kCommandMissingText);
  }
  if (invocation.command == Command::kCorrect && !invocation.correct_target) {
    return Failed(kCorrectTargetMissingText);
  }
  if (invocation.dry_run && invocation.command != Command::kUndo &&
      invocation.command != Command::kCorrect && invocation.command != Command::kTable &&
      invocation.command != Command::kRemoveSeries) {
    return Failed(kDryRunMisplacedText);
  }
  if (invocation.command == Command::kTable && invocation.table_file.empty()) {
    return Failed(kTableFileMissingText);
  }
  if (invocation.command == Command::kRemoveSeries && invocation.series_folder.empty()) {
    return Failed(kSeriesFolderMissingText);
  }
  if (invocation.move_sources && (invocation.command != Command::kUndo || invocation.dry_run)) {
    return Failed(u"--move-sources 只能和 undo 一起用（不能同时用 --dry-run）");
  }
  if (invocation.replace && invocation.command != Command::kTable) {
    return Failed(kReplaceMisplacedText);
  }
  if (invocation.command == Command::kShow && invocation.record_file.empty()) {
    return Failed(kShowFileMissingText);
  }
  if (invocation.csv && invocation.command != Command::kShow) {
    return Failed(kCsvMisplacedText);
  }
  return Parsed{std::move(invocation), {}};
}

// The locale settings as they are now; the year places two-digit years.
ConversionSettings CurrentConversions(Os& os) {
  return ConversionSettingsNow(os.DecimalSeparator());
}

// What a command tells while it runs, on stderr: on a terminal the progress
// line, files done of files and lines per second, redrawn in place at most
// four times a second; anywhere (a log file too) the wait for another
// install.
class ConsoleProgress : public ImportProgress {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(250);

  ConsoleProgress(Console& console, std::u16string doing, bool terminal)
      : console_(console), doing_(std::move(doing)), terminal_(terminal) {}

  void OnWaitingForInstall() override {
    Clear();
    console_.Write(Stream::kErr, std::u16string(kWaitingForInstallText) + u"\n");
  }

  void OnProgress(size_t files_done, size_t files_total, uint64_t lines_done) override {
    if (!terminal_) return;
    const Clock::time_point now = Clock::now();
    if (now - last_shown_ < kInterval) return;
    last_shown_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const uint64_t rate =
        seconds > 0 ? static_cast<uint64_t>(static_cast<double>(lines_done) / seconds) : 0;
    Show(ProgressLineText(doing_, files_done, files_total, rate));
  }

  // Erases the line, so that other output starts on a clean line.
  void Clear() {
    if (shown_columns_ == 0) return;
    console_.Write(Stream::kErr, u"\r" + std::u16string(shown_columns_, u' ') + u"\r");
    shown_columns_ = 0;
  }

  // A new command counts its lines from 0.
  void Restart() {
    Clear();
    started_ = last_shown_ = Clock::now();
  }

 private:
  void Show(const std::u16string& text) {
    size_t columns = 0;
    for (const char16_t c : text) columns += c >= 0x2E80 ? 2 : 1;  // CJK takes two cells
    std::u16string line = u"\r" + text;
    if (columns < shown_columns_) line += std::u16string(shown_columns_ - columns, u' ');
    console_.Write(Stream::kErr, line);
    shown_columns_ = columns;
  }

  Console& console_;
  std::u16string doing_;
  bool terminal_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point last_shown_ = started_;
  size_t shown_columns_ = 0;
};

class Installer {
 public:
  Installer(Os& os, Console& console, std::u16string command_line)
      : os_(os), console_(console), command_line_(std::move(command_line)) {}

  int Run(const Invocation& invocation);

 private:
  bool ReadLocation(const std::optional<std::u16string>& path);
  void ListSourceFiles(bool by_name);
  int RunCheck(bool verbose);
  int RunShow(const Invocation& invocation);
  int RunShowStock(const Invocation& invocation, const StockCode& code);
  Error ShowOneFile(const std::u16string& path, bool csv);
  int RunCommands(Command command, DayConflict conflict, bool dry_run);
  int RunUndoCommand(bool dry_run, int number, bool move_sources);
  bool ShowSourcesStillWaiting(const JournalEntry& entry, bool move_sources);
  int RunHistory();
  int RunTable(const Invocation& invocation);
  int RunRemoveSeries(const Invocation& invocation);
  bool ShowOutcome(std::u16string_view label, const CommandResult& result, bool dry_run);
  void ShowSummary(const InstallSummary& summary, bool failed);
  void Out(std::u16string_view text) { console_.Write(Stream::kOut, std::u16string(text) + u"\n"); }
  void Err(std::u16string_view text) { console_.Write(Stream::kErr, std::u16string(text) + u"\n"); }
  void ClearProgress() {
    if (progress_) progress_->Clear();
  }

  Os& os_;
  Console& console_;
  const std::u16string command_line_;  // "velmora-install all --location …"
  FolderSettings folders_;
  std::u16string location_path_;
  ConversionSettings conversions_;
  std::unique_ptr<ConsoleProgress> progress_;
};

int Installer::Run(const Invocation& invocation) {
  if (invocation.command == Command::kHelp) {
    console_.Write(Stream::kOut, UsageText());
    return kExitDone;
  }
  if (invocation.command == Command::kVersion) {
    Out(std::u16string(kProgramName) + u" " + Utf8ToUtf16(VELMORA_VERSION));
    return kExitDone;
  }
  if (invocation.command == Command::kShow) return RunShow(invocation);
  // A scheduled task appends run after run to one log: each begins with
  // its time and its command.
  Out(LocalTimeText() + u" " + command_line_);
  if (!ReadLocation(invocation.location)) return kExitFailed;
  conversions_ = CurrentConversions(os_);
  progress_ = std::make_unique<ConsoleProgress>(
      console_, invocation.command == Command::kCheck ? kCheckingText : kInstallingText,
      console_.IsTerminal(Stream::kErr));
  switch (invocation.command) {
    case Command::kUndo: return RunUndoCommand(invocation.dry_run, invocation.undo_number,
                                                    invocation.move_sources);
    case Command::kHistory: return RunHistory();
    case Command::kTable: return RunTable(invocation);
    case Command::kRemoveSeries: return RunRemoveSeries(invocation);
    default: break;
  }
  // The check's report lists the waiting files itself.
  if (invocation.command == Command::kCheck) return RunCheck(invocation.verbose);
  ListSourceFiles(invocation.verbose);
  if (invocation.command == Command::kCorrect) {
    return RunCommands(*invocation.correct_target, DayConflict::kOverwriteDifferent,
                       invocation.dry_run);
  }
  return RunCommands(invocation.command, DayConflict::kKeepFirst, false);
}

bool Installer::ReadLocation(const std::optional<std::u16string>& path) {
  const LocationFile location = path ? ReadLocationFileAt(os_, *path) : ReadLocationFile(os_);
  location_path_ = location.path;
  switch (location.status) {
    case LocationStatus::kRead:
      folders_ = location.settings;
      return true;
    case LocationStatus::kMissing:
      Err(PathForDisplay(location.path) + u": " + kLocationMissingText);
      Err(kLocationMissingCaption);
      Err(ExplainLocationFailure(location, Audience::kConsole));
      return false;
    case LocationStatus::kFailed:
      // "Cannot open file ..." names the file itself; "List index ..." does not.
      if (location.error.message.find(PathForDisplay(location.path)) == std::u16string::npos) {
        Err(PathForDisplay(location.path) + u": " + location.error.message);
      } else {
        Err(location.error.message);
      }
      Err(ExplainLocationFailure(location, Audience::kConsole));
      return false;
  }
  return false;
}

// The waiting source files: how many, or, as the window lists them at
// start-up, by name.
void Installer::ListSourceFiles(bool by_name) {
  for (const auto& line : WaitingFilesLines(os_, folders_.SourceDir, by_name)) Out(line);
}

// The check's report as the window's check view shows it, printed as it is made.
int Installer::RunCheck(bool verbose) {
  const CheckReportCounts counts = WriteCheckReport(
      folders_, conversions_, os_,
      [this](const std::u16string& line) {
        ClearProgress();
        Out(line);
      },
      progress_.get(), verbose);
  ClearProgress();
  // Warnings and findings leave the status as it is: the install would go on.
  return counts.summary.problems == 0 ? kExitDone : kExitFailed;
}

// A stock code instead of a file (600000, sh600000, 1_600000) looks the
// stock up in both programs, unless a file of that name is there.
int Installer::RunShow(const Invocation& invocation) {
  const std::optional<StockCode> code = ParseStockCode(invocation.record_file);
  if (code && !os_.FileExists(invocation.record_file)) return RunShowStock(invocation, *code);
  const Error error = ShowOneFile(invocation.record_file, invocation.csv);
  if (error.failed()) {
    Err(error.message);
    return kExitFailed;
  }
  return kExitDone;
}

// Prints a record file as it is read, a piece at a time; the CSV form
// keeps stdout to its rows and tells the summary on stderr.
Error Installer::ShowOneFile(const std::u16string& path, bool csv) {
  const ShowSinks sinks{[&](std::u16string_view text) { console_.Write(Stream::kOut, text); },
                        [&](std::u16string_view text) { console_.Write(Stream::kErr, text); }};
  return ShowRecordFile(os_, path, csv ? ShowForm::kCsv : ShowForm::kText, sinks);
}

// The files that hold the stock, one line each, then each file as `show`
// lists it. With --csv stdout holds only each file's rows, one file after
// the other, and the list goes to stderr.
int Installer::RunShowStock(const Invocation& invocation, const StockCode& code) {
  if (!ReadLocation(invocation.location)) return kExitFailed;
  const StockLookup lookup = FindStockRecordFiles(os_, folders_, code);
  bool ok = lookup.setting_problems.empty();
  for (const Error& problem : lookup.setting_problems) Err(problem.message);
  // What the lookup passed over goes with the list, so nothing is left out
  // without a word.
  const auto write_passed_over = [&](Stream stream) {
    for (const PassedOverEntry& entry : lookup.passed_over) {
      console_.Write(stream, u"  " + PassedOverLine(entry) + u"\n");
    }
  };
  if (lookup.files.empty()) {
    Err(NoStockFileText(code.code, lookup));
    write_passed_over(Stream::kErr);
    return kExitFailed;
  }
  const Stream list = invocation.csv ? Stream::kErr : Stream::kOut;
  console_.Write(list, StockFilesHeading(code.code, lookup.files.size()) + u"\n");
  for (const StockRecordFile& file : lookup.files) {
    console_.Write(list, u"  " + StockFileLine(file) + u"\n");
  }
  write_passed_over(list);
  for (const StockRecordFile& file : lookup.files) {
    console_.Write(list, u"\n");
    const Error error = ShowOneFile(file.path, invocation.csv);
    if (error.failed()) {
      Err(error.message);
      ok = false;
    }
  }
  return ok ? kExitDone : kExitFailed;
}

int Installer::RunCommands(Command command, DayConflict conflict, bool dry_run) {
  InstallRequest request;
  request.command = command == Command::kOrvane ? InstallCommand::kOrvane
                    : command == Command::kDzh  ? InstallCommand::kDzh
                                                : InstallCommand::kAll;
  request.conflict = conflict;
  request.folders = folders_;
  request.conversions = conversions_;
  request.location_path = location_path_;
  request.progress = progress_.get();
  bool ok = true;
  bool first = true;
  if (dry_run) Out(kDryRunHeading);
  (dry_run ? PreviewInstall : RunJournaledInstall)(request, os_, [&](const CommandResult& result) {
    const bool orvane = first && command != Command::kDzh;
    ok = ShowOutcome(orvane ? kOrvaneLabel : kDzhLabel, result, dry_run) && ok;
    ShowSummary(result.summary, result.outcome == CommandOutcome::kFailed);
    first = false;
    // The DZH import counts its own lines.
    if (progress_) progress_->Restart();
  });
  ClearProgress();
  return ok ? kExitDone : kExitFailed;
}

// The summary after the outcome line: the days added, the command's counts
// and the days skipped by name, then each source file's counts, then the
// values `correct` overwrote. Nothing for a command that read no source
// file. After a failure, the source file it stopped in is the last one.
void Installer::ShowSummary(const InstallSummary& summary, bool failed) {
  if (summary.files.empty()) return;
  Out(InstallSummaryText(summary, failed));
  for (size_t i = 0; i < summary.files.size(); ++i) {
    Out(u"  " + SourceFileSummaryText(summary, i, failed));
  }
  for (const NamedDay& day : summary.named.corrected) {
    Out(u"  " + CorrectedValueLine(day, summary.keys));
  }
  const uint64_t named = summary.named.corrected.size();
  if (summary.total.values_corrected > named) {
    Out(u"  " + MoreCorrectedText(summary.total.values_corrected - named));
  }
}

int Installer::RunUndoCommand(bool dry_run, int number, bool move_sources) {
  // An install taken back before: only its files still waiting are moved.
  if (move_sources && number != 0 &&
      TakenBack(ReadJournalSummaries(os_, JournalFolderFor(location_path_))).count(number) != 0) {
    JournalEntry taken_back;
    for (JournalEntry& read : ReadJournalSummaries(os_, JournalFolderFor(location_path_))) {
      if (read.number == number) taken_back = std::move(read);
    }
    return ShowSourcesStillWaiting(taken_back, true) ? kExitDone : kExitFailed;
  }
  UndoRequest request;
  request.location_path = location_path_;
  request.folders = folders_;
  request.dry_run = dry_run;
  request.number = number;
  request.progress = progress_.get();
  const UndoResult result = RunLockedUndo(request, os_);
  ClearProgress();
  switch (result.status) {
    case UndoStatus::kUndone:
      Out(result.message);
      if (dry_run) return kExitDone;
      return ShowSourcesStillWaiting(result.entry, move_sources) ? kExitDone : kExitFailed;
    case UndoStatus::kNothingToUndo:
      Out(result.message);
      return kExitDone;
    case UndoStatus::kRefused:
    case UndoStatus::kFailed:
      break;
  }
  Err(result.message);
  const std::u16string explanation = ExplainUndoFailure(result, Audience::kConsole);
  if (!explanation.empty()) Err(explanation);
  return kExitFailed;
}

// After an undo: the install's source files still in the data folder,
// which the next install would put back; moved aside when asked.
bool Installer::ShowSourcesStillWaiting(const JournalEntry& entry, bool move_sources) {
  const int install_number = entry.number;
  const std::vector<std::u16string> names = SourcesStillWaiting(os_, entry, folders_);
  if (names.empty()) return true;
  if (!move_sources) {
    Out(StillWaitingText(names));
    Out(u"把它们移到数据文件夹的“已撤销”文件夹里：velmora-install undo " +
        NumberToUtf16(install_number) + u" --move-sources");
    return true;
  }
  const UndoneSourcesMove move = MoveUndoneSources(os_, location_path_, folders_, install_number,
                                                   names, LocalTimeText().substr(0, 10));
  const std::u16string text = MovedSourcesText(move);
  if (move.error.failed()) {
    Err(text.substr(0, text.size() - 1));
    return false;
  }
  Out(text.substr(0, text.size() - 1));
  return true;
}

int Installer::RunHistory() {
  const std::vector<std::u16string> lines = HistoryLines(os_, location_path_);
  if (lines.empty()) Out(kNoInstallsYetText);
  for (const auto& line : lines) Out(line);
  return kExitDone;
}

// Turns a table into a source file in the data folder (or, with
// --dry-run, shows what it would write), for the install to take.
int Installer::RunTable(const Invocation& invocation) {
  TableRequest request;
  request.folders = folders_;
  request.conversions = conversions_;
  request.table_path = invocation.table_file;
  request.dry_run = invocation.dry_run;
  request.replace_source = invocation.replace;
  const TableResult result = TidyTable(request, os_);
  for (const std::u16string& line : TableResultLines(result)) Out(line);
  if (result.status == TableStatus::kRefused || result.status == TableStatus::kFailed) {
    Err(result.message);
    return kExitFailed;
  }
  return kExitDone;
}

// Removes a record folder installs made (or, with --dry-run, says what
// would go), or says why it cannot, with no folder named: lists them.
int Installer::RunRemoveSeries(const Invocation& invocation) {
  RemoveSeriesRequest request;
  request.location_path = location_path_;
  request.folders = folders_;
  request.folder = invocation.series_folder;
  request.dry_run = invocation.dry_run;
  request.progress = progress_.get();
  const RemoveSeriesResult result = RunLockedRemoveSeries(request, os_);
  ClearProgress();
  if (result.status == RemoveSeriesStatus::kRemoved) {
    Out(result.message);
    return kExitDone;
  }
  Err(result.message);
  return kExitFailed;
}

// Prints one command's outcome; false when it failed. A dry run says what
// it would install, never that it installed.
bool Installer::ShowOutcome(std::u16string_view label, const CommandResult& result,
                            bool dry_run) {
  ClearProgress();
  switch (result.outcome) {
    case CommandOutcome::kInstalled:
      if (dry_run) {
        Out(DryRunOutcomeText(label, result.summary.total));
      } else {
        Out(std::u16string(label) + u": " + kInstalledText);
      }
      return true;
    case CommandOutcome::kNoSourceFiles:
      Out(std::u16string(label) + u": " + result.notice);
      return true;
    case CommandOutcome::kFailed:
      break;
  }
  std::u16string where;
  if (!result.source_file.empty()) {
    where = result.source_file + u":";
    if (result.line_number > 0) where += NumberToUtf16(result.line_number) + u":";
    where += u" ";
  }
  Err(where + result.error.message);
  Err(ExplainFailure(result, conversions_.decimal_separator, Audience::kConsole));
  return false;
}

}  // namespace

int RunInstaller(const std::vector<std::u16string>& args, Os& os, Console& console) {
  const Parsed parsed = Parse(args);
  if (!parsed.invocation) {
    console.Write(Stream::kErr,
                  std::u16string(kProgramName) + u": " + parsed.error + u"\n" + UsageText());
    return kExitUsage;
  }
  if (parsed.invocation->log) {
    // A log that cannot be opened is refused before anything runs.
    const auto logged = LoggedConsole::Open(os, *parsed.invocation->log, console);
    if (!logged.ok()) {
      console.Write(Stream::kErr,
                    std::u16string(kProgramName) + u": " + logged.error.message + u"\n");
      return kExitUsage;
    }
    return Installer(os, *logged.value, CommandLineText(args)).Run(*parsed.invocation);
  }
  return Installer(os, console, CommandLineText(args)).Run(*parsed.invocation);
}

}  // namespace velmora::cli
