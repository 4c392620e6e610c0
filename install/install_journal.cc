#include "install/install_journal.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/sha256.h"
#include "base/text_helpers.h"
#include "base/unicode.h"
#include "install/install_texts.h"
#include "records/day_records.h"
#include "source/line_layouts.h"

#ifndef VELMORA_VERSION
#error "the build defines VELMORA_VERSION"
#endif

namespace velmora {
namespace {

constexpr char16_t kTitle[] = u"Velmora 安装记录";

// The labels that open the lines; the reader knows them by these.
constexpr char16_t kNumberLabel[] = u"编号";
constexpr char16_t kTimeLabel[] = u"时间";
constexpr char16_t kCommandLabel[] = u"命令";
constexpr char16_t kUndoesLabel[] = u"撤销编号";
constexpr char16_t kSourceLabel[] = u"源文件";
constexpr char16_t kCopyLabel[] = u"文本副本";
constexpr char16_t kCopyLengthLabel[] = u"副本长度";
constexpr char16_t kNewFolderLabel[] = u"新建文件夹";
constexpr char16_t kRecordFileLabel[] = u"记录文件";
constexpr char16_t kOverwriteLabel[] = u"改写";
constexpr char16_t kDifferentLabel[] = u"数值不同";
constexpr char16_t kOutcomeLabel[] = u"结果";
constexpr char16_t kAddedLabel[] = u"新增记录";
constexpr char16_t kCorrectedLabel[] = u"改正数值";
constexpr char16_t kDaysAddedLabel[] = u"新增日期";
constexpr char16_t kEndLabel[] = u"结束";
constexpr char16_t kFormatLabel[] = u"格式";
constexpr char16_t kCheckLabel[] = u"校验";
constexpr char16_t kBlocksLabel[] = u"分块";
constexpr char16_t kCopyKeptLabel[] = u"副本未换";
constexpr char16_t kLocationLabel[] = u"位置文件";
// Around a source file's appends: the i-th record file of its step (from 1)
// is begun, each before it having ended whole; every one has ended.
constexpr char16_t kBegunLabel[] = u"开始";
constexpr char16_t kEndedLabel[] = u"写完";
// A record file the install is about to make, before it exists.
constexpr char16_t kMakingLabel[] = u"新建记录文件";
constexpr char16_t kOrvaneDirLabel[] = u"Orvane目录";
constexpr char16_t kDzhDirLabel[] = u"大智慧目录";
constexpr char16_t kSourceDirLabel[] = u"数据目录";
// The form with a digest after each step and escaped fields; the form 3
// keeps a digest per appended record and marks each append's beginning and
// end.
constexpr char16_t kCheckedFormat[] = u"2";
constexpr char16_t kMarkedFormat[] = u"3";
// Holds the digest's place in a record file line when the append is listed in blocks, so that the
// path stays the fifth field after the label.
constexpr char16_t kNoWholeDigest[] = u"-";
constexpr char16_t kCreated[] = u"新建";
constexpr char16_t kExisting[] = u"已有";
constexpr char16_t kFailedWord[] = u"失败";
constexpr char16_t kDoneWord[] = u"完成";

std::u16string Number(uint64_t value) { return NumberToUtf16(value); }

// Fixed at eight upper-case digits: ParseHex32 knows no lower-case ones, and the parser cuts the
// block digests at fixed widths.
std::u16string Hex32(uint32_t value) {
  std::u16string text;
  AppendHex(text, value, 8, HexCase::kUpper);
  return text;
}

// Both texts come from one reading of the clock, so an entry's file name and its time line agree.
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
    // Without a usable local time the entry is still made; its number, not its time, tells it
    // apart and gives its place.
    return {u"?", u"0"};
  }
  return {Utf8ToUtf16(readable), Utf8ToUtf16(compact)};
}

// The percent sign is escaped too, or a field that really holds "%09" would come back as a tab.
// The characters escaped here are all below 0x80, so two hex digits are enough.
bool NeedsEscape(char16_t c) { return c < 0x20 || c == 0x7F || c == u'%'; }

