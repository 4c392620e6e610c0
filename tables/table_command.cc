/*
 * Turns one .csv or .txt table into a source file in the data folder and words the outcome as
 * lines of text. TidyTable first settles the paths and converts the table, with the output going
 * to a staged file at most, and refuses whatever cannot go on. Only then does it copy the table
 * aside, put the source file in place and remove the table, so a failure before that last step
 * leaves the table where it was. The check that tells tables from source files runs the same
 * function as a dry run, and the report reads nothing but the finished result.
 */
#include "tables/table_command.h"

#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/record_folders.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_names.h"
#include "tables/table_reader.h"
#include "tables/table_texts.h"

namespace velmora {
namespace {

// The index just past the last separator: 5 for "C:\a\t.csv", so the name is "t.csv" and the part
// before it keeps its separator. It is 0 for a bare name, and the full length when the path ends
// in a separator, which leaves an empty name.
size_t NameStart(std::u16string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i;
  }
  return 0;
}

std::u16string SameCase(Os& os, std::u16string text) {
  if (os.PathsIgnoreLetterCase()) FoldAsciiCase(text);
  return text;
}

// True when `a` and `b` are one folder.
bool SameFolder(Os& os, const std::u16string& a, const std::u16string& b) {
  // Resolved paths are compared so that two spellings of one folder match. If either cannot be
  // resolved the answer is false, and TidyTable then treats the table as lying outside the data
  // folder and leaves it there.
  const Result<std::u16string> real_a = os.RealFolderPath(a);
  const Result<std::u16string> real_b = os.RealFolderPath(b);
  return real_a.ok() && real_b.ok() && SameCase(os, real_a.value) == SameCase(os, real_b.value);
}

// `name` in `folder`, or "stem (2).ext" and on where it is taken.
std::u16string FreePath(Os& os, const std::u16string& folder, std::u16string_view name) {
  std::u16string path = SourcePath(folder, name);
  // The split is at the last dot: with "a.b.csv" taken, the next try is "a.b (2).csv", then "a.b
  // (3).csv". Without a dot, npos makes the stem the whole name and the extension stays empty.
  const size_t dot = name.rfind(u'.');
  const std::u16string_view stem = name.substr(0, dot);
  const std::u16string_view extension =
      dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot);
  for (int n = 2; os.FileExists(path) || os.FolderExists(path); ++n) {
    path = SourcePath(folder, std::u16string(stem) + u" (" + NumberToUtf16(n) + u")" +
                                  std::u16string(extension));
  }
  return path;
}

// A copy of the file `from` at `to`, whole and on the disk before it
// appears under that name.
Error CopyFile(Os& os, const std::u16string& from, const std::u16string& to) {
  Result<std::unique_ptr<ReadableFile>> source = os.OpenForReading(from);
  if (!source.ok()) return source.error;
  const std::u16string staged = to + kStagedSuffix;
  Result<std::unique_ptr<WritableFile>> copy = os.CreateTextFile(staged);
  if (!copy.ok()) return copy.error;
  // The file is copied in blocks of 65536 bytes, so its size does not matter to memory.
  std::string buffer(size_t{1} << 16, '\0');
  Error error;
  while (!error.failed()) {
    const Result<size_t> read = source.value->Read(&buffer[0], buffer.size());
    if (!read.ok()) error = read.error;
    // A read of 0 bytes is the end of the file; an error is tested first because the value of a
    // failed read means nothing.
    if (error.failed() || read.value == 0) break;
    error = copy.value->Write(buffer.data(), read.value);
  }
  if (!error.failed()) error = copy.value->Flush();
  // Closed even after a failure, but the earlier error is the one reported.
  const Error closed = copy.value->Close();
  if (!error.failed()) error = closed;
  // A handle whose close failed is let go first: an open file cannot be
  // removed.
  copy.value.reset();
  if (!error.failed()) error = os.ReplaceFile(staged, to);
  if (error.failed()) os.RemoveFile(staged);
  return error;
}

