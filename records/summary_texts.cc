/*
 * Turns the counts and named examples of an install into the Chinese texts shown to the user; it
 * only reads its arguments and keeps no state. InstallSummaryText runs the builders in a fixed
 * order and puts each non-empty result on its own line, so a builder drops its line by returning
 * an empty string. SummaryText is the exception: it gives text even when every count is zero, and
 * SourceFileSummaryText reuses it for a single source file. Where only some cases are named, the
 * full count comes separately and the difference is given as a remainder.
 */
#include "records/summary_texts.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "os/os.h"
#include "records/day_records.h"

namespace velmora {

std::u16string SummaryText(std::u16string_view label, const InstallCounts& counts,
                           bool failed) {
  std::u16string text(label);
  text += u"：";
  // The order of these branches matters: records added are reported even after a failure, and a
  // failure with none added is told before the day counts are looked at. Otherwise a stopped run
  // with 12 days present would claim that every date already had data.
  if (counts.records_added > 0) {
    text += u"新增 " + GroupedNumber(counts.records_added) + u" 条记录（" +
            GroupedNumber(counts.files_added_to) + u" 个文件）";
  } else if (failed) {
    text += u"出错前没有新增记录";
  } else if (counts.days_present > 0 || counts.values_corrected > 0 ||
             counts.days_repeated > 0) {
    text += u"没有新增记录，所有日期都已有数据";
  } else {
    text += u"没有新增记录，没有可安装的行";
  }
  if (counts.days_present > 0) {
    text += u"；已有日期跳过 " + GroupedNumber(counts.days_present) + u" 条，其中 " +
            GroupedNumber(counts.days_different) + u" 条数值不同";
  }
  if (counts.days_repeated > 0) {
    text += u"；同一源文件里重复的日期跳过 " + GroupedNumber(counts.days_repeated) +
            u" 条，其中 " + GroupedNumber(counts.days_repeated_different) + u" 条数值不同";
  }
  if (counts.values_corrected > 0) {
    text += u"；改正数值 " + GroupedNumber(counts.values_corrected) + u" 条";
  }
  if (counts.empty_as_zero > 0) {
    text += u"；空值按 0 安装 " + GroupedNumber(counts.empty_as_zero) + u" 条";
  }
  // A first line that names the columns is no line the trader lost.
  const uint64_t skipped = counts.lines_gated - std::min(counts.header_lines, counts.lines_gated);
  // The header lines are among the gated ones and get their own clause below: 5 gated with 1
  // header gives 4 here. The cap keeps the unsigned difference at 0 when there are more headers
  // than gated lines.
  if (skipped > 0) {
    text += u"；跳过 " + GroupedNumber(skipped) + u" 行（不足8个字符或第3个字符不是数字）";
  }
  if (counts.header_lines > 0) {
    text += u"；表头 " + GroupedNumber(counts.header_lines) + u" 行（列名，不是数据）";
  }
  return text;
}

std::u16string SourceFileSummaryText(const InstallSummary& summary, size_t index, bool failed) {
  const SourceFileSummary& file = summary.files[index];
  // Of three source files only index 2 can get the failure wording; the earlier ones were finished
  // before the stop. The index must be below the number of files.
  return SummaryText(file.name, file.counts, failed && index + 1 == summary.files.size());
}

namespace {

// The stock a record file is of: its name without the folder and ".dat".
std::u16string StockOfRecordFile(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  // The match is case-sensitive and needs something before the suffix: "D:\data\1_600000.dat"
  // gives "1_600000", while a bare ".dat" stays whole.
  if (name.size() > 4 && name.substr(name.size() - 4) == u".dat") name.remove_suffix(4);
  return std::u16string(name);
}

// Takes the pattern of a single-precision float, so 0x41480000 is written as 12.5.
std::u16string ValueOfBits(uint32_t bits) { return ShortestValueText(FloatFromBits(bits)); }

// "“5abc.txt”的 1_600000 在 2024-02-05（保留…，跳过…）", the days joined by
// "、", then how many of `count` are not named.
std::u16string NamedDaysText(std::u16string_view label, std::u16string_view heading,
                             std::u16string_view kept_from, const std::vector<NamedDay>& days,
                             uint64_t count, RecordKeyKind keys) {
  if (count == 0 || days.empty()) return {};
  std::u16string text = std::u16string(label) + u"：" + std::u16string(heading) + u"：";
  for (size_t i = 0; i < days.size(); ++i) {
    const NamedDay& day = days[i];
    if (i > 0) text += u"、";
    text += u"“" + day.source_file + u"”的 " + StockOfRecordFile(day.record_file) + u" 在 " +
            KeyText(day.key, keys) + u"（保留" + std::u16string(kept_from) + u"的 " +
            ValueOfBits(day.kept_bits) + u"，跳过 " + ValueOfBits(day.other_bits) + u"）";
  }
  // The comparison also guards the unsigned subtraction: a count of 12 with 5 days named leaves 7.
  if (count > days.size()) text += u"；另有 " + GroupedNumber(count - days.size()) + u" 条";
  return text;
}

}  // namespace

std::u16string DaysAddedText(const InstallSummary& summary) {
  const std::vector<DayTally>& days = summary.days_added;
  if (days.empty()) return {};
  // Within one source file each record file is one stock's.
  const char16_t* unit = summary.files.size() == 1 ? u" 只股票）" : u" 个文件）";
  std::u16string text = summary.label + u"：新增 ";
  if (days.size() == 1) {
    // The unit text brings its own closing bracket, so none is appended after it here or in the
    // list below.
    return text + KeyText(days[0].key, summary.keys) + u" 的记录（" +
           GroupedNumber(days[0].records) + unit;
  }
  text += GroupedNumber(days.size()) + u" 个日期的记录";
  // Five dates are still listed with their tallies; six give only the range. The range takes the
  // first and last elements as they stand, so the days must already be in date order.
  if (days.size() > kDaysNamedOneByOne) {
    return text + u"，从 " + KeyText(days.front().key, summary.keys) + u" 到 " +
           KeyText(days.back().key, summary.keys);
  }
  text += u"：";
  for (size_t i = 0; i < days.size(); ++i) {
    if (i > 0) text += u"、";
    text += KeyText(days[i].key, summary.keys) + u"（" + GroupedNumber(days[i].records) + unit;
  }
  return text;
}

std::u16string DifferentDaysText(const InstallSummary& summary) {
  return NamedDaysText(summary.label, u"已有日期中数值不同、没有装入的", u"记录文件已有",
                       summary.named.different, summary.total.days_different, summary.keys);
}

std::u16string RepeatedDaysText(const InstallSummary& summary) {
  return NamedDaysText(summary.label, u"同一源文件里重复的日期", u"前面一行",
                       summary.named.repeated, summary.total.days_repeated, summary.keys);
}

std::u16string OddCodesText(const InstallSummary& summary) {
  const std::vector<NamedLine>& lines = summary.odd_code_lines;
  if (summary.total.odd_codes == 0 || lines.empty()) return {};
  std::u16string text = summary.label + u"：股票代码不是 6 位数字或市场代码不是 0、1 的行照原样装入，" +
                        u"看盘软件不会把它们当作股票的数据：";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u"、";
    text += u"“" + lines[i].source_file + u"”第 " + GroupedNumber(static_cast<uint64_t>(lines[i].line_number)) +
            u" 行（" + lines[i].record_name + u"）";
  }
  // The total must be at least the number of lines named, because this difference is unsigned.
  const uint64_t more = summary.total.odd_codes - lines.size();
  if (more > 0) text += u"；另有 " + GroupedNumber(more) + u" 行";
  return text + u"。请改正源文件（检查源文件会列出每一行）";
}