// A field with its control characters and "%" as %XX: nothing in it can
// end the field or the line.
std::u16string Escaped(std::u16string_view field) {
  std::u16string escaped;
  escaped.reserve(field.size());
  for (const char16_t c : field) {
    if (NeedsEscape(c)) {
      escaped += u'%';
      AppendHex(escaped, c, 2, HexCase::kUpper);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Turns %XX back: "%09" gives 0 * 16 + 9, a tab. A percent sign without two upper-case hex digits
// after it is kept as it stands.
std::u16string Unescaped(std::u16string_view field) {
  std::u16string text;
  text.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == u'%' && i + 2 < field.size() && HexValue(field[i + 1]) >= 0 &&
        HexValue(field[i + 2]) >= 0) {
      text += static_cast<char16_t>(HexValue(field[i + 1]) * 16 + HexValue(field[i + 2]));
      i += 2;
    } else {
      text += field[i];
    }
  }
  return text;
}

// The label is written as it is and must hold no tab or line end; only the fields are escaped.
// Line has two overloads in front of this because a template parameter cannot be deduced from a
// braced list.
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

// Two hex digits of each byte value, for the digests of a backfill's
// millions of records.
struct HexPairs {
  char pairs[256][2];
  constexpr HexPairs() : pairs() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
      pairs[i][0] = kDigits[i >> 4];
      pairs[i][1] = kDigits[i & 0xF];
    }
  }
};
constexpr HexPairs kHexPairs;

void PutHex32(uint32_t value, char* out) {
  for (int i = 3; i >= 0; --i) {
    const char* pair = kHexPairs.pairs[value & 0xFF];
    out[2 * i] = pair[0];
    out[2 * i + 1] = pair[1];
    value >>= 8;
  }
}

// The value of an upper-case hex digit, -1 for any other byte.
struct HexValues {
  signed char values[256];
  constexpr HexValues() : values() {
    for (int i = 0; i < 256; ++i) values[i] = -1;
    for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) values['A' + i] = static_cast<signed char>(10 + i);
  }
};
constexpr HexValues kHexValues;


// The length of a digest line: its label, a tab, 16 digits and the line end.
constexpr size_t kCheckLineBytes = 32;

// The digest line that ends a step of `bytes`.
std::string CheckLine(std::string_view bytes) {
  const std::string whole = Sha256Hex(bytes);
  // Sixteen of the 64 hex digits are kept. The digest covers the bytes before this line and not
  // the line itself, so the parser can cut out a step, build the same line and compare.
  return Utf16ToUtf8(std::u16string(kCheckLabel) + u"\t") + whole.substr(0, 16) + "\n";
}

// How many record digests are formatted into the step at once.
constexpr size_t kDigestsAtOnce = 4096;

// One step written in pieces of about kPieceBytes, its digest line taken
// as it goes and written last.
class StepWriter {
 public:
  explicit StepWriter(WritableFile& file) : file_(file) { buffer_.reserve(kPieceBytes + 4096); }