// Both take the result by reference, so that the texts made from it for
// the call are made before it is moved.
TableResult Refused(TableResult&& result, std::u16string message) {
  result.status = TableStatus::kRefused;
  result.message = std::move(message);
  return result;
}

TableResult FailedAt(TableResult&& result, std::u16string_view what, const std::u16string& path,
                     const Error& error) {
  result.status = TableStatus::kFailed;
  result.message = std::u16string(what) + u" \"" + path + u"\"：" + error.message;
  return result;
}

// A path as given, or the file of that name in the data folder.
std::u16string TablePathOf(Os& os, const TableRequest& request) {
  const std::u16string& given = request.table_path;
  // Only a bare name is looked up in the data folder, and a file found under the name as given
  // comes first. When neither exists the given text is returned, so that the later error names
  // what was asked for.
  if (NameStart(given) == 0 && !os.FileExists(given)) {
    const std::u16string in_data = SourcePath(request.folders.SourceDir, given);
    if (os.FileExists(in_data)) return in_data;
  }
  return given;
}

}  // namespace

bool HasTableExtension(std::u16string_view name) {
  return EndsWithFolded(name, u".csv") || EndsWithFolded(name, u".txt");
}

namespace {

// How the lines the gate passes read in the layout the name picks.
struct LayoutFit {
  bool any_fits = false;   // some line reads without a failure
  bool all_fit = true;     // every line does
  bool read_whole = false; // the file was read to its end
};

// Plans every line the gate passes, writes nothing, and gathers how the lines fared. A file that
// does not open comes back with any_fits and read_whole false. A file with no gated line keeps
// all_fit true, which is why FitsSourceLayout asks for any_fits as well.
LayoutFit FitOfSourceLayout(Os& os, const std::u16string& path, std::u16string_view name,
                            const ConversionSettings& conversions) {
  LayoutFit fit;
  TextReader reader(os, path);
  if (!reader.is_open()) {
    fit.all_fit = false;
    return fit;
  }
  // The name decides the layout, not the content: "600.txt" goes to PlanOrvaneLine, "abc.txt" to
  // PlanDzhLine.
  const bool orvane = !LeadingDigits(name).empty();
  std::u16string line;
  LinePlan plan;
  while (reader.NextLine(line)) {
    if (!PassesLineGate(line)) continue;
    if (orvane) {
      PlanOrvaneLine(line, conversions, plan);
    } else {
      PlanDzhLine(line, conversions, plan);
    }
    if (!plan.key.ok() || !plan.value.ok() || plan.market_refused || plan.code_refused) {
      fit.all_fit = false;
    } else {
      fit.any_fits = true;
    }
  }
  // NextLine returns false for a read error just as for the end of the text, so only the reader's
  // error tells the two apart.
  fit.read_whole = !reader.error().failed();
  return fit;
}

}  // namespace

// Stricter than the test in TextFileIsTable: if 9 of 10 gated lines read, this is false although
// any_fits is true.
bool FitsSourceLayout(Os& os, const std::u16string& path, std::u16string_view name,
                      const ConversionSettings& conversions) {
  const LayoutFit fit = FitOfSourceLayout(os, path, name, conversions);
  return fit.any_fits && fit.all_fit && fit.read_whole;
}

bool TextFileIsTable(Os& os, const FolderSettings& folders, const ConversionSettings& conversions,
                     const std::u16string& path) {
  if (!EndsWithFolded(path, u".txt")) return false;
  // A source file with a mistyped line is still a source file: the check
  // names its line. Only a file none of whose lines reads is a table.
  const std::u16string_view name = std::u16string_view(path).substr(NameStart(path));
  if (FitOfSourceLayout(os, path, name, conversions).any_fits) return false;
  TableRequest request;
  request.folders = folders;
  request.conversions = conversions;
  request.table_path = path;
  // A dry run creates no writer and returns before anything is copied or removed, so asking about
  // a file leaves it untouched.
  request.dry_run = true;
  request.replace_source = true;
  const TableResult result = TidyTable(request, os);
  // Judged by the look rather than the status: `looked` stays false when TidyTable gave up before
  // the conversion was complete, and such a file does not count as a table.
  return result.looked && result.look.refusal == TableRefusal::kNone;
}

