#include "check/source_check.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "check/check_texts.h"
#include "check/check_warnings.h"
#include "check/explanations.h"
#include "config/folder_checks.h"
#include "config/record_folders.h"
#include "os/os_texts.h"
#include "os/whole_file.h"
#include "readback/record_file_view.h"
#include "records/day_record_files.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_names.h"
#include "source/source_texts.h"

namespace velmora {
namespace {

// One problem of a source line: the message, and what explains it.
struct LineProblem {
  std::u16string message;
  FailedPart part = FailedPart::kValue;
  std::u16string path = {};  // the record file of an OS error
  int error_code = 0;
};

// The problems of one source line; a message found by both sides of a
// numbered line (the same value, say) is told once.
class LineProblems {
 public:
  void Add(LineProblem problem) {
    for (const auto& known : problems_) {
      if (known.message == problem.message) return;
    }
    problems_.push_back(std::move(problem));
  }
  void Add(const Error& error, FailedPart part, const std::u16string& path = {}) {
    Add(LineProblem{error.message, part, path, error.code});
  }
  const std::vector<LineProblem>& problems() const { return problems_; }

 private:
  std::vector<LineProblem> problems_;
};

// A conversion's message with the field quoted as the source line has it.
// The conversions quote what they read, which for a numbered line's copy is
// the copy's date made from the line's (2024/2/1 read back as 2024//2//1).
std::u16string AsWritten(const Error& error, FailedPart part, bool orvane_key,
                         std::u16string_view field) {
  if (part == FailedPart::kValue) {
    if (error.message == kFloatOverflowText) return error.message;
    return InvalidFloatMessage(ShownField(field));
  }
  return orvane_key ? InvalidIntegerMessage(ShownField(field))
                    : InvalidDateMessage(ShownField(field));
}

class SourceCheck {
 public:
  SourceCheck(const FolderSettings& folders, const ConversionSettings& conversions, Os& os,
              const std::function<void(const CheckProblem&)>& on_problem,
              ImportProgress* progress, const CheckScope& scope)
      : folders_(folders),
        conversions_(conversions),
        os_(os),
        on_problem_(on_problem),
        progress_(progress),
        scope_(scope),
        fold_case_(os.PathsIgnoreLetterCase()),
        warnings_([this](const std::u16string& source_file, int line_number,
                         std::u16string message) {
          pending_warnings_.push_back(
              CheckProblem{source_file, line_number, std::move(message), CheckLevel::kWarning});
        }) {}

  CheckSummary Run();

 private:
  void CheckFile(const std::u16string& name, size_t index, size_t total);
  void CheckOrvaneLine(const std::u16string& name, int line_number, std::u16string_view line,
                       const std::u16string& record_folder, const std::u16string& copy_series);
  // `written` holds the date and value fields as the user wrote them, to
  // quote; for a copy line its numbered line's.
  void CheckDzhLine(const std::u16string& name, int line_number, std::u16string_view line,
                    const DzhFields& written, const std::u16string& series_folder,
                    bool code_refused, LineProblems& problems);
  void LookAtDay(const std::u16string& name, int line_number, RecordKeyKind kind,
                 const LinePlan& plan);
  void LookAtRecord(const std::u16string& name, int line_number, const std::u16string& path,
                    RecordKeyKind kind, const LinePlan& plan, LineProblems& problems);
  void LookAtRecordFile(const std::u16string& path, const std::u16string& file_key,
                        LineProblems& problems);
  void TellWarnings();
  void LookAtTextCopy(const std::u16string& name);
  std::u16string ThroughCopyFile(std::u16string line);
  std::u16string FoldedName(std::u16string name) const;
  void Report(const std::u16string& source_file, int line_number, std::u16string message,
              std::u16string explanation = {});
  void ReportLine(const std::u16string& name, int line_number, std::u16string_view line,
                  const LineProblems& problems);
  void ReportFile(const std::u16string& name, FailedPart part, const std::u16string& path,
                  const Error& error);
  void CountLine(size_t files_done, size_t files_total);
  bool InScope(const std::u16string& name) const;

  const FolderSettings& folders_;
  const ConversionSettings& conversions_;
  Os& os_;
  const std::function<void(const CheckProblem&)>& on_problem_;
  ImportProgress* progress_;
  const CheckScope& scope_;
  const bool fold_case_;
  CheckWarnings warnings_;
  std::vector<CheckProblem> pending_warnings_;  // told after the line's problems