  void Put(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kPieceBytes) Send();
  }
  // Room for `size` more bytes at the end, to be filled in now.
  char* Room(size_t size) {
    if (buffer_.size() + size > kPieceBytes) Send();
    buffer_.resize(buffer_.size() + size);
    return &buffer_[buffer_.size() - size];
  }
  // Writes the rest and the digest line; with `flush`, waits for the disk.
  Error End(bool flush) {
    hash_.Update(buffer_);
    const Sha256::Digest digest = hash_.Finish();
    std::string hex;
    for (size_t i = 0; i < 8; ++i) {
      static constexpr char kDigits[] = "0123456789abcdef";
      hex += kDigits[digest[i] >> 4];
      hex += kDigits[digest[i] & 0xF];
    }
    buffer_ += Utf16ToUtf8(std::u16string(kCheckLabel) + u"\t") + hex + "\n";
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

// The number an entry's file name begins with; 0 when it does not.
int EntryNumber(std::u16string_view name) {
  int number = 0;
  size_t i = 0;
  // Nine digits at most, so the number fits an int; a tenth digit stands where the dash has to be,
  // and the name gives 0.
  for (; i < name.size() && IsAsciiDigit(name[i]) && i < 9; ++i) number = number * 10 + (name[i] - u'0');
  if (i == 0 || i >= name.size() || name[i] != u'-') return 0;
  return number;
}

bool EndsWithTxt(std::u16string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == u".txt";
}

// The entries' file names in the folder, whatever their order.
std::vector<std::u16string> EntryNames(Os& os, const std::u16string& folder) {
  std::vector<std::u16string> names;
  for (const DirEntry& entry : os.ListFolder(folder)) {
    if (!entry.is_directory && EndsWithTxt(entry.name) && EntryNumber(entry.name) > 0) {
      names.push_back(entry.name);
    }
  }
  return names;
}

std::u16string FileNamePart(std::u16string_view command) {
  std::u16string part(command);
  for (char16_t& c : part) {
    if (c == u' ') c = u'-';
  }
  return part;
}

// Gives at least one field, even for an empty line, so ParseLine can use the first without a
// check. Empty fields are kept, and a tab at the end adds one.
std::vector<std::u16string> SplitFields(std::u16string_view line) {
  std::vector<std::u16string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find(u'\t', start);
    fields.emplace_back(line.substr(start, tab == std::u16string_view::npos ? line.npos : tab - start));
    if (tab == std::u16string_view::npos) return fields;
    start = tab + 1;
  }
}

