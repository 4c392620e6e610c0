// The two source line layouts, the text copy line, and where each accepted
// line's record goes: the pieces both the import commands and the console
// installer's check use, so that a check reads lines exactly as an import
// would.
#pragma once

#include <string>
#include <string_view>

#include "config/location_file.h"
#include "config/record_folders.h"  // the folders the record paths below lie in
#include "os/result.h"
#include "source/conversions.h"

namespace velmora {

// An Orvane line: market digit (1), stock code (3-8), date YYYYMMDD
// (10-17), value (19-36).
struct OrvaneFields {
  std::u16string_view market;
  std::u16string_view code;
  std::u16string_view date;
  std::u16string_view value;
};
OrvaneFields SplitOrvaneLine(std::u16string_view line);

// The line of the "DZH_" text copy: "sz" for market "0", else "sh"; the
// code; TAB; the date as its first 4 characters, "-", characters 5-6, "-",
// its last 2; TAB; the value as read.
std::u16string OrvaneCopyLine(const OrvaneFields& fields);
// The same into `line`, whose buffer is reused line after line.
void AssignOrvaneCopyLine(const OrvaneFields& fields, std::u16string& line);

// A DZH line: prefixed code (1-8), date (10-19), value (21-38).
struct DzhFields {
  std::u16string_view code;
  std::u16string_view date;
  std::u16string_view value;
};
DzhFields SplitDzhLine(std::u16string_view line);

// The value text of a record: the field, or "0" when it is empty.
std::u16string_view ValueOrZero(std::u16string_view value);

// False when `part` holds a character Windows does not allow in a file name
// (\ / : * ? " < > | or a control character), so that a line cannot write
// outside its stock's folder or into an alternate data stream.
bool IsSafeFileNamePart(std::u16string_view part);

// The stocks as both programs know them: a code of six ASCII digits, and
// an Orvane market digit "0" (Shenzhen) or "1" (Shanghai). Any other field
// still names a record file, one no program reads as that stock's.
bool IsSixDigitCode(std::u16string_view code);
bool IsKnownMarketDigit(std::u16string_view market);
// The code of a DZH code field after its two-letter market prefix
// (sh600000: 600000).
std::u16string_view DzhCodeDigits(std::u16string_view code);

// SourceDir + name, with one "\" inserted when SourceDir lacks its trailing
// separator.
std::u16string SourcePath(const std::u16string& source_dir, std::u16string_view name);

// Market + "_" + code + ".dat", into `name` (reused line after line).
void AssignOrvaneRecordName(const OrvaneFields& fields, std::u16string& name);
// User folder + "\" + that name.
std::u16string OrvaneRecordPath(const std::u16string& user_folder, const OrvaneFields& fields);

// Code + ".dat", into `name`.
void AssignDzhRecordName(std::u16string_view code, std::u16string& name);
// Series folder + code + ".dat".
std::u16string DzhRecordPath(const std::u16string& series_folder, std::u16string_view code);

// What one accepted line asks for, read the same way by the imports and by
// the check. The views point into the line.
struct LinePlan {
  std::u16string_view market;   // Orvane only
  std::u16string_view code;
  bool market_refused = false;  // the market digit cannot be part of a file name
  bool code_refused = false;    // nor can the code
  // The record file's name within its folder; empty when a part is refused.
  std::u16string record_name;
  Result<uint32_t> key;
  Result<float> value;          // of the value field, "0" when it is empty
  bool value_empty = false;     // the value field is empty: installed as 0
  std::u16string copy_line;     // Orvane only: the line of the "DZH_" text copy
};

// Plans an Orvane line into `plan`, whose buffers are reused line after
// line: the key is the date read as an integer.
void PlanOrvaneLine(std::u16string_view line, const ConversionSettings& conversions,
                    LinePlan& plan);
// Plans a DZH line: the key is the day key of the date field.
void PlanDzhLine(std::u16string_view line, const ConversionSettings& conversions,
                 LinePlan& plan);

// True for a file's first line that is plainly a row of column names
// ("市场 代码 日期 数值", "code\tdate\tvalue"): the line gate leaves it out
// and it has no ASCII digit in its first 17 characters, where either layout
// wants its market digit, code and date. Summaries call it a header rather
// than a skipped line; the install treats it as any line the gate leaves
// out.
bool IsHeaderLine(std::u16string_view line);

}  // namespace velmora