std::u16string InstallSummaryText(const InstallSummary& summary, bool failed) {
  std::u16string text;
  const auto add = [&](const std::u16string& line) {
    if (line.empty()) return;
    if (!text.empty()) text += u"\n";
    text += line;
  };
  add(DaysAddedText(summary));
  add(SummaryText(summary.label, summary.total, failed));
  add(DifferentDaysText(summary));
  add(RepeatedDaysText(summary));
  add(OddCodesText(summary));
  return text;
}

// For a correction the kept bits are the old value and the other bits the one written over it, so
// they read left to right as before and after.
std::u16string CorrectedValueLine(const NamedDay& day, RecordKeyKind keys) {
  return u"改正 " + PathForDisplay(day.record_file) + u" " + KeyText(day.key, keys) + u"：" +
         ValueOfBits(day.kept_bits) + u" → " + ValueOfBits(day.other_bits);
}

// Zero is not filtered out here, so the caller decides whether anything remains to be told.
std::u16string MoreCorrectedText(uint64_t more) {
  return u"另有 " + GroupedNumber(more) + u" 个数值改正（都记在安装记录里）";
}

std::u16string DryRunOutcomeText(std::u16string_view label, const InstallCounts& counts) {
  std::u16string text = u"试运行：" + std::u16string(label) + u" 将会新增 " +
                        GroupedNumber(counts.records_added) + u" 条记录";
  // With nothing to add, the sentence keeps its "0 条记录" and leaves out the file count; corrections
  // can still follow.
  if (counts.records_added > 0) {
    // Appended piece by piece: GCC 12 takes the one expression for an
    // overlapping copy (-Wrestrict) in a Release build.
    text += u"（";
    text += GroupedNumber(counts.files_added_to);
    text += u" 个文件）";
  }
  if (counts.values_corrected > 0) {
    text += u"，改正 " + GroupedNumber(counts.values_corrected) + u" 个数值";
  }
  return text + u"；没有改动任何文件";
}

}  // namespace velmora