bool IsTableFile(Os& os, const FolderSettings& folders, const ConversionSettings& conversions,
                 const std::u16string& path) {
  // A .csv is a table by its extension alone; a .txt has to be read first.
  return EndsWithFolded(path, u".csv") || TextFileIsTable(os, folders, conversions, path);
}

TableResult TidyTable(const TableRequest& request, Os& os) {
  TableResult result;
  result.table_path = TablePathOf(os, request);
  const std::u16string name = result.table_path.substr(NameStart(result.table_path));
  if (!HasTableExtension(name)) {
    return Refused(std::move(result),
                   u"只整理 .csv 和 .txt 表格；.xls、.xlsx 请先在表格程序里另存为“CSV(逗号分隔)”"
                   u"或“文本文件(制表符分隔)”");
  }
  FileTableLines lines(os, result.table_path);
  if (lines.error().failed()) {
    return FailedAt(std::move(result), u"读不了表格", result.table_path, lines.error());
  }
  const bool text_file = EndsWithFolded(name, u".txt");
  // Only .txt files are tested, since ListTextFiles lists no other extension and a .csv therefore
  // cannot be a waiting source file.
  if (text_file && FitsSourceLayout(os, result.table_path, name, request.conversions)) {
    return Refused(std::move(result),
                   u"这是源文件，不是表格：安装时照原样读取，不需要整理");
  }

  const std::u16string& source_dir = request.folders.SourceDir;
  const std::u16string table_folder = result.table_path.substr(0, NameStart(result.table_path));
  // A bare name has an empty folder part, which means the current folder, so "." is resolved in
  // its place.
  const bool in_data_folder =
      SameFolder(os, table_folder.empty() ? std::u16string(u".") : table_folder, source_dir);
  const std::u16string source_name = TableSourceName(name);
  result.source_path = SourcePath(source_dir, source_name);
  // A .txt table in the data folder is itself the file its source file replaces.
  const bool replaces_table = in_data_folder && text_file &&
                              SameCase(os, name) == SameCase(os, source_name);
  // When the table itself is the file to be replaced, this stays false and no --replace is asked
  // for, because the table is kept as a copy anyway.
  result.replaces_source = !replaces_table && os.FileExists(result.source_path);
  const std::u16string moved_folder = SourcePath(source_dir, kTableFolderName);
  // Set in a dry run too, so that the preview can name the place. For a table outside the data
  // folder it stays empty, which the report reads as the table staying where it is.
  if (in_data_folder) result.moved_to = FreePath(os, moved_folder, name);

  // Must come before the writer is made, so that nothing is created under a refused name.
  const std::u16string refused_name = SourceNameRefusal(source_name);
  if (!refused_name.empty()) return Refused(std::move(result), refused_name);

  // Without permission to replace an existing source file there is no writer, yet the conversion
  // below still runs and fills the look that goes out with the refusal.
  const bool write = !request.dry_run && (!result.replaces_source || request.replace_source);
  std::unique_ptr<TextWriter> writer;
  // Staged, because source_path may be the very table being read; its content has to stay whole
  // until Close().
  if (write) writer = std::make_unique<TextWriter>(os, result.source_path, TextPlacement::kStaged);
  if (writer && !writer->is_open()) {
    return FailedAt(std::move(result), u"写不了源文件", result.source_path, writer->error());
  }
  // The result of WriteLine is dropped here since the writer keeps its error, which is asked for
  // once the conversion is over. Without a writer the same conversion only fills the look.
  result.look = ConvertTable(lines, name, request.conversions, [&](std::u16string_view line) {
    if (writer) writer->WriteLine(line);
  });
  // Tested before `looked` is set, so that a table read only in part is not reported as if it were
  // complete.
  if (lines.error().failed()) {
    return FailedAt(std::move(result), u"读不了表格", result.table_path, lines.error());
  }
  result.looked = true;
  // Returning here destroys the writer before any Close() of ours, and its destructor removes the
  // staged file.
  if (result.look.refusal != TableRefusal::kNone) {
    return Refused(std::move(result), TableRefusalText(result.look));
  }
  if (result.replaces_source && !request.replace_source) {
    return Refused(std::move(result),
                   u"数据文件夹里已有源文件 \"" + source_name +
                       u"\"；要用表格写出的内容替换它，请加上 --replace");
  }
  if (request.dry_run) {
    result.status = TableStatus::kLooked;
    return result;
  }
  // The writer is not null from here on: the dry run and the unpermitted replacement, the two
  // cases without one, have both returned above.
  if (writer->error().failed()) {
    return FailedAt(std::move(result), u"写不了源文件", result.source_path, writer->error());
  }
  // The table is kept in 表格 before anything replaces or removes it.
  if (in_data_folder) {
    const Error made = os.CreateFolders(moved_folder);
    if (made.failed()) return FailedAt(std::move(result), u"建不了文件夹", moved_folder, made);
    const Error copied = CopyFile(os, result.table_path, result.moved_to);
    if (copied.failed()) return FailedAt(std::move(result), u"移不了表格到", result.moved_to, copied);
  }
  if (!writer->Close()) {
    // Takes the copy back, so that the table is not left in two places after a failure.
    if (in_data_folder) os.RemoveFile(result.moved_to);
    return FailedAt(std::move(result), u"写不了源文件", result.source_path, writer->error());
  }
  // If the source file took the table's own place, Close() has already put the new file at
  // table_path, and removing that path would delete the result.
  if (in_data_folder && !replaces_table) {
    const Error removed = os.RemoveFile(result.table_path);
    if (removed.failed()) {
      return FailedAt(std::move(result),
                      u"源文件已写好，表格也已复制到 \"" + result.moved_to + u"\"，但删不掉原处的表格",
                      result.table_path, removed);
    }
  }
  result.status = TableStatus::kWritten;
  return result;
}

