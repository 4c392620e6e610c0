/*
 * Measures what the install journal costs: the size of its entries, and the time and memory needed
 * to read a long one. A backfill and a daily install are first run for real and their newest
 * entries weighed. Then a journal of many daily entries is generated with the journal's own
 * writer, and on it the history command, the history list and a refused undo are timed over
 * several repeats. The figures gather in one JournalRows, which the table printer and the target
 * check both read afterwards. A step that does not give the expected result throws BenchError, so
 * no figure is reported for it.
 */
#include "bench/journal_bench.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "base/unicode.h"
#include "bench/bench_data.h"
#include "bench/child_process.h"
#include "config/location_file.h"
#include "config/record_folders.h"
#include "install/install_run.h"
#include "history/install_history.h"
#include "journal/journal_format.h"
#include "journal/journal_index.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "os/os.h"
#include "records/summary_texts.h"
#include "undo/undo.h"

namespace velmora::bench {
namespace {

// The targets: a daily entry's bytes per record file it changed; the
// history of ten years as a process of its own; the 安装记录 window's list
// (its first rows); the undo of a middle entry refused for the later ones.
constexpr double kDailyBytesPerFileLimit = 64;
constexpr double kHistoryLimitSeconds = 0.3;
constexpr double kHistoryPeakLimitMb = 64;
constexpr double kListLimitSeconds = 0.3;
constexpr double kUndoCheckLimitSeconds = 0.3;

constexpr double kMb = 1024.0 * 1024.0;
// The name's leading digit decides the Orvane user folder. DailyPaths passes that digit as a
// literal "5", so a new name with another number has to change both places.
constexpr char kSourceName[] = "5daily.txt";

// Formats with a fixed number of decimals: Fixed(0.29951, 3) gives "0.300". Text beyond 63
// characters would be cut off by the buffer.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A written file that is never waited for on the disk: the ten years'
// entries are written in seconds, byte for byte as the writer writes them.
class UnflushedFile : public WritableFile {
 public:
  explicit UnflushedFile(std::unique_ptr<WritableFile> file) : file_(std::move(file)) {}
  Error Write(const void* data, size_t size) override { return file_->Write(data, size); }
  Error Close() override { return file_->Close(); }
  // Reports success without passing the call on. Write and Close do go through to the real file,
  // so its content is the same and just the wait for the disk is dropped.
  Error Flush() override { return {}; }

 private:
  std::unique_ptr<WritableFile> file_;
};

// The system, but for the flushes of the files it creates new.
class UnflushedOs : public Os {
 public:
  // Keeps a reference, not ownership: the wrapped Os must outlive this object.
  explicit UnflushedOs(Os& os) : os_(os) {}
  std::vector<DirEntry> ListFolder(const std::u16string& folder) override { return os_.ListFolder(folder); }
  bool FileExists(const std::u16string& path) override { return os_.FileExists(path); }
  Error CreateFolders(const std::u16string& path) override { return os_.CreateFolders(path); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path) override {
    return os_.OpenForReading(path);
  }
  Result<std::unique_ptr<WritableFile>> CreateTextFile(const std::u16string& path) override {
    return os_.CreateTextFile(path);
  }
  Result<std::unique_ptr<WritableFile>> CreateNewTextFile(const std::u16string& path) override {
    // This is the one call that hands out a wrapped file. A failed creation is returned as it
    // came, with its error, before there is anything to wrap.
    auto created = os_.CreateNewTextFile(path);
    if (!created.ok()) return created;
    return Succeeded(std::unique_ptr<WritableFile>(new UnflushedFile(std::move(created.value))));
  }
  Result<std::unique_ptr<RecordFile>> OpenRecordFile(const std::u16string& path) override {
    return os_.OpenRecordFile(path);
  }
  Result<std::unique_ptr<RecordFile>> CreateRecordFile(const std::u16string& path) override {
    return os_.CreateRecordFile(path);
  }
  Result<std::unique_ptr<RecordFile>> OpenRemovableRecordFile(const std::u16string& path) override {
    return os_.OpenRemovableRecordFile(path);
  }
  Result<OpenedOrCreatedRecordFile> OpenOrCreateRecordFile(const std::u16string& path) override {
    return os_.OpenOrCreateRecordFile(path);
  }
  Result<std::unique_ptr<HeldLock>> TryLock(const std::u16string& name) override { return os_.TryLock(name); }
  Result<std::unique_ptr<HeldLock>> TryLockFile(const std::u16string& path) override {
    return os_.TryLockFile(path);
  }
  Result<std::u16string> RealFolderPath(const std::u16string& folder) override {
    return os_.RealFolderPath(folder);
  }
  std::u16string DecodeAnsi(std::string_view bytes) override { return os_.DecodeAnsi(bytes); }
  std::string EncodeAnsi(std::u16string_view text) override { return os_.EncodeAnsi(text); }
  char16_t DecimalSeparator() override { return os_.DecimalSeparator(); }
  std::u16string ExecutableFolder() override { return os_.ExecutableFolder(); }
  bool PathsIgnoreLetterCase() override { return os_.PathsIgnoreLetterCase(); }
  size_t RecordFilesHeldAtOnce() override { return os_.RecordFilesHeldAtOnce(); }
  bool FolderExists(const std::u16string& path) override { return os_.FolderExists(path); }
  Error RemoveFile(const std::u16string& path) override { return os_.RemoveFile(path); }
  Error RemoveEmptyFolder(const std::u16string& path) override { return os_.RemoveEmptyFolder(path); }
  Error ReplaceFile(const std::u16string& from, const std::u16string& to) override {
    return os_.ReplaceFile(from, to);
  }

