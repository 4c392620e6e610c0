#include "journal/journal_writer.h"

#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "base/sha256.h"
#include "base/text_helpers.h"
#include "base/unicode.h"
#include "journal/journal_index.h"
#include "journal/journal_texts.h"
#include "records/day_records.h"
#include "records/summary_texts.h"
#include "records/summary_texts.h"

#ifndef VELMORA_VERSION
#error "the build defines VELMORA_VERSION"
#endif

namespace velmora {
using namespace journal_format;  // NOLINT(google-build-using-namespace): the format's own names
namespace {

std::u16string Number(uint64_t value) { return NumberToUtf16(value); }

std::u16string Hex32(uint32_t value) {
  std::u16string text;
  AppendHex(text, value, 8, HexCase::kUpper);
  return text;
}

struct LocalTime {
  std::u16string readable;  // 2026-12-23 20:14:30
  std::u16string compact;   // 20261223-201430
};

LocalTime Now() {
  const std::optional<std::tm> local = LocalCalendarTime(std::time(nullptr));
  char readable[32];
  char compact[32];
  if (!local || std::strftime(readable, sizeof readable, "%Y-%m-%d %H:%M:%S", &*local) == 0 ||
      std::strftime(compact, sizeof compact, "%Y%m%d-%H%M%S", &*local) == 0) {
    return {u"?", u"0"};
  }
  return {Utf8ToUtf16(readable), Utf8ToUtf16(compact)};
}

template <typename Fields>
std::u16string LineOf(std::u16string_view label, const Fields& fields) {
  std::u16string line(label);
  for (const auto& field : fields) line += u"\t" + Escaped(field);
  return line + u"\n";
}
std::u16string Line(std::u16string_view label, std::initializer_list<std::u16string> fields) {
  return LineOf(label, fields);
}
std::u16string Line(std::u16string_view label, const std::vector<std::u16string>& fields) {
  return LineOf(label, fields);
}

// A comment line for people: its text on one line.
std::u16string CommentLine(std::u16string_view prefix, std::u16string_view text) {
  return std::u16string(prefix) + Escaped(text) + u"\n";
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// How many record digests are formatted into the step at once: a multiple
// of three, so that each batch's 12-byte groups end on whole base64 digits.
constexpr size_t kDigestsAtOnce = size_t{3} * 1365;

// One step written in pieces of about kPieceBytes, its digest line taken
// as it goes and written last.
class StepWriter {
 public:
  explicit StepWriter(WritableFile& file) : file_(file) { buffer_.reserve(kPieceBytes + 4096); }

  void Put(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kPieceBytes) Send();
  }
  // `size` bytes as base64 at the end.
  void PutBase64(const unsigned char* bytes, size_t size) {
    AppendBase64(bytes, size, buffer_);
    if (buffer_.size() >= kPieceBytes) Send();
  }
  // Writes the rest and the digest line; with `flush`, waits for the disk.
  Error End(bool flush) {
    hash_.Update(buffer_);
    const Sha256::Digest digest = hash_.Finish();
    buffer_ += Utf16ToUtf8(std::u16string(kCheckLabel) + u"\t");
    AppendBase64(digest.data(), 8, buffer_);
    buffer_ += "\n";
    if (!failed_.failed()) failed_ = file_.Write(buffer_.data(), buffer_.size());
    if (!failed_.failed() && flush) failed_ = file_.Flush();
    return failed_;
  }

 private:
  static constexpr size_t kPieceBytes = size_t{1} << 20;

  void Send() {
    hash_.Update(buffer_);
    if (!failed_.failed()) failed_ = file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  WritableFile& file_;
  Sha256 hash_;
  std::string buffer_;
  Error failed_;
};

std::u16string FileNamePart(std::u16string_view command) {
  std::u16string part(command);
  for (char16_t& c : part) {
    if (c == u' ') c = u'-';
  }
  return part;
}

// A value kept as its bit pattern, as a person reads it.
std::u16string ValueText(uint32_t bits) {
  return ShortestValueText(FloatFromBits(bits));
}

// One record file's line of a source file's step, below the line of its
// record folder, which is written when the folder is not the last one's.
void PutRecordFileLine(StepWriter& step, const FolderSettings& folders, RecordFilePlace& last_folder,
                       const RecordFilePlan& plan) {
  RecordFilePlace place;
  std::string head;
  if (SplitRecordFilePath(folders, plan.path, place)) {
    // The folder once, for the record files after it that lie in it.
    if (place.dzh != last_folder.dzh || place.folder != last_folder.folder) {
      step.Put(Utf8(Line(kRecordFolderLabel,
                         {place.dzh ? kDzhImportLabel : kOrvaneImportLabel, place.folder})));
      last_folder = place;
    }
    std::u16string lengths(kCompactRecordFileLabel);
    lengths += u"\t";
    if (plan.created) lengths += kCreatedMark;
    lengths += Number(plan.old_size) + u"+" + Number(plan.new_size - plan.old_size) + u"\t";
    head = Utf8(lengths);
  } else {
    // Outside the record roots (the folders changed under the install): the
    // whole path, on a line of form 3.
    head = Utf8(Line(kRecordFileLabel, {plan.created ? kCreated : kExisting, Number(plan.old_size),
                                        Number(plan.new_size)}));
    head.back() = '\t';
    place.name.clear();
  }
  step.Put(head);
  // The digests, 4 bytes each, highest first, run together as base64.
  const auto* bytes = reinterpret_cast<const unsigned char*>(plan.appended.data());
  const size_t records = plan.appended.size() / kDayRecordSize;
  if (records == 0) step.Put(Utf8(kNoWholeDigest));
  unsigned char digests[kDigestsAtOnce * 4];
  for (size_t i = 0; i < records;) {
    const size_t batch = std::min(records - i, kDigestsAtOnce);
    for (size_t j = 0; j < batch; ++j, ++i) {
      const uint32_t digest = RecordDigest(bytes + i * kDayRecordSize);
      digests[4 * j] = static_cast<unsigned char>(digest >> 24);
      digests[4 * j + 1] = static_cast<unsigned char>(digest >> 16);
      digests[4 * j + 2] = static_cast<unsigned char>(digest >> 8);
      digests[4 * j + 3] = static_cast<unsigned char>(digest);
    }
    step.PutBase64(digests, batch * 4);
  }
  step.Put("\t" + Utf8(Escaped(place.name.empty() ? plan.path : place.name)) + "\n");
}

}  // namespace

std::u16string LocalTimeText() { return Now().readable; }


InstallJournal::InstallJournal(Os& os, std::unique_ptr<WritableFile> file, std::u16string folder,
                               std::u16string path, int number)
    : os_(os), file_(std::move(file)), folder_(std::move(folder)), path_(std::move(path)),
      number_(number) {}

InstallJournal::~InstallJournal() {
  if (file_) file_->Close();
}

Result<std::unique_ptr<InstallJournal>> InstallJournal::Start(Os& os,
                                                              const std::u16string& folder,
                                                              const JournalHeader& header) {
  using Started = std::unique_ptr<InstallJournal>;
  const Error made = os.CreateFolders(folder);
  if (made.failed()) {
    return Failed<Started>(Error{made.code, JournalNotStartedMessage(folder, made)});
  }
  int number = 0;
  for (const auto& name : EntryNames(os, folder)) number = std::max(number, EntryNumber(name));
  ++number;
  const LocalTime now = Now();
  std::u16string digits = Number(static_cast<uint64_t>(number));
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), u'0');
  const std::u16string path =
      folder + digits + u"-" + now.compact + u"-" + FileNamePart(header.command) + u".txt";
  // A new name: whatever stands there (a link another user of a shared
  // journal folder planted) is refused, never written through.
  auto created = os.CreateNewTextFile(path);
  if (!created.ok()) {
    return Failed<Started>(Error{created.error.code, JournalNotStartedMessage(path, created.error)});
  }
  Started journal(new InstallJournal(os, std::move(created.value), folder, path, number));
  journal->folders_ = header.folders;
  std::u16string text = std::u16string(kTitle) + u"\n";
  text += Line(kFormatLabel, {kCompactFormat});
  text += kJournalExplanation;
  text += kJournalStepsExplanation;
  text += Line(kNumberLabel, {Number(static_cast<uint64_t>(number))});
  text += Line(kTimeLabel, {now.readable});
  text += Line(kCommandLabel, {header.command});
  if (header.undoes != 0) text += Line(kUndoesLabel, {Number(static_cast<uint64_t>(header.undoes))});
  text += Line(u"版本", {Utf8ToUtf16(VELMORA_VERSION)});
  text += Line(kLocationLabel, {header.location_path});
  text += Line(kOrvaneDirLabel, {header.folders.OrvaneDir});
  text += Line(kDzhDirLabel, {header.folders.DzhDir});
  text += Line(kSourceDirLabel, {header.folders.SourceDir});
  std::string bytes = Utf16ToUtf8(text);
  bytes += CompactCheckLine(bytes);
  // Flushed with the first command's list, the first thing that has to
  // reach the disk before anything changes: one flush less per install.
  const Error written = journal->file_->Write(bytes.data(), bytes.size());
  if (written.failed()) {
    journal->file_->Close();
    journal->file_.reset();
    os.RemoveFile(path);
    return Failed<Started>(Error{written.code, JournalNotStartedMessage(path, written)});
  }
  return Succeeded(std::move(journal));
}

