#include "readback/record_file_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/record_folders.h"
#include "os/os.h"
#include "os/os_texts.h"
#include "readback/listing_texts.h"
#include "records/day_records.h"

namespace velmora {
namespace {

// The summary names this many repeated days and descents, then says "等".
constexpr size_t kListedAtMost = 10;
// The listing is handed on in pieces of about this many UTF-16 units.
constexpr size_t kPieceUnits = size_t{1} << 15;

// ---- the place ------------------------------------------------------------

// The folder names of `path`, nearest first, in lower case.
std::vector<std::u16string> FoldersAbove(std::u16string_view path, size_t how_many) {
  std::vector<std::u16string> folders;
  size_t end = path.size();
  while (end > 0 && !IsPathSeparator(path[end - 1])) --end;  // drops the file name
  while (end > 0 && folders.size() < how_many) {
    const size_t stop = end - 1;  // the separator
    size_t begin = stop;
    while (begin > 0 && !IsPathSeparator(path[begin - 1])) --begin;
    std::u16string name(path.substr(begin, stop - begin));
    FoldAsciiCase(name);
    folders.push_back(std::move(name));
    end = begin;
  }
  return folders;
}

// ---- the text on its way out ----------------------------------------------

// Text for a sink, handed on a piece at a time rather than a call per line.
class TextWriter {
 public:
  explicit TextWriter(const ShowSink& sink) : sink_(sink) { text_.reserve(kPieceUnits + 512); }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  std::u16string& text() { return text_; }

  // Hands the text on once it fills a piece.
  void Pass() {
    if (text_.size() >= kPieceUnits) Flush();
  }

  // Hands on all of it, but for the first half of a surrogate pair, which
  // waits for its second half.
  void Flush() {
    size_t ready = text_.size();
    if (ready > 0 && text_[ready - 1] >= 0xD800 && text_[ready - 1] <= 0xDBFF) --ready;
    if (ready == 0) return;
    sink_(std::u16string_view(text_.data(), ready));
    text_.erase(0, ready);
  }

 private:
  const ShowSink& sink_;
  std::u16string text_;
};

// ---- reading the file -----------------------------------------------------

// The record file between passes: its bytes, when the first pass kept them
// (or they were given), or the file itself, still open; while it is open
// no install can change it, since every install opens record files with no
// sharing.
class FileAtHand {
 public:
  FileAtHand(std::u16string path, uint64_t records, size_t read_bytes)
      : path_(std::move(path)), records_(records), read_bytes_(read_bytes) {}

  void Keep(std::string_view bytes) { bytes_ = bytes; }
  void Hold(std::unique_ptr<ReadableFile> file) { file_ = std::move(file); }

  const std::u16string& path() const { return path_; }
  uint64_t records() const { return records_; }
  bool kept() const { return file_ == nullptr; }
  std::string_view bytes() const { return bytes_; }
  ReadableFile& file() const { return *file_; }
  size_t read_bytes() const { return read_bytes_; }

 private:
  std::u16string path_;
  uint64_t records_;  // the whole records the first pass found
  size_t read_bytes_;
  std::string_view bytes_;
  std::unique_ptr<ReadableFile> file_;
};

// One reading of the file's whole records, from the first on, a chunk at a
// time. Several readings of one file can be under way at once.
class RecordReader {
 public:
  explicit RecordReader(const FileAtHand& file) : file_(file) {
    if (!file_.kept()) buffer_.resize(std::max(file_.read_bytes(), 2 * kDayRecordSize));
  }

  // The number (from 1) of the record Next gives first.
  uint64_t next_number() const { return given_ + 1; }

  // The next whole records, at most `most` of them, as their bytes; empty
  // once every record of the first pass has been given. A file that now
  // ends sooner fails.
  Result<std::string_view> Next(uint64_t most) {
    const uint64_t left = file_.records() - given_;
    const uint64_t wanted = std::min(most, left);
    if (wanted == 0) return Succeeded(std::string_view());
    if (file_.kept()) return Give(file_.bytes().data() + given_ * kDayRecordSize, wanted);
    if (end_ - begin_ < kDayRecordSize) {
      const Error error = Refill();
      if (error.failed()) return Failed<std::string_view>(error);
    }
    return Give(buffer_.data() + begin_,
                std::min<uint64_t>(wanted, (end_ - begin_) / kDayRecordSize));
  }

 private:
  Result<std::string_view> Give(const char* at, uint64_t count) {
    given_ += count;
    if (!file_.kept()) begin_ += static_cast<size_t>(count) * kDayRecordSize;
    return Succeeded(std::string_view(at, static_cast<size_t>(count) * kDayRecordSize));
  }