namespace {

// The index counts from 0 and is shown from 1: index 2 reads as column 3.
std::u16string ColumnLine(const ChosenColumn& column) {
  std::u16string line = std::u16string(u"  ") + ColumnKindText(column.kind) + u"：第 " +
                        NumberToUtf16(column.index + 1) + u" 列";
  if (!column.header.empty()) line += u"“" + column.header + u"”";
  return line + u"（" + ColumnReasonText(column.reason) + u"）";
}

std::u16string ShapeLine(const TableLook& look) {
  switch (look.shape) {
    case TableShape::kDatesAcross:
      return u"  宽表：代码在第 1 列往下，日期在第 1 行往右，每个单元格是一条记录";
    case TableShape::kCodesAcross:
      return u"  宽表：日期在第 1 列往下，代码在第 1 行往右，每个单元格是一条记录";
    // Leaves the switch for the sentence below, the only one where the header row makes a
    // difference.
    case TableShape::kLong:
      break;
  }
  return look.header_row ? u"  每行一条记录，第 1 行是表头" : u"  每行一条记录，没有表头";
}

void AddLookLines(const TableResult& result, std::vector<std::u16string>& lines) {
  const TableLook& look = result.look;
  lines.push_back(std::u16string(u"  ") + SeparatorText(look.separator));
  lines.push_back(ShapeLine(look));
  for (const ChosenColumn& column : look.columns) lines.push_back(ColumnLine(column));
  if (look.serial_dates) {
    lines.push_back(u"  日期列全是表格程序的日期序号（1 是 1900-01-01），按序号换算成日期");
  }
  if (look.percent_values) {
    lines.push_back(u"  数值都带百分号：写出时去掉百分号，12.5% 写作 12.5");
  }
  if (look.market_by_first_digit) lines.push_back(std::u16string(u"  ") + kMarketRuleText);
  // After these refusals the report ends with the columns; any other refusal still gets the source
  // file, its first lines and the cells left out.
  if (look.refusal == TableRefusal::kEmpty || look.refusal == TableRefusal::kNoColumns ||
      look.refusal == TableRefusal::kManyValues) {
    return;
  }
  const std::u16string program =
      look.orvane_number.empty()
          ? u"大智慧的数据系列“" + look.source_name.substr(0, look.source_name.size() - 4) +
                u"”（名字不以数字开头）"
          : u"Orvane 的 " + UserFolderName(look.orvane_number) + u"（名字以数字 " +
                look.orvane_number + u" 开头）";
  lines.push_back(u"源文件 \"" + result.source_path + u"\"：" + program + u"，" +
                  NumberToUtf16(look.records) + u" 行");
  if (!look.first_lines.empty()) lines.push_back(u"前 " + NumberToUtf16(look.first_lines.size()) + u" 行：");
  for (const WrittenLine& line : look.first_lines) {
    lines.push_back(u"  " + ShownField(line.line) + u"    ← 表格第 " +
                    NumberToUtf16(line.line_number) + u" 行");
  }
  if (look.LeftOutTotal() == 0) {
    lines.push_back(u"没有留下未写的单元格");
    return;
  }
  lines.push_back(u"留下未写 " + NumberToUtf16(look.LeftOutTotal()) + u" 个：");
  // The counts are indexed by the reason's enum value, so the order of the enum is the order of
  // the report.
  for (size_t i = 0; i < kLeftOutReasonCount; ++i) {
    const uint64_t count = look.left_out_counts[i];
    if (count == 0) continue;
    const LeftOutReason reason = static_cast<LeftOutReason>(i);
    std::u16string where;
    size_t shown = 0;
    for (const LeftOutCell& cell : look.left_out) {
      if (cell.reason != reason) continue;
      if (!where.empty()) where += u"、";
      where += u"第 " + NumberToUtf16(cell.line_number) + u" 行";
      // In a wide table a line holds many records, so the line number alone would not find the
      // cell.
      if (look.shape != TableShape::kLong) where += u"第 " + NumberToUtf16(cell.column) + u" 列";
      if (!cell.cell.empty()) where += u" \"" + ShownField(cell.cell) + u"\"";
      ++shown;
    }
    // The count covers every cell left out, the list perhaps only some: with 12 counted and 5
    // listed, "等" follows the five places.
    if (count > shown) where += u" 等";
    lines.push_back(u"  " + NumberToUtf16(count) + u" 个" + LeftOutReasonText(reason) + u"：" +
                    where);
  }
}

}  // namespace

