#include "install/install_texts.h"

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/record_folders.h"
#include "os/os.h"
#include "records/day_record_text.h"
#include "records/day_records.h"

namespace velmora {

std::u16string AnotherInstallRunningMessage(std::chrono::milliseconds limit) {
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  const std::u16string waited = seconds >= 60 && seconds % 60 == 0
                                    ? NumberToUtf16(seconds / 60) + u" 分钟"
                                    : NumberToUtf16(seconds) + u" 秒";
  return u"另一个安装仍在进行（已等待 " + waited +
         u"），本次安装没有开始，没有改动任何文件。请等另一个安装结束后重新安装";
}

std::u16string InstallLockFailedMessage(const Error& error) {
  return u"无法取得安装锁：" + error.message +
         u"。本次安装没有开始，没有改动任何文件。请排除这个原因后重新安装";
}

std::u16string SummaryText(std::u16string_view label, const InstallCounts& counts,
                           bool failed) {
  std::u16string text(label);
  text += u"：";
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
  if (counts.lines_gated > 0) {
    text += u"；跳过 " + GroupedNumber(counts.lines_gated) +
            u" 行（不足8个字符或第3个字符不是数字）";
  }
  return text;
}

std::u16string SourceFileSummaryText(const InstallSummary& summary, size_t index, bool failed) {
  const SourceFileSummary& file = summary.files[index];
  return SummaryText(file.name, file.counts, failed && index + 1 == summary.files.size());
}

namespace {

// The stock a record file is of: its name without the folder and ".dat".
std::u16string StockOfRecordFile(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.substr(name.size() - 4) == u".dat") name.remove_suffix(4);
  return std::u16string(name);
}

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
    return text + KeyText(days[0].key, summary.keys) + u" 的记录（" +
           GroupedNumber(days[0].records) + unit;
  }
  text += GroupedNumber(days.size()) + u" 个日期的记录";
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

std::u16string CorrectedValueLine(const NamedDay& day, RecordKeyKind keys) {
  return u"改正 " + PathForDisplay(day.record_file) + u" " + KeyText(day.key, keys) + u"：" +
         ValueOfBits(day.kept_bits) + u" → " + ValueOfBits(day.other_bits);
}

std::u16string MoreCorrectedText(uint64_t more) {
  return u"另有 " + GroupedNumber(more) + u" 个数值改正（都记在安装记录里）";
}

std::u16string DryRunOutcomeText(std::u16string_view label, const InstallCounts& counts) {
  std::u16string text = u"试运行：" + std::u16string(label) + u" 将会新增 " +
                        GroupedNumber(counts.records_added) + u" 条记录";
  if (counts.records_added > 0) text += u"（" + GroupedNumber(counts.files_added_to) + u" 个文件）";
  if (counts.values_corrected > 0) {
    text += u"，改正 " + GroupedNumber(counts.values_corrected) + u" 个数值";
  }
  return text + u"；没有改动任何文件";
}

std::u16string ActivityText(const InstallActivity& activity) {
  std::u16string text = activity.label + u"：";
  const std::u16string file = u"“" + activity.source_file + u"”";
  switch (activity.step) {
    case InstallStep::kReadingSourceFile:
      text += u"正在读取源文件" + file;
      break;
    case InstallStep::kWritingTextCopy:
      text += u"正在写入源文件" + file + u"的文本副本 " + TextCopyName(activity.source_file);
      break;
    case InstallStep::kWritingRecordFiles:
      text += u"正在写入源文件" + file + u"的记录文件";
      break;
  }
  text += u"（第 " + GroupedNumber(activity.file_number) + u" 个，共 " +
          GroupedNumber(activity.files_total) + u" 个）";
  if (activity.step == InstallStep::kReadingSourceFile && activity.lines_read > 0) {
    text += u"，已读 " + GroupedNumber(activity.lines_read) + u" 行";
  }
  text += u"；已新增 " + GroupedNumber(activity.records_added) + u" 条记录";
  return text;
}

std::u16string JournalNotStartedMessage(std::u16string_view path, const Error& error) {
  return u"无法写入安装记录 \"" + PathForDisplay(path) + u"\"（" + error.message +
         u"）。没有安装记录就无法撤销，所以安装没有开始，没有改动任何文件";
}

std::u16string JournalStoppedMessage(std::u16string_view path, std::u16string_view reason) {
  return u"无法继续写入安装记录 \"" + PathForDisplay(path) + u"\"（" + std::u16string(reason) +
         u"），安装已停止。此前装入的数据都已记入安装记录，可以撤销";
}

std::u16string UndoEntryTitle(int number, std::u16string_view time, std::u16string_view command) {
  return u"第 " + GroupedNumber(static_cast<uint64_t>(number)) + u" 次安装（" +
         std::u16string(time) + u"，" + std::u16string(command) + u"）";
}

