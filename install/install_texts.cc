#include "install/install_texts.h"

#include "base/text_helpers.h"
#include "base/unicode.h"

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

std::u16string SummaryText(std::u16string_view label, const InstallCounts& counts) {
  std::u16string text(label);
  text += u"：";
  if (counts.records_added > 0) {
    text += u"新增 " + GroupedNumber(counts.records_added) + u" 条记录（" +
            GroupedNumber(counts.files_added_to) + u" 个文件）";
  } else if (counts.days_present > 0 || counts.values_corrected > 0) {
    text += u"没有新增记录，所有日期都已有数据";
  } else {
    text += u"没有新增记录，没有可安装的行";
  }
  if (counts.days_present > 0) {
    text += u"；已有日期跳过 " + GroupedNumber(counts.days_present) + u" 条，其中 " +
            GroupedNumber(counts.days_different) + u" 条数值不同";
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

std::u16string ActivityText(const InstallActivity& activity) {
  std::u16string text = activity.label + u"：";
  const std::u16string file = u"“" + activity.source_file + u"”";
  switch (activity.step) {
    case InstallStep::kReadingSourceFile:
      text += u"正在读取源文件" + file;
      break;
    case InstallStep::kWritingTextCopy:
      text += u"正在写入源文件" + file + u"的文本副本 DZH_" + activity.source_file;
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
  return u"无法写入安装记录 \"" + std::u16string(path) + u"\"（" + error.message +
         u"）。没有安装记录就无法撤销，所以安装没有开始，没有改动任何文件";
}

std::u16string JournalStoppedMessage(std::u16string_view path, std::u16string_view reason) {
  return u"无法继续写入安装记录 \"" + std::u16string(path) + u"\"（" + std::u16string(reason) +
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
  return u"无法恢复文件 \"" + std::u16string(path) + u"\"（" + error.message + u"）";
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
         std::u16string(journaled) + u"\"，现在为 \"" + std::u16string(now) + u"\"";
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
  return std::u16string(later_title) + u"：" + std::u16string(path);
}

std::u16string UndoPartlyDoneText(std::u16string_view title, std::u16string_view amount) {
  return u"只撤销了" + std::u16string(title) + u"的一部分：已" + std::u16string(amount) +
         u"；以下文件没有撤销：";
}

std::u16string UndoCopyKeptLine(std::u16string_view path) {
  return u"保留文本副本 " + std::u16string(path) + u"（较晚的安装又写过它）";
}

}  // namespace velmora