 private:
  Os& os_;
};

FolderSettings SettingsOf(const InstallFolders& folders) {
  FolderSettings settings;
  settings.OrvaneDir = Utf8ToUtf16(folders.orvane);
  settings.DzhDir = Utf8ToUtf16(folders.dzh);
  settings.SourceDir = Utf8ToUtf16(folders.source);
  return settings;
}

// The location file velmora-install reads: the three folders on lines 4, 6
// and 8.
void WriteLocationFile(const std::string& path, const InstallFolders& folders) {
  WriteWholeFile(path, "\xEF\xBB\xBF股软位置\r\n\r\nOrvane 安装文件夹：\r\n" + folders.orvane +
                           "\r\n大智慧安装文件夹：\r\n" + folders.dzh + "\r\n源文件夹：\r\n" +
                           folders.source + "\r\n");
}

void Install(Os& os, const InstallRequest& request, const char* what) {
  std::string failure;
  // A one-click request reports one result per command. The message of a failed one is kept and
  // thrown after the run has returned, so no exception passes through the engine from inside its
  // callback.
  RunJournaledInstall(request, os, [&](const CommandResult& result) {
    if (result.outcome != CommandOutcome::kInstalled) failure = Utf16ToUtf8(result.error.message);
  });
  if (!failure.empty()) throw BenchError(std::string("journal: the ") + what + " did not install: " + failure);
}

// The bytes of the newest entry of the journal and the record files it
// changed.
std::pair<uint64_t, uint64_t> NewestEntry(Os& os, const std::u16string& folder) {
  const std::vector<JournalEntry> entries = ReadJournal(os, folder);
  if (entries.empty()) throw BenchError("journal: no entry was written");
  uint64_t files = 0;
  // An entry can list record files that the install left as they were. Counting those would make
  // the bytes per file look smaller than they are.
  for (const JournaledRecordFile& file : entries.back().record_files) files += file.changes() ? 1 : 0;
  return {FileSize(Utf16ToUtf8(PathForDisplay(entries.back().path))), files};
}

// The backfill and the evening after it, installed for real.
void MeasureRealEntries(const std::string& work, size_t stocks, size_t days, JournalRows& rows) {
  const InstallFolders folders = MakeInstallFolders(work);
  const std::vector<Stock> market = MakeStocks(stocks);
  // One date more than the backfill needs. With days = 3 there are four dates: the first three go
  // into the backfill, and the last is the evening after it.
  const std::vector<uint32_t> dates = TradingDaysUntil(days + 1, 2026, 12, 31);
  std::unique_ptr<Os> os = MakeSystemOs();
  InstallRequest request;
  request.command = InstallCommand::kAll;
  request.folders = SettingsOf(folders);
  request.conversions.decimal_separator = os->DecimalSeparator();
  // Fixed to the year of the generated dates, not taken from the clock, so the run gives the same
  // result in any year.
  request.conversions.current_year = 2026;
  request.location_path = Utf8ToUtf16(folders.root + "/location.ini");
  const std::u16string journal = JournalFolderFor(request.location_path);

  WriteWholeFile(folders.source + kSourceName,
                 OrvaneSource(market, std::vector<uint32_t>(dates.begin(), dates.end() - 1)));
  Install(*os, request, "backfill");
  const auto [backfill_bytes, backfill_files] = NewestEntry(*os, journal);
  rows.backfill_files = backfill_files;
  // Each stock gets a record per day in two files, Orvane's and DZH's: 4000 stocks over 10 days
  // make 80000 records. The leading uint64_t makes the whole product 64 bits wide.
  rows.backfill_records = uint64_t{2} * stocks * days;
  rows.backfill_bytes_per_file = static_cast<double>(backfill_bytes) / static_cast<double>(backfill_files);

  // Replaces the backfill's source under the same name, so the second install finds one new day
  // and appends to the record files the first one made.
  WriteWholeFile(folders.source + kSourceName, OrvaneSource(market, {dates.back()}));
  Install(*os, request, "daily install");
  const auto [daily_bytes, daily_files] = NewestEntry(*os, journal);
  // Each stock must have gained its day in both files. Otherwise the bytes per file would be an
  // average over some other kind of entry and could not be held against the daily target.
  if (daily_files != 2 * stocks) {
    throw BenchError("journal: the daily install changed " + std::to_string(daily_files) +
                     " record files, expected " + std::to_string(2 * stocks));
  }
  rows.daily_files = daily_files;
  rows.daily_bytes_per_file = static_cast<double>(daily_bytes) / static_cast<double>(daily_files);
}

// The record files of the daily one-click install: each stock's Orvane file
// for the numbered source file and its file in DZH's series of the copy.
struct DailyFiles {
  // Both lists follow the order of the market, so the same index means the same stock in each.
  std::vector<std::u16string> orvane;
  std::vector<std::u16string> dzh;
};

DailyFiles DailyPaths(const FolderSettings& settings, const std::vector<Stock>& market) {
  DailyFiles files;
  const std::u16string user_folder = OrvaneUserFolder(settings.OrvaneDir, u"5") + u"\\";
  const std::u16string series = DzhSeriesFolder(settings.DzhDir, TextCopyName(Utf8ToUtf16(kSourceName)));
  for (const Stock& stock : market) {
    const std::u16string code = Utf8ToUtf16(stock.code);
    // A stock with code 600000 on market '1' gives "1_600000.dat" here and "sh600000.dat" below;
    // any other market gives the "0_" and "sz" forms.
    files.orvane.push_back(user_folder + (stock.market == '1' ? u"1_" : u"0_") + code + u".dat");
    files.dzh.push_back(series + (stock.market == '1' ? u"sh" : u"sz") + code + u".dat");
  }
  return files;
}

// One command of a daily entry: its part, each record file's append of one
// record begun in turn, the appends ended, the outcome.
void WriteCommand(InstallJournal& journal, std::u16string_view label, RecordKeyKind keys,
                  const std::u16string& source, const std::u16string& copy,
                  const std::vector<std::u16string>& paths, uint64_t day_number, uint32_t key) {
  // An empty `copy` means the command writes no text copy, as with the DZH import, and the journal
  // is then given an empty list instead of a list with an empty name.
  const Error begun = journal.BeginCommand(label, keys, {source}, copy.empty() ? std::vector<std::u16string>{}
                                                                         : std::vector<std::u16string>{copy},
                                           {});
  if (begun.failed()) throw BenchError("journal: " + Utf16ToUtf8(begun.message));
  std::string records;
  // All records are built before any plan points into them: appending may move the string's
  // buffer, which would leave earlier views dangling. The values run from 0 to 24 in steps of 0.25
  // and start again after 97 files.
  for (size_t i = 0; i < paths.size(); ++i) AppendRecord(records, key, 0.25f * static_cast<float>(i % 97));
  std::vector<RecordFilePlan> plans(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    plans[i].path = paths[i];
    // Each evening adds one 8-byte record to each file. On day_number 0 the file is created and
    // grows from 0 to 8 bytes; on day_number 3 it goes from 24 to 32.
    plans[i].created = day_number == 0;
    plans[i].old_size = day_number * 8;
    plans[i].new_size = plans[i].old_size + 8;
    // A view of this file's own 8 bytes within `records`, which therefore has to stay alive and
    // unchanged until the journal has taken the plans.
    plans[i].appended = std::string_view(records).substr(i * 8, 8);
  }
  Error written = journal.RecordSourceFile(source, plans, copy, !copy.empty(), 24 * paths.size());
  // Stops at the first append that fails and keeps its error for the check below. The appends are
  // ended just when every one of them was begun.
  for (size_t i = 0; i < plans.size() && !written.failed(); ++i) written = journal.BeginsAppend(i);
  if (!written.failed()) written = journal.EndsAppends();
  if (written.failed()) throw BenchError("journal: " + Utf16ToUtf8(written.message));
  InstallSummary summary;
  summary.label = std::u16string(label);
  summary.keys = keys;
  // The summary has to agree with the plans above: one record added per file, all of them under
  // the one key of this evening.
  summary.total.records_added = paths.size();
  summary.days_added.push_back(DayTally{key, paths.size()});
  journal.EndCommand(label, false, u"", summary);
}

// Sets the time a file was last written: an entry dated on its evening.
void SetWritten(const std::string& path, std::time_t when) {
  // The first time is the last access and the second the last modification. Both get the same
  // second.
  const timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw BenchError("cannot date " + path);
}

// Ten years of evenings: `entries` daily one-click entries, each written by
// the journal's writer in a folder of its own whose one other entry name
// gives it its number, then moved into the journal and dated.
void WriteTenYears(Os& system, const InstallFolders& folders, const std::string& location,
                   const std::vector<Stock>& market, size_t entries, JournalRows& rows) {
  // Used for writing the entries alone. The measurements later go through the plain system, so
  // they are not affected by the skipped flushes.
  UnflushedOs os(system);
  const FolderSettings settings = SettingsOf(folders);
  const DailyFiles paths = DailyPaths(settings, market);
  const std::vector<uint32_t> dates = TradingDaysUntil(entries, 2026, 12, 31);
  const std::string journal = folders.root + "/安装记录/";
  const std::string staging = folders.root + "/staging/";
  CreateFolders(journal);
  JournalHeader header;
  header.command = u"all";
  header.location_path = Utf8ToUtf16(location);
  header.folders = settings;
  const std::u16string source = Utf8ToUtf16(kSourceName);
  const std::u16string copy_name = TextCopyName(source);
  // Read once before the loop, so the entries stay exactly a day apart however long the writing
  // takes.
  const std::time_t now = std::time(nullptr);
  uint64_t bytes = 0;
  for (size_t n = 1; n <= entries; ++n) {
    // Emptied for each entry, so that the folder the writer sees holds at most the one placeholder
    // made below and not the names of earlier passes.
    std::filesystem::remove_all(staging);
    CreateFolders(staging);
    if (n > 1) {
      char placeholder[32];
      // For entry 12 this makes an empty "000011-0-all.txt", so the writer numbers the new entry
      // after it. The first entry gets no placeholder and starts the numbering.
      std::snprintf(placeholder, sizeof placeholder, "%06zu-0-all.txt", n - 1);
      WriteWholeFile(staging + placeholder, "");
    }
    auto started = InstallJournal::Start(os, Utf8ToUtf16(staging), header);
    if (!started.ok()) throw BenchError("journal: " + Utf16ToUtf8(started.error.message));
    InstallJournal& entry = *started.value;
    const uint32_t date = dates[n - 1];
    // The two commands are chained as in a one-click install: the Orvane import reads the source
    // and writes the copy, and the DZH import takes that copy as its source. Passing n - 1 as the
    // day number makes the files' old sizes continue from the entry before.
    WriteCommand(entry, kOrvaneImportLabel, RecordKeyKind::kOrvaneDate, source,
                 settings.SourceDir + copy_name, paths.orvane, n - 1, date);
    // DZH's key is in seconds, so the date is taken apart and its day count multiplied by the
    // seconds of a day. 20261231 splits into 2026, 12 and 31.
    WriteCommand(entry, kDzhImportLabel, RecordKeyKind::kDzhSeconds, copy_name, u"", paths.dzh, n - 1,
                 static_cast<uint32_t>(DaysFromCivil(static_cast<int>(date / 10000),
                                                     static_cast<int>(date / 100 % 100),
                                                     static_cast<int>(date % 100)) * 86400));
    // The entry must be finished before it is moved and measured below, so that its file is
    // complete and its size final.
    const Error finished = entry.Finish();
    if (finished.failed()) throw BenchError("journal: " + Utf16ToUtf8(finished.message));
    const std::string written = Utf16ToUtf8(PathForDisplay(entry.path()));
    // Keeps the part after the last separator of either kind. With no separator at all, npos + 1
    // wraps to 0 and the whole text is the name.
    const std::string name = written.substr(written.find_last_of("/\\") + 1);
    // Staging and journal lie under the same root, so this is a plain rename within a folder tree:
    // the content is not written again.
    std::filesystem::rename(written, journal + name);
    bytes += FileSize(journal + name);
    // One evening each, the newest yesterday.
    SetWritten(journal + name, now - static_cast<std::time_t>(entries - n + 1) * 86400);
  }
  std::filesystem::remove_all(staging);
  rows.journal_mb = static_cast<double>(bytes) / kMb;
}

}  // namespace

JournalRows RunJournalBench(const std::string& work, const ShowProgram& program, size_t stocks,
                            size_t backfill_days, size_t entries, int repeats,
                            std::vector<std::string>& notes) {
  JournalRows rows;
  rows.stocks = stocks;
  rows.entries = entries;
  MeasureRealEntries(work + "/real", stocks, backfill_days, rows);

  // A folder tree apart from that of the real installs, so their two entries do not count among
  // the generated ones and the entry checks below can be exact.
  const InstallFolders folders = MakeInstallFolders(work + "/ten");
  const std::string location = folders.root + "/location.ini";
  WriteLocationFile(location, folders);
  std::unique_ptr<Os> os = MakeSystemOs();
  const auto generating = std::chrono::steady_clock::now();
  WriteTenYears(*os, folders, location, MakeStocks(stocks), entries, rows);
  const std::u16string location_path = Utf8ToUtf16(location);
  // The index as the first look at the journal makes it.
  if (ReadJournalSummaries(*os, JournalFolderFor(location_path)).size() != entries) {
    // Checked before anything is timed, since a journal that loses entries in reading would give
    // figures for less work than the table claims.
    throw BenchError("journal: the generated journal does not read back whole");
  }
  notes.push_back("journal: " + std::to_string(entries) + " daily one-click entries of " +
                  std::to_string(stocks) + " stocks (" + Fixed(rows.journal_mb, 1) +
                  " MB) written by the journal's writer and indexed in " + Fixed(Since(generating), 1) +
                  " s");

  // Start values above any real time, so the first repeat replaces them. With no repeats they
  // would stay and miss their targets.
  rows.history_seconds = 1e9;
  rows.list_seconds = 1e9;
  rows.undo_seconds = 1e9;
  for (int run = 0; run < repeats; ++run) {
    std::vector<std::string> args = program.command;
    args.insert(args.end(), {"history", "--location", program.path(location)});
    const std::string listing = work + "/history.txt";
    // The listing goes to a file, which leaves the child's standard error alone in `output`; that
    // is what the message below shows when the command fails.
    const ChildRun child = RunChild(args, listing);
    if (child.exit_code != 0) {
      throw BenchError("journal: history ended with exit code " + std::to_string(child.exit_code) +
                       ": " + child.output);
    }
    const std::string text = ReadWholeFile(listing);
    // A line per entry, after the line naming the command.
    if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) != entries + 1) {
      throw BenchError("journal: history does not list every entry");
    }
    // The repeats are joined in opposite ways. Times keep the smallest, which is least disturbed
    // by other work on the machine, while the peak keeps the largest: runs of 0.21 s and 30 MB,
    // then 0.19 s and 32 MB, give 0.19 s and 32 MB.
    rows.history_seconds = std::min(rows.history_seconds, child.seconds);
    rows.history_peak_mb = std::max(rows.history_peak_mb, child.peak_mb);