// Stops at the first character that is no digit, so "12x" gives 12 and an empty field gives 0.
uint64_t ParseNumber(std::u16string_view text) {
  uint64_t value = 0;
  for (const char16_t c : text) {
    if (!IsAsciiDigit(c)) return value;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  return value;
}

// Reads the digits as Hex32 writes them and stops at any other character. Each digit shifts the
// value by four bits: "0000001F" gives 1 * 16 + 15, which is 31.
uint32_t ParseHex32(std::u16string_view text) {
  uint32_t value = 0;
  for (const char16_t c : text) {
    int digit;
    if (IsAsciiDigit(c)) {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

// A value kept as its bit pattern, as a person reads it.
std::u16string ValueText(uint32_t bits) {
  return ShortestValueText(FloatFromBits(bits));
}

}  // namespace

std::u16string LocalTimeText() { return Now().readable; }

std::u16string JournalFolderFor(const std::u16string& location_path) {
  size_t end = location_path.size();
  while (end > 0 && !IsPathSeparator(location_path[end - 1])) --end;
  return location_path.substr(0, end) + kJournalFolderName + u"\\";
}

InstallJournal::InstallJournal(std::unique_ptr<WritableFile> file, std::u16string path,
                               int number)
    : file_(std::move(file)), path_(std::move(path)), number_(number) {}

// Closes the file when Finish was not reached; the entry then has no end line and reads back as
// unfinished.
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
  Started journal(new InstallJournal(std::move(created.value), path, number));
  std::u16string text = std::u16string(kTitle) + u"\n";
  text += Line(kFormatLabel, {kMarkedFormat});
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
  bytes += CheckLine(bytes);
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
  bytes += CheckLine(bytes);
  Error failed = file_->Write(bytes.data(), bytes.size());
  if (!failed.failed() && flush) failed = file_->Flush();
  return Ended(std::move(failed), flush);
}

Error InstallJournal::Ended(Error failed, bool flushed) {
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
  // The parser learns the key kind from this heading alone: kDzhImportLabel means kDzhSeconds, any
  // other label kOrvaneDate. So `label` and `keys` have to agree, or the history would turn the
  // keys of the record files into wrong dates.
  std::u16string text = u"\n== " + std::u16string(label) + u"\n";
  for (const auto& name : source_files) text += Line(kSourceLabel, {name});
  // RecordSourceFile names a copy again by its path, and the parser looks for it among these
  // lines, so the path must be spelled the same in both.
  for (const auto& path : text_copies) text += Line(kCopyLabel, {path});
  for (const auto& path : new_folders) text += Line(kNewFolderLabel, {path});
  return Write(text);
}

Error InstallJournal::RecordSourceFile(const std::u16string& name,
                                       const std::vector<RecordFilePlan>& plans,
                                       const std::u16string& copy_path, bool copy_placed,
                                       uint64_t copy_length) {
  std::u16string text = CommentLine(u"-- ", name);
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
      std::string head = Utf8(Line(kRecordFileLabel, {plan.created ? kCreated : kExisting,
                                                     Number(plan.old_size), Number(plan.new_size)}));
      head.back() = '\t';
      step.Put(head);
      // The digests, each 8 hex digits, in the field the older form gave
      // the SHA-256 of the whole append.
      const auto* bytes = reinterpret_cast<const unsigned char*>(plan.appended.data());
      const size_t records = plan.appended.size() / kDayRecordSize;
      if (records == 0) step.Put(Utf8(kNoWholeDigest));
      for (size_t i = 0; i < records;) {
        const size_t batch = std::min(records - i, kDigestsAtOnce);
        char* out = step.Room(batch * 8);
        for (size_t end = i + batch; i < end; ++i, out += 8) {
          PutHex32(RecordDigest(bytes + i * kDayRecordSize), out);
        }
      }
      step.Put("\t" + Utf8(Escaped(plan.path)) + "\n");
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
  // Line would turn these characters into %XX; as spaces they leave the message readable.
  for (char16_t& c : one_line) {
    if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
  }
  text += Line(kOutcomeLabel, {failed ? kFailedWord : kDoneWord, one_line});
  // Each command writes its own count and the parser adds them up, so two commands with 30 and 12
  // records read back as 42.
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
  // Below an outcome heading the parser collects the lines that begin with "# " and cuts those two
  // characters, so the longer prefix of the source file lines leaves them an indent of two spaces.
  text += CommentLine(u"# ", SummaryText(label, summary.total, failed));
  for (size_t i = 0; i < summary.files.size(); ++i) {
    text += CommentLine(u"#   ", SourceFileSummaryText(summary, i, failed));
  }
  // The outcome is for people and history; undo needs only what came
  // before it, so it is not waited for on the disk.
  Write(text, false);
}

// Puts all the lines into one step, so they are read back together or not at all. The first field
// of each is its label and goes out unescaped; an empty list of fields is passed over.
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
  // The file is given up whether or not closing worked. No step may be written after this, since
  // Write needs file_.
  file_.reset();
  if (closed.failed()) return Error{closed.code, JournalStoppedMessage(path_, closed.message)};
  return Error{};
}

namespace {

// Reads the lines of one entry into `entry`, step by step.
class EntryParser {
 public:
  EntryParser(JournalEntry& entry, bool with_digests)
      : entry_(entry), with_digests_(with_digests) {}

  void ParseLine(std::u16string_view line) {
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (ParseCommentLine(line)) return;
    std::vector<std::u16string> fields = SplitFields(line);
    if (entry_.checked) {
      for (size_t i = 1; i < fields.size(); ++i) fields[i] = Unescaped(fields[i]);
    }
    const std::u16string& label = fields[0];
    auto field = [&](size_t i) -> std::u16string { return i < fields.size() ? fields[i] : u""; };
    if (label == kNumberLabel) {
      entry_.number = static_cast<int>(ParseNumber(field(1)));
    } else if (label == kTimeLabel) {
      entry_.time = field(1);
    } else if (label == kCommandLabel) {
      entry_.command = field(1);
    } else if (label == kUndoesLabel) {
      entry_.undoes = static_cast<int>(ParseNumber(field(1)));
    } else if (label == kLocationLabel) {
      entry_.location_path = field(1);
    } else if (label == kOrvaneDirLabel) {
      entry_.folders.OrvaneDir = field(1);
    } else if (label == kDzhDirLabel) {
      entry_.folders.DzhDir = field(1);
    } else if (label == kSourceDirLabel) {
      entry_.folders.SourceDir = field(1);
    } else if (label == kSourceLabel) {
      entry_.source_files.push_back(field(1));
    } else if (label == kCopyLabel) {
      entry_.copies.push_back(JournaledCopy{field(1), false, 0, false});
    } else if (label == kCopyLengthLabel || label == kCopyKeptLabel) {
      const bool kept = label == kCopyKeptLabel;
      const std::u16string path = kept ? field(1) : field(2);
      for (auto& copy : entry_.copies) {
        if (copy.path != path) continue;
        copy.length_known = !kept;
        copy.length = kept ? 0 : ParseNumber(field(1));
        copy.not_placed = kept;
      }
    } else if (label == kMovedSourceLabel && fields.size() >= 4) {
      entry_.moved_sources.push_back(MovedSource{static_cast<int>(ParseNumber(field(1))),
                                                 field(2), field(3)});
    } else if (label == kNewFolderLabel) {
      entry_.new_folders.push_back(field(1));
    } else if (label == kRecordFileLabel && fields.size() >= 6) {
      JournaledRecordFile file;
      file.created = field(1) == kCreated;
      file.old_size = ParseNumber(field(2));
      file.new_size = ParseNumber(field(3));
      file.path = field(5);
      if (entry_.marked) {
        file.mark = AppendMark::kNotBegun;
        file.appended.per_record = true;
        if (with_digests_ && field(4) != kNoWholeDigest) ParseDigests(field(4), file.appended.records);
      } else if (field(4).size() == 64) {  // a SHA-256 in hex; anything else matches nothing
        file.appended.whole_sha256 = Utf16ToUtf8(field(4));
      }
      file.source_file = source_file_;
      file.keys = keys_;
      entry_.record_files.push_back(std::move(file));
    } else if (label == kBlocksLabel && !entry_.record_files.empty() &&
               ParseNumber(field(1)) == kDigestBlockBytes) {
      const std::u16string digests = field(2);
      auto& blocks = entry_.record_files.back().appended.blocks;
      for (size_t at = 0; at + 16 <= digests.size(); at += 16) {
        blocks.push_back(static_cast<uint64_t>(ParseHex32(digests.substr(at, 8))) << 32 |
                         ParseHex32(digests.substr(at + 8, 8)));
      }
    } else if (label == kOverwriteLabel && fields.size() >= 5 && !entry_.record_files.empty()) {
      ValueOverwrite overwrite;
      overwrite.offset = ParseNumber(field(1));
      overwrite.old_bits = ParseHex32(field(3));
      overwrite.new_bits = ParseHex32(field(4));
      entry_.record_files.back().overwrites.push_back(overwrite);
      entry_.record_files.back().overwrite_days.push_back(field(2));
    } else if (label == kOutcomeLabel) {
      if (field(1) == kFailedWord && !entry_.failed) {
        entry_.failed = true;
        entry_.failure = field(2);
      }
    } else if (label == kAddedLabel) {
      entry_.records_added += ParseNumber(field(1));
    } else if (label == kCorrectedLabel) {
      entry_.values_corrected += ParseNumber(field(1));
    } else if (label == kDaysAddedLabel && fields.size() >= 5) {
      JournaledDays days;
      days.label = field(1);
      days.dates = ParseNumber(field(2));
      days.first = field(3);
      days.last = field(4);
      for (size_t i = 5; i < fields.size(); ++i) {
        const size_t equals = fields[i].rfind(u'=');
        if (equals == std::u16string::npos) continue;
        days.each.push_back(JournaledDay{fields[i].substr(0, equals),
                                         ParseNumber(fields[i].substr(equals + 1))});
      }
      entry_.days_added.push_back(std::move(days));
    } else if (label == kEndLabel) {
      entry_.finished = true;
    } else if (label == kBegunLabel && entry_.marked) {
      const uint64_t line = ParseNumber(field(1));
      const size_t count = entry_.record_files.size() - step_first_file_;
      if (line >= 1 && line <= count) {
        for (size_t i = 0; i + 1 < line; ++i) Mark(i, AppendMark::kEnded);
        Mark(line - 1, AppendMark::kBegun);
      }
    } else if (label == kEndedLabel && entry_.marked) {
      for (size_t i = step_first_file_; i < entry_.record_files.size(); ++i) {
        Mark(i - step_first_file_, AppendMark::kEnded);
      }
    } else if (label == kMakingLabel && entry_.marked) {
      entry_.made_files.push_back(field(1));
    }
  }

  // Every line of `text` (UTF-8), the last one also without a line end.
  void ParseLines(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(start, end - start);
      if (!ParseDigestsLine(line)) ParseLine(Utf8ToUtf16(line));
      start = end + 1;
    }
  }

 private:
  // The lines written for people: a command's heading (which tells how the
  // keys of its record files read), a source file's heading, and the
  // summaries. True when `line` was one of them.
  bool ParseCommentLine(std::u16string_view line) {
    const auto text = [&](size_t prefix) {
      const std::u16string_view rest = line.substr(prefix);
      return entry_.checked ? Unescaped(rest) : std::u16string(rest);
    };
    if (StartsWith(line, u"== ")) {
      in_outcome_ = EndsWith(line, kOutcomeLabel);
      if (!in_outcome_) {
        keys_ = line.substr(3) == kDzhImportLabel ? RecordKeyKind::kDzhSeconds
                                                  : RecordKeyKind::kOrvaneDate;
      }
      return true;
    }
    if (StartsWith(line, u"-- ")) {
      source_file_ = text(3);
      step_first_file_ = entry_.record_files.size();
      return true;
    }
    // The header's comment lines say what the entry is, not what went in.
    if (in_outcome_ && StartsWith(line, u"# ")) {
      entry_.summary_lines.push_back(text(2));
      return true;
    }
    return false;
  }

  static bool StartsWith(std::u16string_view line, std::u16string_view start) {
    return line.substr(0, start.size()) == start;
  }
  static bool EndsWith(std::u16string_view line, std::u16string_view end) {
    // The length test comes first, since for a line shorter than `end` the position would wrap and
    // substr would throw.
    return line.size() >= end.size() && line.substr(line.size() - end.size()) == end;
  }

  // The file `index` of the last source file's step; an older mark is not
  // taken back by a later one (a file begun twice stays ended).
  void Mark(size_t index, AppendMark mark) {
    JournaledRecordFile& file = entry_.record_files[step_first_file_ + index];
    if (file.mark != AppendMark::kEnded) file.mark = mark;
  }

  // A record-file line of form 3, whose digests (a backfill's run to many
  // kilobytes) are read from the UTF-8 as they stand, the rest as any line.
  // False for any other line.
  bool ParseDigestsLine(std::string_view line) {
    if (!entry_.marked || line.substr(0, record_label_.size()) != record_label_) return false;
    size_t tabs[5];
    size_t at = 0;
    for (size_t& tab : tabs) {
      tab = line.find('\t', at);
      if (tab == std::string_view::npos) return false;
      at = tab + 1;
    }
    // Fields 1 to 3 and the path, with no digests in between.
    const std::string_view digests = line.substr(tabs[3] + 1, tabs[4] - tabs[3] - 1);
    std::string rest(line.substr(0, tabs[3] + 1));
    rest += Utf16ToUtf8(kNoWholeDigest);
    rest += line.substr(tabs[4]);
    ParseLine(Utf8ToUtf16(rest));
    if (!with_digests_ || entry_.record_files.empty() || digests == Utf16ToUtf8(kNoWholeDigest)) {
      return true;
    }
    std::vector<uint32_t>& records = entry_.record_files.back().appended.records;
    if (digests.size() % 8 != 0) {
      records.assign(1, 0);  // not one per record: the append cannot match
      return true;
    }
    records.reserve(digests.size() / 8);
    for (size_t i = 0; i < digests.size(); i += 8) {
      uint32_t value = 0;
      for (size_t j = i; j < i + 8; ++j) {
        const int digit = kHexValues.values[static_cast<unsigned char>(digests[j])];
        value = (value << 4) | static_cast<uint32_t>(digit < 0 ? 0 : digit);
      }
      records.push_back(value);
    }
    return true;
  }

  // Each 8 hex digits, one record's digest; a field of another length
  // leaves them unmatched.
  static void ParseDigests(std::u16string_view text, std::vector<uint32_t>& digests) {
    if (text.size() % 8 != 0) {
      digests.assign(1, 0);  // not one per record: the append cannot match
      return;
    }
    digests.reserve(text.size() / 8);
    for (size_t at = 0; at < text.size(); at += 8) digests.push_back(ParseHex32(text.substr(at, 8)));
  }

  JournalEntry& entry_;
  const std::string record_label_ = Utf16ToUtf8(kRecordFileLabel) + "\t";
  bool with_digests_;
  size_t step_first_file_ = 0;  // the last source file's first record file
  std::u16string source_file_;
  RecordKeyKind keys_ = RecordKeyKind::kOrvaneDate;
  bool in_outcome_ = false;
};

// The label a line of the checked form begins with, in UTF-8.
std::string LabelBytes(const char16_t* label) { return Utf16ToUtf8(label) + "\t"; }

}  // namespace