Error InstallJournal::Write(const std::u16string& text, bool flush) {
  return WriteBytes(Utf16ToUtf8(text), flush);
}

Error InstallJournal::WriteBytes(std::string bytes, bool flush) {
  bytes += CompactCheckLine(bytes);
  Error failed = file_->Write(bytes.data(), bytes.size());
  if (!failed.failed() && flush) failed = file_->Flush();
  return Ended(failed, flush);
}

Error InstallJournal::Ended(const Error& failed, bool flushed) {
  if (!failed.failed()) {
    flushed_ = flushed_ || flushed;
    return Error{};
  }
  // Until the first flush nothing has been changed.
  if (!flushed_) return Error{failed.code, JournalNotStartedMessage(path_, failed)};
  return Error{failed.code, JournalStoppedMessage(path_, failed.message)};
}

Error InstallJournal::BeginCommand(std::u16string_view label, RecordKeyKind keys,
                                   const std::vector<std::u16string>& source_files,
                                   const std::vector<std::u16string>& text_copies,
                                   const std::vector<std::u16string>& new_folders) {
  keys_ = keys;
  std::u16string text = u"\n== " + std::u16string(label) + u"\n";
  for (const auto& name : source_files) text += Line(kSourceLabel, {name});
  for (const auto& path : text_copies) text += Line(kCopyLabel, {path});
  for (const auto& path : new_folders) text += Line(kNewFolderLabel, {path});
  return Write(text);
}