    auto start = std::chrono::steady_clock::now();
    // Read in this process, unlike the history command above, so the time holds no process start.
    const std::vector<HistoryItem> items = ReadInstallHistory(*os, location_path);
    rows.list_seconds = std::min(rows.list_seconds, Since(start));
    if (items.size() != entries) throw BenchError("journal: the history list misses entries");

    start = std::chrono::steady_clock::now();
    // `true` asks for a dry run, so the next repeat meets the same journal. The entry is chosen by
    // number: of 2500 entries it is 1250, which has 1250 later ones on the same record files.
    const UndoResult undo = RunUndo(*os, location_path, SettingsOf(folders), true,
                                    static_cast<int>(entries / 2));
    rows.undo_seconds = std::min(rows.undo_seconds, Since(start));
    // Here the refusal is the result wanted. Any other status means the check against the later
    // entries was not what the clock measured.
    if (undo.status != UndoStatus::kRefused) {
      throw BenchError("journal: the undo of the middle entry was not refused for the later ones: " +
                       Utf16ToUtf8(undo.message));
    }
  }
  return rows;
}

void PrintJournalTable(const JournalRows& rows) {
  // Prints a Markdown table with the figure and its limit side by side. The counts are cast to
  // unsigned long long because %llu needs exactly that type, whichever type uint64_t stands for on
  // the platform.
  std::printf(
      "| journal | figure | target |\n"
      "|---|---:|---:|\n");
  std::printf("| daily one-click entry, %llu stocks: bytes per record file (%llu files) | %s | %s |\n",
              static_cast<unsigned long long>(rows.stocks),
              static_cast<unsigned long long>(rows.daily_files), Fixed(rows.daily_bytes_per_file, 1).c_str(),
              Fixed(kDailyBytesPerFileLimit, 0).c_str());
  // The backfill has a dash for a target: its size is shown for information, and
  // JudgeJournalTargets does not check it.
  std::printf("| backfill entry, %llu records: bytes per record file (%llu files) | %s | — |\n",
              static_cast<unsigned long long>(rows.backfill_records),
              static_cast<unsigned long long>(rows.backfill_files),
              Fixed(rows.backfill_bytes_per_file, 0).c_str());
  std::printf("| history at %llu entries, fresh process: s | %s | %s |\n",
              static_cast<unsigned long long>(rows.entries), Fixed(rows.history_seconds, 3).c_str(),
              Fixed(kHistoryLimitSeconds, 3).c_str());
  std::printf("| history at %llu entries, fresh process: peak MB | %s | %s |\n",
              static_cast<unsigned long long>(rows.entries), Fixed(rows.history_peak_mb, 1).c_str(),
              Fixed(kHistoryPeakLimitMb, 0).c_str());
  std::printf("| the 安装记录 window's list (ReadInstallHistory): s | %s | %s |\n",
              Fixed(rows.list_seconds, 3).c_str(), Fixed(kListLimitSeconds, 3).c_str());
  // Works out the entry number again with the same halving as RunJournalBench. The two must change
  // together, or the row names an entry that was not the one tried.
  std::printf("| undo %llu --dry-run, refused for the later installs: s | %s | %s |\n",
              static_cast<unsigned long long>(rows.entries / 2), Fixed(rows.undo_seconds, 3).c_str(),
              Fixed(kUndoCheckLimitSeconds, 3).c_str());
}