namespace {

// Reads one entry from its bytes as they come, step by step, within the
// bounds of what an install of its folders can write (JournalReadLimits).
class EntryReader {
 public:
  using FilesHeld = std::function<uint64_t(const FolderSettings& folders)>;

  EntryReader(JournalEntry& entry, bool with_digests, const JournalReadLimits& limits,
              FilesHeld files_held)
      : entry_(entry), parser_(entry, with_digests), files_held_(std::move(files_held)),
        limit_(limits.record_files), byte_limit_(limits.bytes) {}

  // Takes the next bytes; false once the entry is read as far as it can be.
  bool Feed(std::string_view bytes) {
    if (stopped_) return false;
    read_ += bytes.size();
    if (read_ > byte_limit_) return Stop();
    size_t at = 0;
    while (at < bytes.size() && !stopped_) {
      const size_t end = bytes.find('\n', at);
      if (end == std::string_view::npos) {
        partial_.append(bytes.substr(at));
        break;
      }
      if (partial_.empty()) {
        TakeLine(bytes.substr(at, end + 1 - at));
      } else {
        partial_.append(bytes.substr(at, end + 1 - at));
        const std::string line = std::move(partial_);
        partial_.clear();
        TakeLine(line);
      }
      at = end + 1;
    }
    return !stopped_;
  }