Error InstallJournal::RecordSourceFile(const std::u16string& name,
                                       const std::vector<RecordFilePlan>& plans,
                                       const std::u16string& copy_path, bool copy_placed,
                                       uint64_t copy_length) {
  std::u16string text = CommentLine(u"-- ", name);
  last_folder_ = RecordFilePlace{};
  if (!copy_path.empty()) {
    text += copy_placed ? Line(kCopyLengthLabel, {Number(copy_length), copy_path})
                        : Line(kCopyKeptLabel, {copy_path});
  }
  // The step goes out in pieces, its digest taken as it goes: a backfill's
  // step holds a digest of every record it appends.
  StepWriter step(*file_);
  step.Put(Utf8(text));
  line_of_plan_.assign(plans.size(), 0);
  size_t lines = 0;
  for (size_t index = 0; index < plans.size(); ++index) {
    const RecordFilePlan& plan = plans[index];
    // A file the install leaves as it was needs nothing from undo; a file
    // it made stays listed, so that undo removes it if it is left empty.
    if (plan.new_size != plan.old_size || !plan.overwrites.empty() || plan.created) {
      line_of_plan_[index] = ++lines;
      PutRecordFileLine(step, folders_, last_folder_, plan);
    }
    std::u16string more;
    for (const ValueOverwrite& overwrite : plan.overwrites) {
      more += Line(kOverwriteLabel,
                   {Number(overwrite.offset), KeyText(overwrite.key, keys_),
                    Hex32(overwrite.old_bits), Hex32(overwrite.new_bits),
                    ValueText(overwrite.old_bits) + u" → " + ValueText(overwrite.new_bits)});
    }
    for (const SkippedValue& skipped : plan.skipped_different) {
      if (listed_different_ >= kListedDifferentDays) break;
      ++listed_different_;
      more += Line(kDifferentLabel, {KeyText(skipped.key, keys_), ValueText(skipped.kept_bits),
                                     ValueText(skipped.skipped_bits), plan.path});
    }
    if (!more.empty()) step.Put(Utf8(more));
  }
  return Ended(step.End(true), true);
}


