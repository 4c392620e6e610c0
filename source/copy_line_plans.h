// The lines of a "DZH_" text copy as the DZH import plans them, kept from
// the Orvane import that wrote the copy, so that a one-click install does
// not read and parse the copy back.
//
// A line is kept while it would read back from the copy exactly as it was
// written and its DZH plan is a record (its code can name a file, its day
// and value convert): then its plan is the one PlanDzhLine gives for the
// line read back. From the first other line on nothing more is kept, and
// the DZH import reads the copy from that line on, as it reads any copy.
// Each line takes a few bytes (the record file as a number, the key as a
// difference from the line before, the value's bits), in blocks that are
// freed as the lines are taken.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "source/conversions.h"
#include "source/line_layouts.h"

namespace velmora {

class CopyLinePlans {
 public:
  // Takes the copy line `orvane.copy_line` of the Orvane line `line`,
  // planned as `orvane`, which was just written to the copy.
  void Add(std::u16string_view line, const LinePlan& orvane,
           const ConversionSettings& conversions);

  // The lines kept, and whether they are every line the copy holds.
  uint64_t size() const { return count_; }
  bool complete() const { return !ended_; }

  // The next kept line's DZH plan, in the order of the copy; false after
  // the last. `plan.code` points into this object.
  bool Next(LinePlan& plan);

 private:
  // The DZH day key of the copy's date field, converted once per day.
  bool DayKey(const OrvaneFields& fields, const LinePlan& orvane, std::u16string_view dzh_date,
              const ConversionSettings& conversions, uint32_t& key);
  // The number of the record file named by the 8-character code `code`.
  uint32_t NameNumber(std::u16string_view code);
  // Writes `number` in 7-bit groups, the last without the high bit.
  static char* Put(uint64_t number, char* out);
  uint64_t Take();

  struct Name {
    std::u16string record_name;  // code + ".dat"
    uint32_t next;               // the name of the line after this one's, last time
  };
  std::vector<Name> names_;
  std::unordered_map<std::u16string, uint32_t> name_numbers_;
  std::u16string name_buffer_;
  uint32_t last_name_ = UINT32_MAX;

  // Orvane keys (8 ASCII digits, so one date text each) and their DZH keys.
  std::unordered_map<uint32_t, uint32_t> day_keys_;
  uint32_t last_orvane_key_ = 0;
  uint32_t last_day_key_ = 0;
  bool have_last_day_ = false;

  std::deque<std::string> blocks_;  // the encoded lines
  uint64_t count_ = 0;
  bool ended_ = false;
  uint32_t put_name_ = 0;
  uint32_t put_key_ = 0;

  // Where Next is.
  size_t take_at_ = 0;
  uint64_t taken_ = 0;
  uint32_t take_name_ = 0;
  uint32_t take_key_ = 0;
};

}  // namespace velmora