void JudgeJournalTargets(const JournalRows& rows, Targets& targets) {
  // Each check compares the unrounded figure and rounds just the text. 64.04 bytes therefore
  // misses a limit of 64 although the message reads 64.0. A figure equal to its limit passes.
  targets.Check(rows.daily_bytes_per_file <= kDailyBytesPerFileLimit,
                "daily one-click entry takes " + Fixed(rows.daily_bytes_per_file, 1) +
                    " bytes per record file (at most " + Fixed(kDailyBytesPerFileLimit, 0) + ")");
  targets.Check(rows.history_seconds <= kHistoryLimitSeconds,
                "history at " + std::to_string(rows.entries) + " entries takes " +
                    Fixed(rows.history_seconds, 3) + " s (at most " + Fixed(kHistoryLimitSeconds, 3) + " s)");
  targets.Check(rows.history_peak_mb <= kHistoryPeakLimitMb,
                "history at " + std::to_string(rows.entries) + " entries peaks at " +
                    Fixed(rows.history_peak_mb, 1) + " MB (at most " + Fixed(kHistoryPeakLimitMb, 0) + " MB)");
  targets.Check(rows.list_seconds <= kListLimitSeconds,
                "the history list at " + std::to_string(rows.entries) + " entries reads in " +
                    Fixed(rows.list_seconds, 3) + " s (at most " + Fixed(kListLimitSeconds, 3) + " s)");
  targets.Check(rows.undo_seconds <= kUndoCheckLimitSeconds,
                "undo of the middle entry is refused in " + Fixed(rows.undo_seconds, 3) + " s (at most " +
                    Fixed(kUndoCheckLimitSeconds, 3) + " s)");
}

}  // namespace velmora::bench
