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
// file so that undo can tell those bytes from any others: of the whole
// append when it is at most this long, else of each block of this many
// bytes from the old length on (the last one maybe shorter), so that a file
// an install was stopped in the middle of appending to (a crash, a full
// disk) is known to hold a part of this install's records.
inline constexpr size_t kDigestBlockBytes = 512;

struct AppendDigests {
  std::string whole_sha256;       // the whole append's, when it fits one block
  std::vector<uint64_t> blocks;   // each block's, when it does not
};

// The digests of `appended`.
AppendDigests DigestAppend(std::string_view appended);

// How much of what a file holds from the old length on (`tail`) is shown to
// be the append of `size` bytes with `digests`:
enum class AppendMatch {
  kWhole,    // all of it: `tail` is the whole append
  kPart,     // `tail` is shorter; every whole block of it is the append's, and
             // the bytes after the last whole block are no more than a block
  kNone,     // `tail` is not (a part of) the append
};
AppendMatch MatchAppend(std::string_view tail, uint64_t size, const AppendDigests& digests);

struct RecordFilePlan {
  std::u16string path;
  bool created = false;   // made by this command; it did not exist before
  uint64_t old_size = 0;  // its length before the command
  uint64_t new_size = 0;  // its length once the new records are appended
  AppendDigests appended;  // of the bytes appended from old_size on
  std::vector<ValueOverwrite> overwrites;
  std::vector<SkippedValue> skipped_different;  // the first few of them
};

// Told every plan of a source file before the first of its record files is
// changed; an error it returns stops the install there, changing nothing.
using BeforeAppend =
    std::function<Error(const std::vector<RecordFilePlan>& plans)>;

}  // namespace velmora
