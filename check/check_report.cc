/*
 * Runs the whole check once and hands each line of its report to a callback as soon as it is
 * known. The order is fixed: waiting files, a notice while an install is running, folder findings,
 * source problems and warnings, table findings, and the summary last. The files that had problems
 * are collected on the way, because the table findings need them, and the counts end up both in
 * the summary line and in the returned value. The text form runs the same writer and joins its
 * lines.
 */
#include "check/check_report.h"

#include <set>

#include "base/unicode.h"
#include "check/check_texts.h"
#include "check/folder_findings.h"
#include "check/table_findings.h"
#include "install/install_lock.h"
#include "install/install_texts.h"
#include "source/source_files.h"
#include "source/source_names.h"

namespace velmora {

std::vector<std::u16string> WaitingFilesLines(Os& os, const std::u16string& source_dir,
                                              bool by_name) {
  // An empty setting would list the root of the drive; the commands refuse it.
  if (source_dir.empty()) return {};
  const std::vector<std::u16string> names = ListTextFiles(os, source_dir);
  if (names.empty()) return {};
  if (!by_name) return {WaitingFilesCountText(names.size(), source_dir)};
  std::vector<std::u16string> lines = {WaitingFilesHeading(source_dir)};
  // A name that is no text is shown by its bytes, as the imports name it.
  for (const auto& name : names) lines.push_back(ShownName(name));
  return lines;
}

CheckReportCounts WriteCheckReport(const FolderSettings& folders,
                                   const ConversionSettings& conversions, Os& os,
                                   const std::function<void(const std::u16string&)>& line,
                                   ImportProgress* progress, bool list_names) {
  for (const auto& waiting : WaitingFilesLines(os, folders.SourceDir, list_names)) line(waiting);
  // The check writes nothing, so it does not wait; but what it reads may be
  // changing.
  if (InstallIsRunning(folders, os)) line(kInstallRunningNotice);

  CheckReportCounts counts;
  const std::vector<FolderFinding> findings = LookAtFolders(folders, os);
  for (const FolderFinding& finding : findings) line(kCheckWarningPrefix + finding.text);
  counts.findings = findings.size();

  // Filled by the callback below, so the table findings can run only after CheckSourceFiles has
  // returned. A file with warnings alone is not put in.
  std::set<std::u16string> failed_files;  // which may be tables
  counts.summary = CheckSourceFiles(
      folders, conversions, os,
      [&](const CheckProblem& problem) {
        if (problem.level == CheckLevel::kProblem) failed_files.insert(problem.source_file);
        std::u16string told;
        if (!problem.source_file.empty()) {
          told = problem.source_file + u":";
          if (problem.line_number > 0) told += NumberToUtf16(problem.line_number) + u":";
          told += u" ";
        }
        if (problem.level == CheckLevel::kWarning) told += kCheckWarningPrefix;
        line(told + problem.message);
        if (!problem.explanation.empty()) line(kCheckExplanationIndent + problem.explanation);
      },
      progress);

  for (const std::u16string& table : TableFindingLines(folders, conversions, os, failed_files)) {
    line(table);
  }

  const CheckSummary& summary = counts.summary;
  std::u16string last = CheckSummaryText(summary.files, summary.accepted_lines,
                                         summary.skipped_lines, summary.problems,
                                         summary.header_lines);
  // Both additions begin with their own punctuation and vanish at zero. The table lines above are
  // not part of the findings count.
  if (summary.warnings != 0) last += CheckWarningsCountText(summary.warnings);
  if (counts.findings != 0) last += CheckFindingsCountText(counts.findings);
  line(last);
  return counts;
}

std::u16string CheckReportText(const FolderSettings& folders,
                               const ConversionSettings& conversions, Os& os,
                               ImportProgress* progress) {
  std::u16string text;
  // `list_names` keeps its default, so this text gives the number of waiting files and not their
  // names.
  WriteCheckReport(
      folders, conversions, os, [&](const std::u16string& line) { text += line + u"\n"; },
      progress);
  return text;
}

}  // namespace velmora