  // Reads until a whole record is in the buffer.
  Error Refill() {
    const size_t part = end_ - begin_;
    std::memmove(buffer_.data(), buffer_.data() + begin_, part);
    begin_ = 0;
    end_ = part;
    const uint64_t total = file_.records() * kDayRecordSize;
    while (end_ < kDayRecordSize) {
      const size_t ask =
          static_cast<size_t>(std::min<uint64_t>(buffer_.size() - end_, total - offset_));
      const Result<size_t> read = file_.file().ReadAt(offset_, buffer_.data() + end_, ask);
      if (!read.ok()) return FileError(FileVerb::kRead, file_.path(), read.error);
      if (read.value == 0) return FileError(FileVerb::kRead, file_.path(), ShrunkError());
      offset_ += read.value;
      end_ += read.value;
    }
    return {};
  }

  Error ShrunkError() const {
    return Error{0, ShrunkWhileListedText(file_.records())};
  }

  const FileAtHand& file_;
  std::vector<char> buffer_;
  size_t begin_ = 0;     // the first byte not yet given
  size_t end_ = 0;       // the end of the bytes read
  uint64_t offset_ = 0;  // where the next read begins in the file
  uint64_t given_ = 0;   // records given so far
};

// Calls `each(number, record)` for the records numbered `first` up to
// `last` (from 1, both included), reading the file from the start.
template <typename Each>
Error ForEachRecord(const FileAtHand& file, uint64_t first, uint64_t last, Each&& each) {
  RecordReader reader(file);
  while (reader.next_number() <= last) {
    const uint64_t number = reader.next_number();
    const Result<std::string_view> chunk = reader.Next(last - number + 1);
    if (!chunk.ok()) return chunk.error;
    if (chunk.value.empty()) break;
    const auto* record = reinterpret_cast<const unsigned char*>(chunk.value.data());
    const uint64_t count = chunk.value.size() / kDayRecordSize;
    for (uint64_t i = 0; i < count; ++i, record += kDayRecordSize) {
      if (number + i >= first) each(number + i, record);
    }
  }
  return {};
}

// ---- the first pass -------------------------------------------------------

// The smallest and the largest key seen.
struct KeyRange {
  bool any = false;
  uint32_t low = 0;
  uint32_t high = 0;

