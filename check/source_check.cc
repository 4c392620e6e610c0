#include "check/source_check.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "check/check_texts.h"
#include "check/check_warnings.h"
#include "config/folder_checks.h"
#include "os/os_texts.h"
#include "records/day_record_files.h"
#include "records/record_file_view.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_names.h"
#include "source/source_texts.h"

namespace velmora {
namespace {

// The problems of one source line; a message found by both sides of a
// numbered line (the same value, say) is told once.
class LineProblems {
 public:
  void Add(std::u16string message) {
    for (const auto& known : messages_) {
      if (known == message) return;
    }
    messages_.push_back(std::move(message));
  }
  const std::vector<std::u16string>& messages() const { return messages_; }

 private:
  std::vector<std::u16string> messages_;
};

class SourceCheck {
 public:
  SourceCheck(const FolderSettings& folders, const ConversionSettings& conversions, Os& os,
              const std::function<void(const CheckProblem&)>& on_problem,
              ImportProgress* progress)
      : folders_(folders),
        conversions_(conversions),
        os_(os),
        on_problem_(on_problem),
        progress_(progress),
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
  void CheckDzhLine(const std::u16string& name, int line_number, std::u16string_view line,
                    const std::u16string& series_folder, bool code_refused,
                    LineProblems& problems);
  void LookAtRecord(const std::u16string& name, int line_number, const std::u16string& path,
                    RecordKeyKind kind, const LinePlan& plan, LineProblems& problems);
  void LookAtRecordFile(const std::u16string& path, const std::u16string& file_key,
                        LineProblems& problems);
  void TellWarnings();
  void LookAtTextCopy(const std::u16string& name);
  std::u16string ThroughCopyFile(std::u16string line);
  std::u16string FoldedName(std::u16string name) const;
  void Report(const std::u16string& source_file, int line_number, std::u16string message);
  void CountLine(size_t files_done, size_t files_total);

  const FolderSettings& folders_;
  const ConversionSettings& conversions_;
  Os& os_;
  const std::function<void(const CheckProblem&)>& on_problem_;
  ImportProgress* progress_;
  const bool fold_case_;
  CheckWarnings warnings_;
  std::vector<CheckProblem> pending_warnings_;  // told after the line's problems