  CheckSummary summary_;
  uint64_t lines_ = 0;
  std::unordered_set<std::u16string> looked_at_;  // record files, folded like the imports
  std::u16string day_stock_;  // the record name of a line's day, folded; reused
};

CheckSummary SourceCheck::Run() {
  // The folder settings as the install checks them before it writes. A
  // usable install folder without its program's own folder is a folder
  // finding (check/folder_findings.h), told apart.
  bool source_usable = true;
  for (const FolderSetting setting :
       {FolderSetting::kOrvaneDir, FolderSetting::kDzhDir, FolderSetting::kSourceDir}) {
    if ((setting == FolderSetting::kOrvaneDir && !scope_.orvane) ||
        (setting == FolderSetting::kDzhDir && !scope_.dzh)) {
      continue;
    }
    Error problem = FolderSettingProblem(folders_, setting, os_);
    if (problem.failed()) {
      Report({}, 0, std::move(problem.message));
      if (setting == FolderSetting::kSourceDir) source_usable = false;
    }
  }
  if (!source_usable) return summary_;

  const std::vector<std::u16string> list = ListTextFiles(os_, folders_.SourceDir);
  summary_.files = list.size();
  // Named as everywhere else, also a name the install refuses.
  std::vector<std::u16string> shown;
  for (const auto& name : list) shown.push_back(ShownName(name));
  warnings_.LookAtList(shown, folders_.OrvaneDir);
  TellWarnings();

  // The text copies that the Orvane half of the install will rewrite.
  std::unordered_set<std::u16string> rewritten_copies;
  for (const auto& name : list) {
    if (scope_.orvane && !LeadingDigits(name).empty() && InScope(name)) {
      rewritten_copies.insert(FoldedName(TextCopyName(name)));
    }
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!InScope(list[i])) continue;
    // Refused by the install before anything is read or made for it.
    if (std::u16string refusal = SourceNameRefusal(list[i]); !refusal.empty()) {
      Report(ShownName(list[i]), 0, std::move(refusal));
      continue;
    }
    const bool numbered = !LeadingDigits(list[i]).empty();
    if (numbered || rewritten_copies.count(FoldedName(list[i])) == 0) {
      CheckFile(list[i], i, list.size());
    }
    if (progress_) progress_->OnProgress(i + 1, list.size(), lines_);
  }
  summary_.warnings = scope_.warnings ? warnings_.count() : 0;
  return summary_;
}

void SourceCheck::CheckFile(const std::u16string& name, size_t index, size_t total) {
  const std::u16string number = LeadingDigits(name);
  const bool numbered = !number.empty();
  // Where the import names its record files: the same folders.
  const std::u16string record_folder =
      numbered ? OrvaneUserFolder(folders_.OrvaneDir, number) + u"\\" : std::u16string();
  const std::u16string series_folder =
      DzhSeriesFolder(folders_.DzhDir, numbered ? TextCopyName(name) : name);

  const std::u16string source_path = SourcePath(folders_.SourceDir, name);
  TextReader reader(os_, source_path);
  if (!reader.is_open()) {
    ReportFile(name, FailedPart::kSourceFile, source_path, reader.error());
    return;
  }
  if (numbered) LookAtTextCopy(name);
  std::u16string line;
  int line_number = 0;
  uint64_t accepted = 0;
  while (reader.NextLine(line)) {
    ++line_number;
    CountLine(index, total);
    if (!PassesLineGate(line)) {
      ++(line_number == 1 && IsHeaderLine(line) ? summary_.header_lines : summary_.skipped_lines);
      continue;
    }
    ++summary_.accepted_lines;
    ++accepted;
    if (numbered) {
      CheckOrvaneLine(name, line_number, line, record_folder, series_folder);
    } else {
      LineProblems problems;
      CheckDzhLine(name, line_number, line, SplitDzhLine(line), series_folder, false, problems);
      ReportLine(name, line_number, line, problems);
    }
    TellWarnings();
  }
  if (reader.error().code != 0) {
    ReportFile(name, FailedPart::kSourceRead, source_path, reader.error());
  }
  warnings_.EndSourceFile(name, static_cast<uint64_t>(line_number), accepted);
  TellWarnings();
}

void SourceCheck::CheckOrvaneLine(const std::u16string& name, int line_number,
                                  std::u16string_view line, const std::u16string& record_folder,
                                  const std::u16string& copy_series) {
  LineProblems problems;
  LinePlan plan;
  PlanOrvaneLine(line, conversions_, plan);
  const OrvaneFields fields = SplitOrvaneLine(line);
  if (plan.market_refused) {
    problems.Add({CheckUnsafeFileNameMessage(kMarketFieldLabel, plan.market), FailedPart::kMarket});
  }
  if (plan.code_refused) {
    problems.Add({CheckUnsafeFileNameMessage(kCodeFieldLabel, plan.code), FailedPart::kCode});
  }
  if (!plan.record_name.empty() && !folders_.OrvaneDir.empty()) {
    LookAtRecord(name, line_number, record_folder + plan.record_name, RecordKeyKind::kOrvaneDate,
                 plan, problems);
  }
  if (!plan.key.ok()) {
    problems.Add({AsWritten(plan.key.error, FailedPart::kDate, true, fields.date), FailedPart::kDate});
  }
  if (!plan.value.ok()) {
    problems.Add(
        {AsWritten(plan.value.error, FailedPart::kValue, true, fields.value), FailedPart::kValue});
  }
  // The DZH side has the same value field, stock and day: told once.
  if (plan.value_empty) warnings_.LookAtEmptyValue(name, line_number);
  warnings_.LookAtOrvaneStock(name, line_number, plan);
  LookAtDay(name, line_number, RecordKeyKind::kOrvaneDate, plan);

  // The DZH import reads the line again from the text copy, in its own
  // layout, so a short date shifts the fields it sees. Its date and value
  // come from this line's, and are quoted as this line has them.
  const std::u16string copy_line =
      scope_.dzh ? ThroughCopyFile(std::move(plan.copy_line)) : std::u16string();
  if (scope_.dzh && PassesLineGate(copy_line)) {
    const DzhFields copy_fields = SplitDzhLine(copy_line);
    CheckDzhLine(name, line_number, copy_line, DzhFields{copy_fields.code, fields.date, fields.value},
                 copy_series, plan.code_refused, problems);
  }

  ReportLine(name, line_number, line, problems);
}

void SourceCheck::CheckDzhLine(const std::u16string& name, int line_number,
                               std::u16string_view line, const DzhFields& written,
                               const std::u16string& series_folder, bool code_refused,
                               LineProblems& problems) {
  LinePlan plan;
  PlanDzhLine(line, conversions_, plan);
  if (plan.code_refused) {
    // Already told for the numbered line's own code.
    if (!code_refused) {
      problems.Add({CheckUnsafeFileNameMessage(kCodeFieldLabel, plan.code), FailedPart::kCode});
    }
  } else if (!folders_.DzhDir.empty()) {
    LookAtRecord(name, line_number, series_folder + plan.record_name, RecordKeyKind::kDzhSeconds,
                 plan, problems);
  }
  if (!plan.key.ok()) {
    problems.Add({AsWritten(plan.key.error, FailedPart::kDate, false, written.date),
                  FailedPart::kDate});
  }
  if (!plan.value.ok()) {
    problems.Add({AsWritten(plan.value.error, FailedPart::kValue, false, written.value),
                  FailedPart::kValue});
  }
  // A copy line's empty value, stock and day are its numbered line's, told there.
  if (LeadingDigits(name).empty()) {
    if (plan.value_empty) warnings_.LookAtEmptyValue(name, line_number);
    warnings_.LookAtDzhStock(name, line_number, plan);
    LookAtDay(name, line_number, RecordKeyKind::kDzhSeconds, plan);
  }
}

// A day the source file gave before, for the same record file.
void SourceCheck::LookAtDay(const std::u16string& name, int line_number, RecordKeyKind kind,
                            const LinePlan& plan) {
  if (!scope_.warnings || plan.record_name.empty() || !plan.key.ok() || !plan.value.ok()) return;
  day_stock_.assign(plan.record_name);
  if (fold_case_) FoldAsciiCase(day_stock_);
  warnings_.LookAtDay(name, line_number, day_stock_, plan.record_name, kind, plan.key.value,
                      plan.value.value);
}

// The record file of one line: looked at once, and the line's day compared
// with what the file already holds.
void SourceCheck::LookAtRecord(const std::u16string& name, int line_number,
                               const std::u16string& path, RecordKeyKind kind,
                               const LinePlan& plan, LineProblems& problems) {
  const std::u16string file_key = FoldedName(path);
  if (scope_.record_file_seen) {
    if (looked_at_.insert(file_key).second) scope_.record_file_seen(path, name, line_number);
  } else {
    LookAtRecordFile(path, file_key, problems);
  }
  if (scope_.warnings && plan.key.ok() && plan.value.ok()) {
    warnings_.LookAtRecord(name, line_number, file_key, path, kind, plan.key.value,
                           plan.value.value);
  }
}

// What stands where the install will write the text copy: a folder, a FIFO
// or a device there stops it, with the same message. Opened for reading
// only, which such an entry refuses at once; a regular file is closed again.
void SourceCheck::LookAtTextCopy(const std::u16string& name) {
  const std::u16string copy_path = SourcePath(folders_.SourceDir, TextCopyName(name));
  const auto opened = os_.OpenForReading(copy_path);
  if (opened.error.code == kErrorNotRegularFile) {
    ReportFile(name, FailedPart::kTextCopy, copy_path, opened.error);
  }
}

// Looks at each record file once, at the first line that names it, the
// way the import does: a file another program holds fails here as there.
// What a sound file holds is kept for the warnings.
void SourceCheck::LookAtRecordFile(const std::u16string& path, const std::u16string& file_key,
                                   LineProblems& problems) {
  if (!looked_at_.insert(file_key).second) return;
  const Result<RecordFileLook> look = InspectRecordFile(os_, path, MissingRecordFile::kLeave);
  if (!look.ok()) {
    problems.Add(look.error, FailedPart::kRecordFile, path);
  } else if (look.value.broken()) {
    problems.Add({CheckBrokenRecordFileMessage(path, look.value.length), FailedPart::kRecordFile,
                  path});
  } else if (scope_.warnings && look.value.exists && look.value.length > 0) {
    const Result<std::string> content = ReadWholeFile(os_, path);
    if (!content.ok()) {
      problems.Add(content.error, FailedPart::kRecordFile, path);
    } else {
      warnings_.KeepRecordFile(file_key, content.value);
    }
  }
}

void SourceCheck::TellWarnings() {
  if (!scope_.warnings) {
    pending_warnings_.clear();
    return;
  }
  for (const CheckProblem& warning : pending_warnings_) on_problem_(warning);
  pending_warnings_.clear();
}

// The line as the DZH import reads it back from the text copy: written in
// the ANSI code page, so a character the code page lacks comes back as "?".
std::u16string SourceCheck::ThroughCopyFile(std::u16string line) {
  if (IsAscii(line)) return line;
  return os_.DecodeAnsi(os_.EncodeAnsi(line));
}

std::u16string SourceCheck::FoldedName(std::u16string name) const {
  if (fold_case_) FoldAsciiCase(name);
  return name;
}

void SourceCheck::Report(const std::u16string& source_file, int line_number,
                         std::u16string message, std::u16string explanation) {
  ++summary_.problems;
  on_problem_(CheckProblem{source_file, line_number, std::move(message), CheckLevel::kProblem,
                           std::move(explanation)});
}

// Each problem of a line with what the window's box would say of it, had
// the install stopped there.
void SourceCheck::ReportLine(const std::u16string& name, int line_number,
                             std::u16string_view line, const LineProblems& problems) {
  for (const LineProblem& problem : problems.problems()) {
    CommandResult failure;
    failure.outcome = CommandOutcome::kFailed;
    failure.error = Error{problem.error_code, problem.message};
    failure.source_file = name;
    failure.line_number = line_number;
    failure.failed_part = problem.part;
    failure.line = std::u16string(line);
    failure.path = problem.path;
    Report(name, line_number, problem.message,
           ExplainCheckProblem(failure, conversions_.decimal_separator));
  }
}

void SourceCheck::ReportFile(const std::u16string& name, FailedPart part,
                             const std::u16string& path, const Error& error) {
  CommandResult failure;
  failure.outcome = CommandOutcome::kFailed;
  failure.source_file = name;
  failure.failed_part = part;
  failure.path = path;
  const FileVerb verb = part == FailedPart::kTextCopy ? FileVerb::kCreate : FileVerb::kOpen;
  failure.error = Error{error.code, TextFileMessage(verb, path, error)};
  Report(name, 0, failure.error.message,
         ExplainCheckProblem(failure, conversions_.decimal_separator));
}

// Whether the scope reads the listed file `name`.
bool SourceCheck::InScope(const std::u16string& name) const {
  if (!(LeadingDigits(name).empty() ? scope_.dzh : scope_.orvane)) return false;
  const std::u16string folded = FoldedName(name);
  for (const std::u16string& left_out : scope_.left_out) {
    if (FoldedName(left_out) == folded) return false;
  }
  return true;
}

void SourceCheck::CountLine(size_t files_done, size_t files_total) {
  if (++lines_ % kProgressEveryLines == 0 && progress_) {
    progress_->OnProgress(files_done, files_total, lines_);
  }
}

}  // namespace

CheckSummary CheckSourceFiles(const FolderSettings& folders,
                              const ConversionSettings& conversions, Os& os,
                              const std::function<void(const CheckProblem&)>& on_problem,
                              ImportProgress* progress, const CheckScope& scope) {
  return SourceCheck(folders, conversions, os, on_problem, progress, scope).Run();
}

}  // namespace velmora
