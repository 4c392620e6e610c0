// What an install is about to do to each record file of one source file,
// worked out before any of them is changed, so that the install journal can
// keep it (and the install be taken back) before the first byte is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"

namespace velmora {

// What a command does with a day the record file already holds with
// another value: the rule keeps the first value; `correct` overwrites it.
enum class DayConflict { kKeepFirst, kOverwriteDifferent };

// One value overwritten in place: the record at `offset` keeps its key.
struct ValueOverwrite {
  uint64_t offset = 0;
  uint32_t key = 0;
  uint32_t old_bits = 0;  // the single-precision values as their bit patterns
  uint32_t new_bits = 0;
};

// How many skipped days with another value an install lists for its
// journal (the first of them); the counts take every one.
inline constexpr size_t kListedDifferentDays = 300;

// A day skipped because the file already had it with another value.
struct SkippedValue {
  uint32_t key = 0;
  uint32_t kept_bits = 0;
  uint32_t skipped_bits = 0;
};

// The journal keeps the digests of what an install appends to a record
// file so that undo can tell those bytes from any others. It keeps one
// short digest per record (RecordDigest), so that every whole record of a
// file an install was stopped in the middle of appending to (a crash, a
// full disk) is shown to be the install's or not. Entries of the form
// before kept the SHA-256 of the whole append when it was at most
// kDigestBlockBytes long, else a digest of each block of that many bytes
// from the old length on; undo still reads them.
inline constexpr size_t kDigestBlockBytes = 512;

struct AppendDigests {
  bool per_record = false;        // `records` holds them; else the older form
  std::vector<uint32_t> records;  // each appended record's RecordDigest, in file order
  std::string whole_sha256;       // older form: the whole append's, when it fits one block
  std::vector<uint64_t> blocks;   // older form: each block's, when it does not
};

// The digest of one 8-byte record: its bytes read as a little-endian 64-bit
// number, mixed (the 64-bit finaliser of MurmurHash3), the upper 32 bits.
// Cheap, and every bit of the record reaches every bit of the digest.
uint32_t RecordDigest(const unsigned char* record);

// How much of what a file holds from the old length on (`tail`) is shown to
// be the append of `size` bytes with `digests`:
enum class AppendMatch {
  kWhole,    // all of it: `tail` is the whole append
  kPart,     // `tail` is shorter and a beginning of the append: per record,
             // every whole record matches its digest, and a torn last record
             // (under 8 bytes) follows at least one that does; in the older
             // form, every whole block matches and at most a block follows
  kNone,     // `tail` is not (a part of) the append
};
AppendMatch MatchAppend(std::string_view tail, uint64_t size, const AppendDigests& digests);

// True when `tail` begins with the first record of the append (per record
// only): what an install stopped before it wrote a whole record of its
// append does not, whatever another program put there since.
bool BeginsWithAppend(std::string_view tail, const AppendDigests& digests);

struct RecordFilePlan {
  std::u16string path;
  bool created = false;   // made by this command; it did not exist before
  uint64_t old_size = 0;  // its length before the command
  uint64_t new_size = 0;  // its length once the new records are appended
  // The bytes it appends from old_size on, while the plan is told (the
  // journal digests them record by record).
  std::string_view appended;
  std::vector<ValueOverwrite> overwrites;
  std::vector<SkippedValue> skipped_different;  // the first few of them
};

// What the journal is told around the appends of one source file's record
// files, so that undo knows which files the install reached. The appends
// go one file after the other, in the order of the plans.
struct AppendJournal {
  // Every plan, before the first of the record files is changed (written
  // and flushed); an error stops the install there, changing nothing.
  std::function<Error(const std::vector<RecordFilePlan>& plans)> planned;
  // Right before the first byte goes to `plans[index]` (its append or its
  // overwrites begin): every earlier plan's append has ended whole.
  std::function<Error(size_t index)> begins;
  // After the last byte of the last plan: every append ended whole.
  std::function<Error()> ended;
};

}  // namespace velmora