std::u16string UndoAmountText(uint64_t files, uint64_t records, uint64_t values, uint64_t copies) {
  std::u16string text = u"从 " + GroupedNumber(files) + u" 个记录文件收回 " +
                        GroupedNumber(records) + u" 条记录";
  if (values > 0) text += u"，改回 " + GroupedNumber(values) + u" 个数值";
  if (copies > 0) text += u"，删除 " + GroupedNumber(copies) + u" 个文本副本";
  return text;
}

std::u16string UndoQuestionText(std::u16string_view title, std::u16string_view amount) {
  return u"撤销" + std::u16string(title) + u"？\n将" + std::u16string(amount) + u"。";
}

std::u16string UndoDryRunText(std::u16string_view title, std::u16string_view amount) {
  return u"撤销" + std::u16string(title) + u"将" + std::u16string(amount) +
         u"（试运行，没有改动任何文件）：";
}

std::u16string UndoDoneText(std::u16string_view title, std::u16string_view amount) {
  return u"已撤销" + std::u16string(title) + u"：已" + std::u16string(amount) + u"。";
}

std::u16string UndoRefusedText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：以下文件在这次安装之后被改动过";
}

std::u16string UndoFileFailedMessage(std::u16string_view path, const Error& error) {
  return u"无法恢复文件 \"" + PathForDisplay(path) + u"\"（" + error.message + u"）";
}

std::u16string UndoFileUnreadableReason(const Error& error) {
  return u"无法读取（" + error.message + u"）";
}

std::u16string UndoLengthChangedReason(uint64_t now, uint64_t before, uint64_t after) {
  return u"现在长度为 " + GroupedNumber(now) + u" 字节，安装前为 " + GroupedNumber(before) +
         u" 字节，安装后为 " + GroupedNumber(after) + u" 字节";
}

std::u16string UndoValueChangedReason(uint64_t offset) {
  return u"第 " + GroupedNumber(offset / 8 + 1) + u" 条记录的数值已被改动";
}

std::u16string UndoNoSuchInstallText(int number) {
  return u"没有第 " + GroupedNumber(static_cast<uint64_t>(number)) +
         u" 次安装可以撤销（用 velmora-install history 查看各次安装的编号）";
}

std::u16string UndoAlreadyTakenBackText(std::u16string_view title) {
  return std::u16string(title) + u"已经撤销过了";
}

std::u16string UndoChangedNothingText(std::u16string_view title) {
  return std::u16string(title) + u"没有改动任何记录文件，无需撤销";
}

std::u16string UndoFoldersDifferText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：安装记录里的文件夹和位置文件现在所设的不同。请把位置文件改回安装时的文件夹后再撤销";
}

std::u16string UndoFolderDifferenceLine(FolderSetting setting, std::u16string_view journaled,
                                        std::u16string_view now) {
  return u"第 " + NumberToUtf16(LocationLineNumber(setting)) + u" 行：安装时为 \"" +
         PathForDisplay(journaled) + u"\"，现在为 \"" + PathForDisplay(now) + u"\"";
}

std::u16string UndoStrayPathsText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：安装记录里有以下路径不在所设文件夹的记录文件、文本副本或新建文件夹之列（安装记录可能被改动过）";
}

std::u16string UndoLaterInstallText(std::u16string_view title) {
  return u"没有撤销" + std::u16string(title) +
         u"，没有改动任何文件：以下较晚的安装还没有撤销，又改动了同样的记录文件。请先撤销它们";
}

std::u16string UndoLaterInstallLine(std::u16string_view later_title, std::u16string_view path) {
  return std::u16string(later_title) + u"：" + PathForDisplay(path);
}

std::u16string UndoPartlyDoneText(std::u16string_view title, std::u16string_view amount) {
  return u"只撤销了" + std::u16string(title) + u"的一部分：已" + std::u16string(amount) +
         u"；以下文件没有撤销：";
}

std::u16string UndoCopyKeptLine(std::u16string_view path) {
  return u"保留文本副本 " + PathForDisplay(path) + u"（较晚的安装又写过它）";
}

std::u16string UndoForeignGrowthLine(std::u16string_view path, uint64_t bytes) {
  return std::u16string(path) + u"：安装没有写入这个文件，它后来多出的 " + GroupedNumber(bytes) +
         u" 字节是其他程序写的，保持原样";
}

std::u16string UndoMadeFileKeptLine(std::u16string_view path, uint64_t bytes) {
  return std::u16string(path) + u"：安装新建了这个文件但没有写入，其他程序已写入 " +
         GroupedNumber(bytes) + u" 字节，保持原样";
}

std::u16string UndoMoreRefusalsLine(uint64_t more) {
  return u"……另有 " + GroupedNumber(more) + u" 个文件也是这样";
}

}  // namespace velmora