  void Add(uint32_t key) {
    low = any ? std::min(low, key) : key;
    high = any ? std::max(high, key) : key;
    any = true;
  }
};

// A record whose key is below the one before it.
struct Descent {
  uint64_t number;
  uint32_t key;
  uint32_t previous_key;
};

// Records printed with one lookup of late keys: keys below the highest key
// before them, an earlier day coming back. Only such a key can repeat one
// that is not the highest so far, and only those need looking up.
struct Stretch {
  uint64_t first;          // the number of its first record
  bool after_any = false;  // a record comes before it
  uint32_t top = 0;        // then the highest key before it
};

// Sorts `keys` and drops the copies.
void SortDistinct(std::vector<uint32_t>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// Adds `key` to `keys`, growing as a vector would but never past `limit`.
void PushWithin(uint32_t key, size_t limit, std::vector<uint32_t>& keys) {
  if (keys.size() == keys.capacity()) {
    keys.reserve(std::min(limit, std::max<size_t>(64, 2 * keys.capacity())));
  }
  keys.push_back(key);
}

// What the summary learns from the keys, one record at a time: the count,
// the dates and whole days with the range of each, the descents.
class KeyFacts {
 public:
  void Add(uint32_t key) {
    ++records_;
    if (DateOfKey(key, RecordKeyKind::kOrvaneDate)) {
      ++dates_;
      orvane_days_.Add(key);
    }
    if (DateOfKey(key, RecordKeyKind::kDzhSeconds)) {
      ++whole_days_;
      dzh_days_.Add(key);
    }
    if (records_ > 1 && key < previous_) {
      if (descents_++ < kListedAtMost) first_descents_.push_back(Descent{records_, key, previous_});
    }
    previous_ = key;
  }

  uint64_t records() const { return records_; }
  // What most keys are: dates YYYYMMDD or whole days in seconds; unknown on
  // a tie (an empty file, say).
  RecordKeyKind KindOfKeys() const {
    if (dates_ > whole_days_) return RecordKeyKind::kOrvaneDate;
    if (whole_days_ > dates_) return RecordKeyKind::kDzhSeconds;
    return RecordKeyKind::kUnknown;
  }
  // The keys that stand for a day when read as `kind`.
  const KeyRange& Days(RecordKeyKind kind) const {
    return kind == RecordKeyKind::kOrvaneDate ? orvane_days_ : dzh_days_;
  }
  uint64_t descents() const { return descents_; }
  const std::vector<Descent>& first_descents() const { return first_descents_; }

 private:
  uint64_t records_ = 0;
  uint64_t dates_ = 0;
  uint64_t whole_days_ = 0;
  KeyRange orvane_days_;
  KeyRange dzh_days_;
  uint32_t previous_ = 0;
  uint64_t descents_ = 0;
  std::vector<Descent> first_descents_;
};

// What the first pass learns from the keys, one record at a time: the
// summary's facts, and the stretches of the second pass.
class FirstPass {
 public:
  explicit FirstPass(size_t looked_up_keys)
      : limit_(std::max<size_t>(looked_up_keys, 2)), stretches_{Stretch{1}} {}

  void Add(const unsigned char* record) {
    const uint32_t key = GetFixed32(record);
    facts_.Add(key);
    const uint64_t records_ = facts_.records();
    if (records_ > 1 && key < top_) {
      if (late_keys_.size() == limit_) {
        SortDistinct(late_keys_);
        // Still more than half full: this record begins a new stretch, so
        // that none holds more than limit_ distinct late keys.
        if (late_keys_.size() > limit_ / 2) {
          stretches_.push_back(Stretch{records_, true, top_});
          late_keys_.clear();
        }
      }
      PushWithin(key, limit_, late_keys_);
    } else {
      top_ = key;
    }
  }

  // Called after the last record.
  void Finish() {
    if (stretches_.size() == 1) {
      SortDistinct(late_keys_);
    } else {
      // Each stretch gathers its own again when it is printed.
      std::vector<uint32_t>().swap(late_keys_);
    }
  }

  const KeyFacts& facts() const { return facts_; }
  uint64_t records() const { return facts_.records(); }
  const std::vector<Stretch>& stretches() const { return stretches_; }
  // The late keys of the only stretch, sorted and distinct, once finished.
  std::vector<uint32_t>& late_keys() { return late_keys_; }
  size_t limit() const { return limit_; }

 private:
  size_t limit_;
  KeyFacts facts_;
  uint32_t top_ = 0;
  std::vector<Stretch> stretches_;
  std::vector<uint32_t> late_keys_;
};

// The first reading: feeds every whole record to `pass`, and keeps the
// bytes of a file of at most `kept_bytes` in `kept`. Gives the file,
// still open, when it is bigger; else nothing.
struct FirstReading {
  std::unique_ptr<ReadableFile> file;  // a file bigger than kept_bytes
  std::string kept;                    // else its bytes
  uint64_t size = 0;
  std::string torn_tail;
};

Result<FirstReading> ReadFirstTime(Os& os, const std::u16string& path, const ShowLimits& limits,
                                   FirstPass& pass) {
  auto opened = os.OpenForReading(path);
  if (!opened.ok()) return Failed<FirstReading>(FileError(FileVerb::kOpen, path, opened.error));
  FirstReading reading;
  bool keeping = true;
  std::vector<char> buffer(std::max(limits.read_bytes, 2 * kDayRecordSize));
  size_t part = 0;  // the bytes of a record begun at the buffer's start
  for (;;) {
    const Result<size_t> read = opened.value->Read(buffer.data() + part, buffer.size() - part);
    if (!read.ok()) return Failed<FirstReading>(FileError(FileVerb::kRead, path, read.error));
    if (read.value == 0) break;
    reading.size += read.value;
    if (keeping && reading.size <= limits.kept_bytes) {
      reading.kept.append(buffer.data() + part, read.value);
    } else if (keeping) {
      keeping = false;
      std::string().swap(reading.kept);
    }
    const size_t filled = part + read.value;
    const size_t whole = filled / kDayRecordSize * kDayRecordSize;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (size_t at = 0; at < whole; at += kDayRecordSize) pass.Add(bytes + at);
    part = filled - whole;
    std::memmove(buffer.data(), buffer.data() + whole, part);
  }
  reading.torn_tail.assign(buffer.data(), part);
  if (!keeping) reading.file = std::move(opened.value);
  return Succeeded(std::move(reading));
}

// ---- the late keys of a stretch -------------------------------------------

// The late keys of a stretch, each with the number of the first record
// that has it and whether a second one came. Sorted, behind a bit filter:
// most records of a file are not among them.
class LateKeys {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // Takes `keys`, sorted and distinct; none of them seen yet.
  void Assign(std::vector<uint32_t> keys) {
    keys_ = std::move(keys);
    std::vector<uint64_t>(keys_.size(), 0).swap(firsts_);
    unsigned bits = 6;  // 8 filter bits a key at least, 64 at least, 2^24 at most
    while (bits < 24 && (size_t{1} << bits) < 8 * keys_.size()) ++bits;
    shift_ = 32 - bits;
    std::vector<uint64_t>((size_t{1} << bits) / 64, 0).swap(filter_);
    for (const uint32_t key : keys_) filter_[Slot(key) / 64] |= uint64_t{1} << (Slot(key) % 64);
  }

  void Clear() {
    std::vector<uint32_t>().swap(keys_);
    std::vector<uint64_t>().swap(firsts_);
    std::vector<uint64_t>().swap(filter_);
  }

  // Where `key` is, or kNone.
  size_t Find(uint32_t key) const {
    if (keys_.empty() || key < keys_.front() || key > keys_.back()) return kNone;
    if ((filter_[Slot(key) / 64] >> (Slot(key) % 64) & 1) == 0) return kNone;
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    return at != keys_.end() && *at == key ? static_cast<size_t>(at - keys_.begin()) : kNone;
  }

  // The number of the first record with the key; 0 while none has come.
  uint64_t First(size_t at) const { return firsts_[at] & ~kSeenTwice; }
  bool SeenTwice(size_t at) const { return (firsts_[at] & kSeenTwice) != 0; }

  // Counts a record numbered `number` with the key at `at`.
  void See(size_t at, uint64_t number) {
    if (First(at) == 0) {
      firsts_[at] = number;
    } else {
      firsts_[at] |= kSeenTwice;
    }
  }

 private:
  static constexpr uint64_t kSeenTwice = uint64_t{1} << 63;

  size_t Slot(uint32_t key) const { return (key * 0x9E3779B1u) >> shift_; }

  std::vector<uint32_t> keys_;
  std::vector<uint64_t> firsts_;  // a first number, and kSeenTwice
  std::vector<uint64_t> filter_;
  unsigned shift_ = 26;
};

// Gathers the late keys of the stretch from `stretch.first` to `last` and
// finds for each its first record and whether a second came before the
// stretch.
Error GatherLateKeys(const FileAtHand& file, const Stretch& stretch, uint64_t last, size_t limit,
                     LateKeys& late) {
  late.Clear();
  std::vector<uint32_t> keys;
  bool any = stretch.after_any;
  uint32_t top = stretch.top;
  bool complete = false;  // every distinct late key of the stretch is in `keys`
  Error error =
      ForEachRecord(file, stretch.first, last, [&](uint64_t, const unsigned char* record) {
        const uint32_t key = GetFixed32(record);
        if (any && key < top) {
          if (complete) return;
          if (keys.size() == limit) {
            SortDistinct(keys);
            // The first pass made the stretch hold at most `limit` distinct late
            // keys: once that many are gathered, no other comes.
            complete = keys.size() == limit;
            if (complete) return;
          }
          PushWithin(key, limit, keys);
        } else {
          top = key;
          any = true;
        }
      });
  if (error.failed()) return error;
  SortDistinct(keys);
  late.Assign(std::move(keys));
  if (stretch.first == 1) return {};
  return ForEachRecord(file, 1, stretch.first - 1,
                       [&](uint64_t number, const unsigned char* record) {
                         const size_t at = late.Find(GetFixed32(record));
                         if (at != LateKeys::kNone) late.See(at, number);
                       });
}

// ---- the texts ------------------------------------------------------------

std::u16string HexBytes(std::string_view bytes) {
  std::u16string text;
  for (const char byte : bytes) {
    if (!text.empty()) text += u' ';
    AppendHex(text, static_cast<unsigned char>(byte), 2, HexCase::kUpper);
  }
  return text;
}

// The key encoding the listing goes by, and how it was told.
struct KindChoice {
  RecordKeyKind kind = RecordKeyKind::kUnknown;
  RecordKeyKind kind_of_keys = RecordKeyKind::kUnknown;  // what most keys are
  KeyKindCue cue = KeyKindCue::kNone;
};

KindChoice ChooseKind(std::u16string_view path, const KeyFacts& facts) {
  KindChoice choice;
  choice.kind_of_keys = facts.KindOfKeys();
  choice.kind = KeyKindOfPlace(path);
  choice.cue = KeyKindCue::kPlace;
  if (choice.kind == RecordKeyKind::kUnknown) {
    choice.kind = choice.kind_of_keys;
    choice.cue = choice.kind == RecordKeyKind::kUnknown ? KeyKindCue::kNone : KeyKindCue::kKeyRange;
  }
  return choice;
}

// A day that repeats, named by its first record; with the numbers of its
// records where they are gathered as the records come (the first ones,
// when they are bounded), and how many records it has.
struct RepeatedDay {
  uint64_t first;
  uint32_t key;
  std::vector<uint64_t> numbers;
  uint64_t records = 0;
};

// The repeated days: how many, and the kListedAtMost whose first records
// come first.
class RepeatedDays {
 public:
  // With `numbered`, each listed day keeps the numbers of its records, the
  // first `kept_numbers` of them (at least two).
  explicit RepeatedDays(bool numbered, size_t kept_numbers = SIZE_MAX)
      : numbered_(numbered), kept_numbers_(std::max<size_t>(kept_numbers, 2)) {}

  // Counts a day at its first repeat, record `number`.
  void Note(uint64_t first, uint32_t key, uint64_t number) {
    ++count_;
    if (days_.size() == kListedAtMost) {
      if (first > days_.back().first) return;
      days_.pop_back();
    }
    const auto at = std::upper_bound(
        days_.begin(), days_.end(), first,
        [](uint64_t number, const RepeatedDay& day) { return number < day.first; });
    const auto placed = days_.insert(at, RepeatedDay{first, key, {}, 2});
    if (numbered_) placed->numbers = {first, number};
  }

  // A later repeat, record `number`, of a day already counted.
  void Repeat(uint32_t key, uint64_t number) {
    if (!numbered_) return;
    for (RepeatedDay& day : days_) {
      if (day.key != key) continue;
      ++day.records;
      if (day.numbers.size() < kept_numbers_) day.numbers.push_back(number);
    }
  }

  uint64_t count() const { return count_; }
  const std::vector<RepeatedDay>& days() const { return days_; }

 private:
  bool numbered_;
  size_t kept_numbers_;
  uint64_t count_ = 0;
  std::vector<RepeatedDay> days_;
};

// "、2017-08-07（第 ", before a listed day's numbers.
void StartDay(const RepeatedDay& day, size_t place, RecordKeyKind kind, std::u16string& text) {
  if (place > 0) text += kListSeparator;
  AppendKeyText(day.key, kind, text);
  text += kDayNumbersOpen;
}

void WriteDescents(const KeyFacts& facts, RecordKeyKind kind, std::u16string& text) {
  text += kDescentsBefore;
  AppendNumber(facts.descents(), text);
  text += kDescentsAfter;
  const std::vector<Descent>& descents = facts.first_descents();
  for (size_t i = 0; i < descents.size(); ++i) {
    if (i > 0) text += kListSeparator;
    text += kRecordNumberBefore;
    AppendNumber(descents[i].number, text);
    text += kRecordNumberAfter;
    AppendKeyText(descents[i].key, kind, text);
    text += kEarlierThanRecord;
    AppendNumber(descents[i].number - 1, text);
    text += kRecordNumberAfter;
    AppendKeyText(descents[i].previous_key, kind, text);
  }
  if (facts.descents() > kListedAtMost) text += kListCutShort;
}

// What the summary tells of a file.
struct SummaryFacts {
  std::u16string_view path;
  const KeyFacts& facts;
  KindChoice choice;
  uint64_t repeated_days = 0;
  uint64_t size = 0;  // the file's length in bytes
  std::string_view torn_tail;
};

// The count, the earliest and latest day, the repeated and out-of-order
// days; then a line for a torn tail and a line when the keys do not fit
// the place. `write_repeated_days` writes the listed days with their
// numbers into `out`.
Error WriteSummary(const SummaryFacts& summary, TextWriter& out,
                   const std::function<Error()>& write_repeated_days) {
  const RecordKeyKind kind = summary.choice.kind;
  const KeyFacts& facts = summary.facts;
  std::u16string& text = out.text();
  text += kRecordCountBefore;
  AppendNumber(facts.records(), text);
  text += kRecordCountAfter;
  // Both encodings grow with the day, so the keys order the dates.
  const KeyRange& days = facts.Days(kind);
  if (kind != RecordKeyKind::kUnknown && days.any) {
    text += kDaysFrom;
    AppendKeyText(days.low, kind, text);
    text += kDaysTo;
    AppendKeyText(days.high, kind, text);
  }
  if (facts.records() > 0) {
    if (summary.repeated_days == 0 && facts.descents() == 0) text += kNoRepeatedOrDescendingDays;
    if (summary.repeated_days != 0) {
      text += kRepeatedDaysBefore;
      AppendNumber(summary.repeated_days, text);
      text += kRepeatedDaysAfter;
      const Error error = write_repeated_days();
      if (error.failed()) return error;
      if (summary.repeated_days > kListedAtMost) text += kListCutShort;
    }
    if (facts.descents() != 0) WriteDescents(facts, kind, text);
  }
  text += u"\n";
  if (!summary.torn_tail.empty()) {
    text += TornTailLine(summary.size, summary.torn_tail.size(), HexBytes(summary.torn_tail));
  }
  const RecordKeyKind of_keys = summary.choice.kind_of_keys;
  if (summary.choice.cue == KeyKindCue::kPlace && of_keys != RecordKeyKind::kUnknown &&
      of_keys != kind) {
    text += KeysOfTheOtherProgramLine(kind, of_keys);
  }
  return {};
}

// The whole listing of one file, once its first pass is done.
class Listing {
 public:
  Listing(const FileAtHand& file, FirstPass& pass, const FirstReading& reading, ShowForm form,
          const ShowLimits& limits)
      : file_(file), pass_(pass), reading_(reading), form_(form), limits_(limits),
        choice_(ChooseKind(file_.path(), pass_.facts())), kind_(choice_.kind) {}

  Error Write(const ShowSinks& sinks) {
    TextWriter listing(sinks.listing);
    if (form_ == ShowForm::kText) {
      listing.text() += KeyKindLine(file_.path(), kind_, choice_.cue) + u"\n";
    } else {
      listing.text() += kCsvHeader;
    }
    Error error = WriteRecords(listing);
    if (!error.failed() && form_ == ShowForm::kText) error = WriteSummary(listing);
    listing.Flush();
    if (error.failed() || form_ == ShowForm::kText) return error;
    TextWriter notes(sinks.notes);
    notes.text() += KeyKindLine(file_.path(), kind_, choice_.cue) + u"\n";
    error = WriteSummary(notes);
    notes.Flush();
    return error;
  }

 private:
  // The second pass: a line or row per record, stretch by stretch.
  Error WriteRecords(TextWriter& out) {
    const std::vector<Stretch>& stretches = pass_.stretches();
    RecordReader reader(file_);
    for (size_t s = 0; s < stretches.size(); ++s) {
      const uint64_t last = s + 1 < stretches.size() ? stretches[s + 1].first - 1 : file_.records();
      if (stretches.size() == 1) {
        late_.Assign(std::move(pass_.late_keys()));
      } else {
        const Error error = GatherLateKeys(file_, stretches[s], last, pass_.limit(), late_);
        if (error.failed()) return error;
      }
      while (reader.next_number() <= last) {
        const uint64_t number = reader.next_number();
        const Result<std::string_view> chunk = reader.Next(last - number + 1);
        if (!chunk.ok()) return chunk.error;
        const auto* record = reinterpret_cast<const unsigned char*>(chunk.value.data());
        const uint64_t count = chunk.value.size() / kDayRecordSize;
        for (uint64_t i = 0; i < count; ++i, record += kDayRecordSize) {
          WriteRecord(number + i, DecodeDayRecord(record), out.text());
          out.Pass();
        }
      }
    }
    late_.Clear();
    return {};
  }

  void WriteRecord(uint64_t number, const DayRecord& record, std::u16string& text) {
    const uint64_t same_day_as = SameDayAs(number, record.key);
    const bool earlier = number > 1 && record.key < previous_;
    previous_ = record.key;
    if (form_ == ShowForm::kText) {
      AppendLine(record, same_day_as, earlier, text);
    } else {
      AppendCsvRecordRow(number, record, kind_, same_day_as, earlier, text);
    }
  }

  // The number of the first record with `key`, when one came before record
  // `number`; else 0. Where the keys rise that is the first record of the
  // highest key so far; only a late key needs looking up.
  uint64_t SameDayAs(uint64_t number, uint32_t key) {
    if (number == 1 || key > top_) {
      top_ = key;
      top_first_ = number;
      top_repeated_ = false;
    }
    uint64_t first = 0;
    const size_t at = late_.Find(key);
    if (at != LateKeys::kNone) {
      first = late_.First(at);
      if (first != 0 && !late_.SeenTwice(at)) repeated_.Note(first, key, number);
      late_.See(at, number);
    } else if (key == top_ && number != top_first_) {
      first = top_first_;
      if (!top_repeated_) repeated_.Note(first, key, number);
    }
    // Kept for the stretches after this one, where the key may not be late.
    if (key == top_ && number != top_first_) top_repeated_ = true;
    return first;
  }

  // "2017-08-08 9  （与第 2 条日期重复，早于前一条）"
  void AppendLine(const DayRecord& record, uint64_t same_day_as, bool earlier,
                  std::u16string& text) const {
    AppendKeyText(record.key, kind_, text);
    text += u' ';
    AppendShortestValueText(record.value, text);
    if (same_day_as != 0 || earlier) {
      text += kNoteOpen;
      if (same_day_as != 0) {
        text += kSameDayAsBefore;
        AppendNumber(same_day_as, text);
        text += kSameDayAsAfter;
      }
      if (earlier) text += same_day_as != 0 ? kAlsoEarlierThanPrevious : kEarlierThanPrevious;
      text += kNoteClose;
    }
    text += u'\n';
  }

  Error WriteSummary(TextWriter& out) {
    const SummaryFacts summary{file_.path(), pass_.facts(), choice_, repeated_.count(),
                               reading_.size, reading_.torn_tail};
    return velmora::WriteSummary(summary, out, [&] { return WriteRepeatedDays(out); });
  }

  // The third pass, or more: each listed day with the numbers of all its
  // records ("2017-08-07（第 1、6 条）"), in the order of their first
  // records. The numbers of the day being written go out as they are found;
  // those of the days after it wait, as many as limits_.waiting_numbers
  // allow, and a day whose numbers did not fit is gathered by a pass of its
  // own.
  Error WriteRepeatedDays(TextWriter& out) {
    const std::vector<RepeatedDay>& days = repeated_.days();
    size_t next = 0;
    while (next < days.size()) {
      std::vector<std::vector<uint64_t>> waiting(days.size());
      std::vector<bool> dropped(days.size(), false);
      size_t waiting_count = 0;
      StartDay(days[next], next, kind_, out.text());
      bool any_number = false;
      const Error error =
          ForEachRecord(file_, days[next].first, file_.records(),
                        [&](uint64_t number, const unsigned char* record) {
                          const uint32_t key = GetFixed32(record);
                          for (size_t d = next; d < days.size(); ++d) {
                            if (days[d].key != key) continue;
                            if (d == next) {
                              if (any_number) out.text() += kListSeparator;
                              any_number = true;
                              AppendNumber(number, out.text());
                              out.Pass();
                            } else if (!dropped[d] && waiting_count < limits_.waiting_numbers) {
                              waiting[d].push_back(number);
                              ++waiting_count;
                            } else if (!dropped[d]) {
                              dropped[d] = true;
                              waiting_count -= waiting[d].size();
                              std::vector<uint64_t>().swap(waiting[d]);
                            }
                            break;
                          }
                        });
      if (error.failed()) return error;
      out.text() += kDayNumbersClose;
      for (++next; next < days.size() && !dropped[next]; ++next) {
        StartDay(days[next], next, kind_, out.text());
        for (size_t i = 0; i < waiting[next].size(); ++i) {
          if (i > 0) out.text() += kListSeparator;
          AppendNumber(waiting[next][i], out.text());
          out.Pass();
        }
        out.text() += kDayNumbersClose;
      }
    }
    return {};
  }

  const FileAtHand& file_;
  FirstPass& pass_;
  const FirstReading& reading_;
  ShowForm form_;
  const ShowLimits& limits_;
  KindChoice choice_;
  RecordKeyKind kind_;

  // The second pass.
  LateKeys late_;
  uint32_t previous_ = 0;
  uint32_t top_ = 0;            // the highest key so far
  uint64_t top_first_ = 0;      // its first record
  bool top_repeated_ = false;   // a second record has it
  RepeatedDays repeated_{false};  // numbered by a pass of their own
};

}  // namespace

void AppendCsvRecordRow(uint64_t number, const DayRecord& record, RecordKeyKind kind,
                        uint64_t same_day_as, bool earlier, std::u16string& text) {
  AppendNumber(number, text);
  text += u',';
  AppendNumber(record.key, text);
  text += u',';
  if (const auto date = DateOfKey(record.key, kind)) AppendDateText(*date, text);
  text += u',';
  AppendShortestValueText(record.value, text);
  text += u',';
  if (same_day_as != 0) {
    text += kCsvDuplicateOf;
    AppendNumber(same_day_as, text);
  }
  if (earlier) {
    text += same_day_as != 0 ? kCsvAlsoEarlierThan : kCsvEarlierThan;
    AppendNumber(number - 1, text);
  }
  text += u'\n';
}

struct RecordSummaryPass::State {
  State(std::u16string path, size_t listed_numbers)
      : path(std::move(path)), repeated(true, listed_numbers) {}
  std::u16string path;
  KeyFacts facts;
  RepeatedDays repeated;
};

RecordSummaryPass::RecordSummaryPass(std::u16string path, size_t listed_numbers)
    : state_(std::make_unique<State>(std::move(path), listed_numbers)) {}

RecordSummaryPass::~RecordSummaryPass() = default;

void RecordSummaryPass::Add(uint64_t number, uint32_t key, uint64_t same_day_as,
                            bool first_repeat) {
  state_->facts.Add(key);
  if (first_repeat) {
    state_->repeated.Note(same_day_as, key, number);
  } else if (same_day_as != 0) {
    state_->repeated.Repeat(key, number);
  }
}

RecordKeyKind RecordSummaryPass::Kind() const {
  return ChooseKind(state_->path, state_->facts).kind;
}

std::u16string RecordSummaryPass::Notes(uint64_t size, std::string_view torn_tail) const {
  std::u16string notes;
  const ShowSink sink = [&notes](std::u16string_view text) { notes += text; };
  TextWriter out(sink);
  const KindChoice choice = ChooseKind(state_->path, state_->facts);
  out.text() += KeyKindLine(state_->path, choice.kind, choice.cue) + u"\n";
  const SummaryFacts summary{state_->path, state_->facts, choice, state_->repeated.count(), size,
                             torn_tail};
  // The listed days' numbers were gathered with the records.
  WriteSummary(summary, out, [&] {
    const std::vector<RepeatedDay>& days = state_->repeated.days();
    for (size_t d = 0; d < days.size(); ++d) {
      StartDay(days[d], d, choice.kind, out.text());
      for (size_t i = 0; i < days[d].numbers.size(); ++i) {
        if (i > 0) out.text() += kListSeparator;
        AppendNumber(days[d].numbers[i], out.text());
        out.Pass();
      }
      if (days[d].records > days[d].numbers.size()) {
        // "（第 1、2、3 条等，共 1000000 条）"
        out.text() += DayNumbersCutShortClose(days[d].records);
      } else {
        out.text() += kDayNumbersClose;
      }
    }
    return Error{};
  });
  out.Flush();
  return notes;
}

RecordKeyKind KeyKindOfPlace(std::u16string_view path) {
  const std::vector<std::u16string> folders = FoldersAbove(path, 2);
  if (!folders.empty() && !UserFolderNumber(folders[0]).empty()) return RecordKeyKind::kOrvaneDate;
  for (const auto& folder : folders) {
    if (folder == kDzhSelfDataFolder) return RecordKeyKind::kDzhSeconds;
  }
  return RecordKeyKind::kUnknown;
}

Error ShowRecordFile(Os& os, const std::u16string& path, ShowForm form, const ShowSinks& sinks,
                     const ShowLimits& limits) {
  FirstPass pass(limits.looked_up_keys);
  Result<FirstReading> reading = ReadFirstTime(os, path, limits, pass);
  if (!reading.ok()) return reading.error;
  pass.Finish();
  FileAtHand file(path, pass.records(), limits.read_bytes);
  if (reading.value.file) {
    file.Hold(std::move(reading.value.file));
  } else {
    file.Keep(reading.value.kept);
  }
  return Listing(file, pass, reading.value, form, limits).Write(sinks);
}

ShownRecordFile ShowRecordBytes(std::u16string_view path, std::string_view bytes, ShowForm form,
                                const ShowLimits& limits) {
  FirstPass pass(limits.looked_up_keys);
  const size_t whole = bytes.size() / kDayRecordSize * kDayRecordSize;
  const auto* records = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t at = 0; at < whole; at += kDayRecordSize) pass.Add(records + at);
  pass.Finish();
  FirstReading reading;
  reading.size = bytes.size();
  reading.torn_tail = std::string(bytes.substr(whole));
  FileAtHand file(std::u16string(path), pass.records(), limits.read_bytes);
  file.Keep(bytes);
  ShownRecordFile shown;
  const ShowSinks sinks{[&](std::u16string_view text) { shown.listing += text; },
                        [&](std::u16string_view text) { shown.notes += text; }};
  Listing(file, pass, reading, form, limits).Write(sinks);  // from memory: nothing fails
  return shown;
}

}  // namespace velmora