// Without a completed look only the table's path and the lines for the status are given.
std::vector<std::u16string> TableResultLines(const TableResult& result) {
  std::vector<std::u16string> lines;
  lines.push_back(u"表格 \"" + result.table_path + u"\"");
  if (result.looked) AddLookLines(result, lines);
  switch (result.status) {
    case TableStatus::kLooked:
      if (result.replaces_source) lines.push_back(u"将替换已有的源文件 \"" + result.source_path + u"\"");
      lines.push_back(result.moved_to.empty()
                          ? u"表格留在原处"
                          : u"表格将移到 \"" + result.moved_to + u"\"");
      lines.push_back(u"只是预览：没有写出或移动任何文件");
      break;
    case TableStatus::kWritten:
      if (result.replaces_source) lines.push_back(u"已替换原有的源文件");
      if (!result.moved_to.empty()) lines.push_back(u"表格已移到 \"" + result.moved_to + u"\"");
      lines.push_back(u"整理完毕：源文件 \"" + result.source_path +
                      u"\" 已写好，等待安装");
      break;
    // Adds no line for these two: the reason is in result.message, which is not part of the
    // returned lines.
    case TableStatus::kRefused:
    case TableStatus::kFailed:
      break;
  }
  return lines;
}

}  // namespace velmora