Error InstallJournal::BeginsAppend(size_t plan_index) {
  const size_t line = plan_index < line_of_plan_.size() ? line_of_plan_[plan_index] : 0;
  if (line == 0) return Error{};
  // Not waited for on the disk: it only has to be written before the
  // append's first byte, which a killed process cannot undo.
  return Write(Line(kBegunLabel, {Number(line)}), false);
}

Error InstallJournal::EndsAppends() {
  line_of_plan_.clear();
  return Write(std::u16string(kEndedLabel) + u"\n", true);
}

Error InstallJournal::WillMake(const std::u16string& path) {
  return Write(Line(kMakingLabel, {path}), false);
}

void InstallJournal::EndCommand(std::u16string_view label, bool failed,
                                const std::u16string& message, const InstallSummary& summary) {
  std::u16string text = u"== " + std::u16string(label) + u" " + kOutcomeLabel + u"\n";
  std::u16string one_line = message;
  for (char16_t& c : one_line) {
    if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
  }
  text += Line(kOutcomeLabel, {failed ? kFailedWord : kDoneWord, one_line});
  text += Line(kAddedLabel, {Number(summary.total.records_added)});
  if (summary.total.values_corrected > 0) {
    text += Line(kCorrectedLabel, {Number(summary.total.values_corrected)});
  }
  if (!summary.days_added.empty()) {
    // The import, how many days, the first and the last, and, for a few
    // days, each with its number of records ("2024-02-05=50").
    const std::vector<DayTally>& days = summary.days_added;
    std::vector<std::u16string> fields{std::u16string(label), Number(days.size()),
                                       KeyText(days.front().key, keys_),
                                       KeyText(days.back().key, keys_)};
    if (days.size() <= kDaysNamedOneByOne) {
      for (const DayTally& day : days) {
        fields.push_back(KeyText(day.key, keys_) + u"=" + Number(day.records));
      }
    }
    text += Line(kDaysAddedLabel, fields);
  }
  text += CommentLine(u"# ", SummaryText(label, summary.total, failed));
  for (size_t i = 0; i < summary.files.size(); ++i) {
    text += CommentLine(u"#   ", SourceFileSummaryText(summary, i, failed));
  }
  // The outcome is for people and history; undo needs only what came
  // before it, so it is not waited for on the disk.
  Write(text, false);
}

Error InstallJournal::Note(const std::vector<std::vector<std::u16string>>& lines) {
  std::u16string text;
  for (const auto& fields : lines) {
    if (fields.empty()) continue;
    text += fields[0];
    for (size_t i = 1; i < fields.size(); ++i) text += u"\t" + Escaped(fields[i]);
    text += u"\n";
  }
  return Write(text);
}

Error InstallJournal::Finish() {
  // Not flushed either: an undo whose last line is lost is found unfinished
  // and, run again, completes at once.
  const Error written = Write(u"\n" + Line(kEndLabel, {kDoneWord}), false);
  if (written.failed()) return written;
  const Error closed = file_->Close();
  file_.reset();
  if (closed.failed()) return Error{closed.code, JournalStoppedMessage(path_, closed.message)};
  UpdateJournalIndex(os_, folder_);
  return Error{};
}


}  // namespace velmora
