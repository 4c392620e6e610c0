// What an install is about to do to each record file of one source file,
// worked out before any of them is changed, so that the install journal can
// keep it (and the install be taken back) before the first byte is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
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

struct RecordFilePlan {
  std::u16string path;
  bool created = false;   // made by this command; it did not exist before
  uint64_t old_size = 0;  // its length before the command
  uint64_t new_size = 0;  // its length once the new records are appended
  std::string appended_sha256;  // of the bytes appended from old_size on
  std::vector<ValueOverwrite> overwrites;
  std::vector<SkippedValue> skipped_different;  // the first few of them
};

// Told every plan of a source file before the first of its record files is
// changed; an error it returns stops the install there, changing nothing.
using BeforeAppend =
    std::function<Error(const std::vector<RecordFilePlan>& plans)>;

}  // namespace velmora
