#include "source/copy_line_plans.h"

#include <cstring>

#include "base/text_helpers.h"
#include "source/source_files.h"

namespace velmora {
namespace {

constexpr size_t kBlockSize = size_t{1} << 20;
// The most bytes one line takes: two numbers of at most 10 bytes each and
// the value's 4.
constexpr size_t kMostLineBytes = 24;

uint64_t ZigZag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
int64_t UnZigZag(uint64_t value) {
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

bool IsEightDigits(std::u16string_view field) {
  if (field.size() != 8) return false;
  for (const char16_t c : field) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

// Whether every unit of `text` is printable ASCII, in one pass without a
// branch per unit.
bool IsPrintableAscii(std::u16string_view text) {
  char16_t any = 0;
  char16_t least = 0xFFFF;
  for (const char16_t c : text) {
    any |= c;
    least = c < least ? c : least;
  }
  return any < 0x80 && least >= 0x20;
}

uint32_t BitsOf(float value) {
  static_assert(sizeof(float) == sizeof(uint32_t), "a value is an IEEE single");
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
float FloatOf(uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

void CopyLinePlans::Add(std::u16string_view line, const LinePlan& orvane,
                        const ConversionSettings& conversions) {
  if (ended_) return;
  const std::u16string_view copy = orvane.copy_line;
  // What the DZH import would not plan as a record, or could read back
  // otherwise, it reads from the copy itself. The copy's code is the
  // line's behind "sh" or "sz" (a line has at least 8 characters), so it
  // can name a file when the line's could.
  const OrvaneFields fields = SplitOrvaneLine(line);
  const DzhFields dzh = SplitDzhLine(copy);
  // The copy line is "sh" or "sz", TABs, "-" and the characters of the
  // line's positions 3 to 36.
  const bool plain = IsPrintableAscii(Slice(line, 3, 34)) || ReadsBackAsWritten(copy);
  uint32_t key = 0;
  if (!orvane.value.ok() || orvane.code_refused || !plain ||
      !PassesLineGate(copy) || !DayKey(fields, orvane, dzh.date, conversions, key)) {
    ended_ = true;
    return;
  }
  // The copy holds the value field as read: with a whole date before it,
  // the DZH value field is that same text and converts alike.
  uint32_t bits = 0;
  bool value_empty = false;
  if (SameText(dzh.value, fields.value)) {
    bits = BitsOf(orvane.value.value);
    value_empty = orvane.value_empty;
  } else {
    const Result<float> value = ConvertValue(ValueOrZero(dzh.value), conversions);
    if (!value.ok()) {
      ended_ = true;
      return;
    }
    bits = BitsOf(value.value);
    value_empty = dzh.value.empty();
  }

  const uint32_t name = NameNumber(dzh.code);
  char bytes[kMostLineBytes];
  char* end = Put((ZigZag(int64_t{name} - int64_t{put_name_}) << 1) | (value_empty ? 1 : 0), bytes);
  end = Put(ZigZag(static_cast<int32_t>(key - put_key_)), end);
  for (int shift = 0; shift < 32; shift += 8) *end++ = static_cast<char>((bits >> shift) & 0xFF);
  if (blocks_.empty() || blocks_.back().size() + kMostLineBytes > kBlockSize) {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlockSize);
  }
  blocks_.back().append(bytes, static_cast<size_t>(end - bytes));
  put_name_ = name;
  put_key_ = key;
  ++count_;
}

bool CopyLinePlans::DayKey(const OrvaneFields& fields, const LinePlan& orvane,
                           std::u16string_view dzh_date, const ConversionSettings& conversions,
                           uint32_t& key) {
  // A date field of 8 digits is one date text for each Orvane key, and the
  // DZH date field is made of it alone.
  const bool by_orvane_key = orvane.key.ok() && IsEightDigits(fields.date);
  if (by_orvane_key) {
    if (have_last_day_ && orvane.key.value == last_orvane_key_) {
      key = last_day_key_;
      return true;
    }
    const auto found = day_keys_.find(orvane.key.value);
    if (found != day_keys_.end()) {
      key = found->second;
      last_orvane_key_ = orvane.key.value;
      last_day_key_ = key;
      return true;
    }
  }
  const Result<uint32_t> converted = ConvertDzhDayKey(dzh_date, conversions);
  if (!converted.ok()) return false;
  key = converted.value;
  if (by_orvane_key) {
    day_keys_.emplace(orvane.key.value, key);
    have_last_day_ = true;
    last_orvane_key_ = orvane.key.value;
    last_day_key_ = key;
  }
  return true;
}

uint32_t CopyLinePlans::NameNumber(std::u16string_view code) {
  // Lines come grouped by stock, or day by day with the stocks in the same
  // order each day: the name is mostly the last line's or the one that
  // followed it last time.
  const auto matches = [&](uint32_t number) {
    const std::u16string& name = names_[number].record_name;
    return SameText(std::u16string_view(name).substr(0, name.size() - 4), code);
  };
  if (last_name_ != UINT32_MAX) {
    if (matches(last_name_)) return last_name_;
    const uint32_t next = names_[last_name_].next;
    if (next != UINT32_MAX && matches(next)) {
      last_name_ = next;
      return next;
    }
  }
  name_buffer_.assign(code);
  uint32_t number = 0;
  const auto found = name_numbers_.find(name_buffer_);
  if (found != name_numbers_.end()) {
    number = found->second;
  } else {
    number = static_cast<uint32_t>(names_.size());
    name_numbers_.emplace(name_buffer_, number);
    std::u16string record_name;
    AssignDzhRecordName(code, record_name);
    names_.push_back(Name{std::move(record_name), UINT32_MAX});
  }
  if (last_name_ != UINT32_MAX) names_[last_name_].next = number;
  last_name_ = number;
  return number;
}

char* CopyLinePlans::Put(uint64_t number, char* out) {
  while (number >= 0x80) {
    *out++ = static_cast<char>((number & 0x7F) | 0x80);
    number >>= 7;
  }
  *out++ = static_cast<char>(number);
  return out;
}

uint64_t CopyLinePlans::Take() {
  const std::string& block = blocks_.front();
  uint64_t number = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(block[take_at_++]);
    number |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return number;
  }
}

bool CopyLinePlans::Next(LinePlan& plan) {
  if (taken_ == count_) return false;
  if (take_at_ == blocks_.front().size()) {
    blocks_.pop_front();
    take_at_ = 0;
  }
  const uint64_t first = Take();
  take_name_ = static_cast<uint32_t>(int64_t{take_name_} + UnZigZag(first >> 1));
  take_key_ += static_cast<uint32_t>(UnZigZag(Take()));
  const std::string& block = blocks_.front();
  uint32_t bits = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    bits |= uint32_t{static_cast<unsigned char>(block[take_at_++])} << shift;
  }
  ++taken_;

  const std::u16string& name = names_[take_name_].record_name;
  plan.market = {};
  plan.code = std::u16string_view(name).substr(0, name.size() - 4);
  plan.market_refused = false;
  plan.code_refused = false;
  plan.record_name = name;
  plan.key = Succeeded(take_key_);
  plan.value = Succeeded(FloatOf(bits));
  plan.value_empty = (first & 1) != 0;
  plan.copy_line.clear();
  if (taken_ == count_) {
    blocks_.clear();
    take_at_ = 0;
  }
  return true;
}

}  // namespace velmora