  void Finish() {
    if (!form_known_) DecideForm();
    if (!entry_.checked) {
      if (!stopped_ && !partial_.empty()) parser_.ParseLines(partial_);
      // Without a header nothing the entry says can be placed.
      entry_.damaged = stopped_ || entry_.command.empty();
      return;
    }
    entry_.damaged = stopped_ || !step_.empty() || !partial_.empty() || entry_.command.empty();
  }

 private:
  bool Stop() {
    stopped_ = true;
    return false;
  }

  // The checked form names itself on the line after the title.
  void DecideForm() {
    form_known_ = true;
    const auto names_form = [&](const char16_t* form) {
      return head_.size() > 1 && head_[1] == LabelBytes(kFormatLabel) + Utf16ToUtf8(form) + "\n";
    };
    entry_.marked = names_form(kMarkedFormat);
    entry_.checked = entry_.marked || names_form(kCheckedFormat);
    std::vector<std::string> head = std::move(head_);
    for (const std::string& line : head) TakeLine(line);
  }

  void TakeLine(std::string_view line) {
    if (!form_known_) {
      head_.emplace_back(line);
      if (head_.size() == 2) DecideForm();
      return;
    }
    if (IsRecordFileLine(line) && !WithinLineLimit()) {
      Stop();
      return;
    }
    if (!entry_.checked) {
      parser_.ParseLines(line);
      return;
    }
    // A step counts only when its digest line follows it and fits; the
    // first that does not ends what is known.
    if (line.substr(0, check_label_.size()) == check_label_) {
      if (line != CheckLine(step_)) {
        Stop();
        return;
      }
      parser_.ParseLines(step_);
      step_.clear();
      committed_files_ += pending_files_;
      pending_files_ = 0;
      return;
    }
    step_.append(line);
  }

