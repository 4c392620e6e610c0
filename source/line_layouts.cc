/*
 * Cuts source lines into fields by fixed position and turns them into a plan: record file name,
 * key, value and, for Orvane, the text copy line. The two Plan functions run the smaller pieces in
 * turn and fill a plan that the caller reuses, so each sets or clears every member. Market and
 * code stay views into the source line, which must outlive their use. A failed conversion stays in
 * the plan's key or value for the caller to check.
 */
#include "source/line_layouts.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "source/source_files.h"

namespace velmora {

// In "0 000001 20240105 12.5" the fields are 0, 000001, 20240105 and 12.5. The characters at 2, 9
// and 18 are skipped unchecked.
OrvaneFields SplitOrvaneLine(std::u16string_view line) {
  return OrvaneFields{Slice(line, 1, 1), Slice(line, 3, 6), Slice(line, 10, 8),
                      Slice(line, 19, 18)};
}

// `fields` must not point into `line`, which is overwritten while they are read.
void AssignOrvaneCopyLine(const OrvaneFields& fields, std::u16string& line) {
  // Sized once and filled, the buffer reused from line to line.
  const std::u16string_view year = Slice(fields.date, 1, 4);
  const std::u16string_view month = Slice(fields.date, 5, 2);
  const std::u16string_view day = LastTwo(fields.date);
  // The sum must match the writes below, which check no bounds. For sz000001, 2024-01-05 and 12.5
  // it is 8 + 1 + 10 + 1 + 4 = 24. With all fields empty it is still 6, so `line[0]` exists.
  line.resize(2 + fields.code.size() + 1 + year.size() + 1 + month.size() + 1 + day.size() + 1 +
              fields.value.size());
  char16_t* out = &line[0];
  const auto put = [&out](std::u16string_view part) {
    out = std::copy(part.begin(), part.end(), out);
  };
  put(fields.market == u"0" ? u"sz" : u"sh");
  put(fields.code);
  *out++ = u'\t';
  put(year);
  *out++ = u'-';
  put(month);
  *out++ = u'-';
  put(day);
  *out++ = u'\t';
  put(fields.value);
}

std::u16string OrvaneCopyLine(const OrvaneFields& fields) {
  std::u16string line;
  AssignOrvaneCopyLine(fields, line);
  return line;
}

// These positions fit the copy line when its code has six characters and its date eight: sz000001
// fills 1-8, 2024-01-05 fills 10-19, and the value starts at 21.
DzhFields SplitDzhLine(std::u16string_view line) {
  return DzhFields{Slice(line, 1, 8), Slice(line, 10, 10), Slice(line, 21, 18)};
}

std::u16string_view ValueOrZero(std::u16string_view value) {
  return value.empty() ? std::u16string_view(u"0") : value;
}

// An empty part passes, since no character in it is refused.
bool IsSafeFileNamePart(std::u16string_view part) {
  for (char16_t c : part) {
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case u'\\': case u'/': case u':': case u'*': case u'?':
      case u'"': case u'<': case u'>': case u'|':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool IsSixDigitCode(std::u16string_view code) {
  if (code.size() != 6) return false;
  for (const char16_t c : code) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

bool IsKnownMarketDigit(std::u16string_view market) { return market == u"0" || market == u"1"; }

std::u16string_view DzhCodeDigits(std::u16string_view code) {
  return code.size() > 2 ? code.substr(2) : std::u16string_view();
}

// An empty folder gets no separator, so the result is the bare name.
std::u16string SourcePath(const std::u16string& source_dir, std::u16string_view name) {
  std::u16string path = source_dir;
  if (!path.empty() && !IsPathSeparator(path.back())) path += u'\\';
  path += name;
  return path;
}

void AssignOrvaneRecordName(const OrvaneFields& fields, std::u16string& name) {
  name.assign(fields.market);
  name += u'_';
  name += fields.code;
  name += u".dat";
}

std::u16string OrvaneRecordPath(const std::u16string& user_folder, const OrvaneFields& fields) {
  std::u16string name;
  AssignOrvaneRecordName(fields, name);
  return user_folder + u"\\" + name;
}

void AssignDzhRecordName(std::u16string_view code, std::u16string& name) {
  name.assign(code);
  name += u".dat";
}

// Adds no separator, unlike the Orvane path, so `series_folder` must already end in one.
std::u16string DzhRecordPath(const std::u16string& series_folder, std::u16string_view code) {
  return series_folder + std::u16string(code) + u".dat";
}

void PlanOrvaneLine(std::u16string_view line, const ConversionSettings& conversions,
                    LinePlan& plan) {
  const OrvaneFields fields = SplitOrvaneLine(line);
  // Built before the refusal tests, so a refused line still has its copy line.
  AssignOrvaneCopyLine(fields, plan.copy_line);
  plan.market = fields.market;
  plan.code = fields.code;
  plan.market_refused = !IsSafeFileNamePart(fields.market);
  plan.code_refused = !IsSafeFileNamePart(fields.code);
  if (plan.market_refused || plan.code_refused) {
    // Without this, the reused plan would still name the previous line's record file.
    plan.record_name.clear();
  } else {
    AssignOrvaneRecordName(fields, plan.record_name);
  }
  plan.key = ConvertIntegerKey(fields.date);
  plan.value = ConvertValue(ValueOrZero(fields.value), conversions);
  plan.value_empty = fields.value.empty();
}

void PlanDzhLine(std::u16string_view line, const ConversionSettings& conversions,
                 LinePlan& plan) {
  const DzhFields fields = SplitDzhLine(line);
  // Clears what an Orvane line may have left in the same plan.
  plan.copy_line.clear();
  plan.market = {};
  plan.code = fields.code;
  plan.market_refused = false;
  plan.code_refused = !IsSafeFileNamePart(fields.code);
  if (plan.code_refused) {
    plan.record_name.clear();
  } else {
    AssignDzhRecordName(fields.code, plan.record_name);
  }
  plan.key = ConvertDzhDayKey(fields.date, conversions);
  plan.value = ConvertValue(ValueOrZero(fields.value), conversions);
  plan.value_empty = fields.value.empty();
}

bool IsHeaderLine(std::u16string_view line) {
  if (line.empty() || PassesLineGate(line)) return false;
  // A digit from the 18th character on does not stop a line from being a header.
  const std::u16string_view start = Slice(line, 1, 17);
  for (const char16_t c : start) {
    if (IsAsciiDigit(c)) return false;
  }
  // A blank line names no column.
  for (const char16_t c : start) {
    if (c > u' ') return true;
  }
  return false;
}

}  // namespace velmora