  CheckSummary summary_;
  uint64_t lines_ = 0;
  std::unordered_set<std::u16string> looked_at_;  // record files, folded like the imports
};

CheckSummary SourceCheck::Run() {
  // The folder settings as the install checks them before it writes. A
  // usable install folder without its program's own folder is a folder
  // finding (check/folder_findings.h), told apart.
  bool source_usable = true;
  for (const FolderSetting setting :
       {FolderSetting::kOrvaneDir, FolderSetting::kDzhDir, FolderSetting::kSourceDir}) {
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
    if (!LeadingDigits(name).empty()) rewritten_copies.insert(FoldedName(u"DZH_" + name));
  }
  for (size_t i = 0; i < list.size(); ++i) {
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
  summary_.warnings = warnings_.count();
  return summary_;
}

void SourceCheck::CheckFile(const std::u16string& name, size_t index, size_t total) {
  const std::u16string number = LeadingDigits(name);
  const bool numbered = !number.empty();
  // Where the import names its record files: the same folders.
  const std::u16string record_folder =
      numbered ? OrvaneUserFolder(folders_.OrvaneDir, number) + u"\\" : std::u16string();
  const std::u16string series_folder =
      DzhSeriesFolder(folders_.DzhDir, numbered ? u"DZH_" + name : name);

  const std::u16string source_path = SourcePath(folders_.SourceDir, name);
  TextReader reader(os_, source_path);
  if (!reader.is_open()) {
    Report(name, 0, TextFileMessage(FileVerb::kOpen, source_path, reader.error()));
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
      ++summary_.skipped_lines;
      continue;
    }
    ++summary_.accepted_lines;
    ++accepted;
    if (numbered) {
      CheckOrvaneLine(name, line_number, line, record_folder, series_folder);
    } else {
      LineProblems problems;
      CheckDzhLine(name, line_number, line, series_folder, false, problems);
      for (auto& message : problems.messages()) Report(name, line_number, message);
    }
    TellWarnings();
  }
  if (reader.error().code != 0) {
    Report(name, 0, TextFileMessage(FileVerb::kOpen, source_path, reader.error()));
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
  if (plan.market_refused) problems.Add(CheckUnsafeFileNameMessage(kMarketFieldLabel, plan.market));
  if (plan.code_refused) problems.Add(CheckUnsafeFileNameMessage(kCodeFieldLabel, plan.code));
  if (!plan.record_name.empty() && !folders_.OrvaneDir.empty()) {
    LookAtRecord(name, line_number, record_folder + plan.record_name, RecordKeyKind::kOrvaneDate,
                 plan, problems);
  }
  if (!plan.key.ok()) problems.Add(plan.key.error.message);
  if (!plan.value.ok()) problems.Add(plan.value.error.message);
  // The DZH side has the same value field: told once.
  if (plan.value_empty) warnings_.LookAtEmptyValue(name, line_number);

  // The DZH import reads the line again from the text copy, in its own
  // layout, so a short date shifts the fields it sees.
  const std::u16string copy_line = ThroughCopyFile(std::move(plan.copy_line));
  if (PassesLineGate(copy_line)) {
    CheckDzhLine(name, line_number, copy_line, copy_series, plan.code_refused, problems);
  }

  for (auto& message : problems.messages()) Report(name, line_number, message);
}

void SourceCheck::CheckDzhLine(const std::u16string& name, int line_number,
                               std::u16string_view line, const std::u16string& series_folder,
                               bool code_refused, LineProblems& problems) {
  LinePlan plan;
  PlanDzhLine(line, conversions_, plan);
  if (plan.code_refused) {
    // Already told for the numbered line's own code.
    if (!code_refused) problems.Add(CheckUnsafeFileNameMessage(kCodeFieldLabel, plan.code));
  } else if (!folders_.DzhDir.empty()) {
    LookAtRecord(name, line_number, series_folder + plan.record_name, RecordKeyKind::kDzhSeconds,
                 plan, problems);
  }
  if (!plan.key.ok()) problems.Add(plan.key.error.message);
  if (!plan.value.ok()) problems.Add(plan.value.error.message);
  // A copy line's empty value is its numbered line's, told there.
  if (plan.value_empty && LeadingDigits(name).empty()) {
    warnings_.LookAtEmptyValue(name, line_number);
  }
}

// The record file of one line: looked at once, and the line's day compared
// with what the file already holds.
void SourceCheck::LookAtRecord(const std::u16string& name, int line_number,
                               const std::u16string& path, RecordKeyKind kind,
                               const LinePlan& plan, LineProblems& problems) {
  const std::u16string file_key = FoldedName(path);
  LookAtRecordFile(path, file_key, problems);
  if (plan.key.ok() && plan.value.ok()) {
    warnings_.LookAtRecord(name, line_number, file_key, path, kind, plan.key.value,
                           plan.value.value);
  }
}

// What stands where the install will write the text copy: a folder, a FIFO
// or a device there stops it, with the same message. Opened for reading
// only, which such an entry refuses at once; a regular file is closed again.
void SourceCheck::LookAtTextCopy(const std::u16string& name) {
  const std::u16string copy_path = SourcePath(folders_.SourceDir, u"DZH_" + name);
  const auto opened = os_.OpenForReading(copy_path);
  if (opened.error.code == kErrorNotRegularFile) {
    Report(name, 0, TextFileMessage(FileVerb::kCreate, copy_path, opened.error));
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
    problems.Add(look.error.message);
  } else if (look.value.broken()) {
    problems.Add(CheckBrokenRecordFileMessage(path, look.value.length));
  } else if (look.value.exists && look.value.length > 0) {
    const Result<std::string> content = ReadRecordFileBytes(os_, path);
    if (!content.ok()) {
      problems.Add(content.error.message);
    } else {
      warnings_.KeepRecordFile(file_key, content.value);
    }
  }
}

void SourceCheck::TellWarnings() {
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
                         std::u16string message) {
  ++summary_.problems;
  on_problem_(CheckProblem{source_file, line_number, std::move(message)});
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
                              ImportProgress* progress) {
  return SourceCheck(folders, conversions, os, on_problem, progress).Run();
}

}  // namespace velmora