  bool IsRecordFileLine(std::string_view line) const {
    return line.substr(0, record_label_.size()) == record_label_;
  }

  // One more record-file line, within the bound.
  bool WithinLineLimit() {
    ++pending_files_;
    if (committed_files_ + pending_files_ <= limit_) return true;
    if (!looked_at_folders_ && files_held_) {
      looked_at_folders_ = true;
      limit_ = std::max(limit_, kJournalRecordFilesPerFileHeld * files_held_(entry_.folders));
    }
    return committed_files_ + pending_files_ <= limit_;
  }

  JournalEntry& entry_;
  EntryParser parser_;
  FilesHeld files_held_;
  const std::string check_label_ = LabelBytes(kCheckLabel);
  const std::string record_label_ = LabelBytes(kRecordFileLabel);
  bool form_known_ = false;
  std::vector<std::string> head_;  // the first two lines, which tell the form
  std::string partial_;            // a line not ended yet
  std::string step_;               // the lines of the step not checked yet
  uint64_t read_ = 0;
  uint64_t committed_files_ = 0;  // record-file lines of the steps read
  uint64_t pending_files_ = 0;    // and of the step not checked yet
  uint64_t limit_;
  const uint64_t byte_limit_;
  bool looked_at_folders_ = false;
  bool stopped_ = false;
};

// The record files the folders of an entry hold now: every ".dat" in a
// signals_user_N folder of Orvane's and in a series folder of DZH's.
uint64_t RecordFilesHeld(Os& os, const FolderSettings& folders) {
  uint64_t count = 0;
  const auto count_in = [&](const std::u16string& folder) {
    for (const DirEntry& entry : os.ListFolder(folder)) {
      const std::u16string& name = entry.name;
      if (!entry.is_directory && name.size() > 4 && name.substr(name.size() - 4) == u".dat") ++count;
    }
  };
  const std::u16string user_prefix = OrvaneUserFolder(folders.OrvaneDir, u"");
  const size_t cut = user_prefix.find_last_of(u"\\/");
  const std::u16string signals = user_prefix.substr(0, cut);
  const std::u16string user_part = user_prefix.substr(cut + 1);
  for (const DirEntry& entry : os.ListFolder(signals)) {
    if (entry.is_directory && entry.name.compare(0, user_part.size(), user_part) == 0) {
      count_in(user_prefix + entry.name.substr(user_part.size()));
    }
  }
  const std::u16string selfdata = DzhSelfDataFolder(folders.DzhDir);
  for (const DirEntry& entry : os.ListFolder(selfdata)) {
    if (entry.is_directory) count_in(selfdata + entry.name);
  }
  return count;
}

}  // namespace

