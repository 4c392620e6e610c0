/*
 * Builds the lines that tell about tables in the data folder by running TidyTable as a dry run on
 * each candidate file and turning its result into text. TableFindingLines does the walk and
 * FindingLine words one result. WaitingTableLines runs the same walk with the .txt files it lists
 * itself as candidates, and keeps only the tables that can be tidied.
 */
#include "check/table_findings.h"

#include "base/unicode.h"
#include "config/config_texts.h"
#include "config/record_folders.h"
#include "tables/table_command.h"
#include "source/line_layouts.h"
#include "source/source_names.h"

namespace velmora {
namespace {

bool EndsWithCsv(std::u16string name) {
  FoldAsciiCase(name);
  // The size test comes first, so the start position cannot wrap below zero, and a file named just
  // ".csv" does not count: "A.CSV" is folded to "a.csv" and compared from position 1.
  return name.size() > 4 && name.compare(name.size() - 4, 4, u".csv") == 0;
}

std::u16string FindingLine(const std::u16string& name, const TableResult& result) {
  const std::u16string table = u"表格 \"" + ShownName(name) + u"\"";
  // Tested before anything in the look is used: past this point the table was looked at and not
  // refused, so the source name and the counts below can be told.
  if (result.status == TableStatus::kFailed || !result.looked ||
      result.look.refusal != TableRefusal::kNone) {
    return table + u" 整理不了：" + result.message;
  }
  const TableLook& look = result.look;
  const std::u16string program = look.orvane_number.empty()
                                     ? std::u16string(kDzhName)
                                     : u"Orvane 的 " + UserFolderName(look.orvane_number);
  std::u16string line = table + u"：整理后写出源文件 \"" + look.source_name + u"\"（" + program +
                        u"），" + NumberToUtf16(look.records) + u" 行";
  if (look.LeftOutTotal() > 0) line += u"，留下未写 " + NumberToUtf16(look.LeftOutTotal()) + u" 个";
  if (result.replaces_source) line += u"，会替换已有的同名源文件";
  return line + u"；详情：velmora-install table \"" + ShownName(name) + u"\" --dry-run";
}

}  // namespace

std::vector<std::u16string> TableFindingLines(const FolderSettings& folders,
                                              const ConversionSettings& conversions, Os& os,
                                              const std::set<std::u16string>& failed_source_files,
                                              bool only_tidyable) {
  std::vector<std::u16string> lines;
  if (folders.SourceDir.empty()) return lines;
  for (const DirEntry& entry : os.ListFolder(folders.SourceDir)) {
    if (entry.is_directory) continue;
    const bool csv = EndsWithCsv(entry.name);
    // Names are compared exactly, so the set must spell them as ListFolder does; a .csv file needs
    // no entry.
    if (!csv && failed_source_files.count(entry.name) == 0) continue;
    if (!csv && !TextFileIsTable(os, folders, conversions,
                                 SourcePath(folders.SourceDir, entry.name))) {
      continue;
    }
    TableRequest request;
    request.folders = folders;
    request.conversions = conversions;
    request.table_path = SourcePath(folders.SourceDir, entry.name);
    request.dry_run = true;
    request.replace_source = true;  // told in the line, not refused
    const TableResult result = TidyTable(request, os);
    // A .txt file the install stops in that is no table either: its
    // problems are told already.
    if (!csv && (!result.looked || result.look.refusal != TableRefusal::kNone)) continue;
    // Without only_tidyable a .csv file that cannot be tidied stays, and its line gives the
    // reason.
    if (only_tidyable && result.status != TableStatus::kLooked) continue;
    lines.push_back(FindingLine(entry.name, result));
  }
  return lines;
}

std::vector<std::u16string> WaitingTableLines(const FolderSettings& folders,
                                              const ConversionSettings& conversions, Os& os) {
  if (folders.SourceDir.empty()) return {};
  // Every .txt file may be a table here: TidyTable refuses, and the lines
  // then pass by, each one that fits the source layout.
  std::set<std::u16string> text_files;
  for (const DirEntry& entry : os.ListFolder(folders.SourceDir)) {
    // The .csv files are left out because TableFindingLines takes them without the set.
    if (!entry.is_directory && HasTableExtension(entry.name) && !EndsWithCsv(entry.name)) {
      text_files.insert(entry.name);
    }
  }
  return TableFindingLines(folders, conversions, os, text_files, true);
}

}  // namespace velmora