JournalEntry ParseJournalEntry(std::string_view utf8, const JournalReadLimits& limits) {
  JournalEntry entry;
  EntryReader reader(entry, true, limits, {});
  reader.Feed(utf8);
  reader.Finish();
  return entry;
}

// A new folder or a created record file counts even when no record went in, so such an install is
// not listed as one that changed nothing.
bool JournalEntry::changed_something() const {
  if (!new_folders.empty()) return true;
  for (const auto& file : record_files) {
    if (file.changes() || file.created) return true;
  }
  return false;
}

JournalEntry ReadJournalEntry(Os& os, const std::u16string& path, JournalDetail detail,
                              const JournalReadLimits& limits) {
  JournalEntry entry;
  entry.path = path;
  auto opened = os.OpenForReading(path);
  if (!opened.ok()) {
    entry.damaged = true;
    return entry;
  }
  EntryReader reader(entry, detail == JournalDetail::kWithDigests, limits,
                     [&os](const FolderSettings& folders) { return RecordFilesHeld(os, folders); });
  std::string buffer(1 << 16, '\0');
  for (;;) {
    const auto read = opened.value->Read(buffer.data(), buffer.size());
    if (!read.ok()) {
      entry.damaged = true;
      entry.unreadable = true;
      return entry;
    }
    if (read.value == 0 || !reader.Feed(std::string_view(buffer.data(), read.value))) break;
  }
  reader.Finish();
  return entry;
}

std::vector<JournalEntry> ReadJournal(Os& os, const std::u16string& folder, JournalDetail detail,
                                      const JournalReadLimits& limits) {
  std::vector<std::pair<int, std::u16string>> names;
  for (const auto& name : EntryNames(os, folder)) names.emplace_back(EntryNumber(name), name);
  std::sort(names.begin(), names.end());
  std::vector<JournalEntry> entries;
  for (const auto& [number, name] : names) {
    JournalEntry entry = ReadJournalEntry(os, folder + name, detail, limits);
    if (entry.unreadable) continue;
    entry.number = number;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace velmora
