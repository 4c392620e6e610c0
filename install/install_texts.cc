/*
 * Builds the sentences an install shows from the values passed in: the two lock refusals and the
 * progress line. Each function only joins strings and changes nothing, so they can be called in
 * any order.
 */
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
  // Whole minutes are shown as minutes, the rest as seconds: 180000 ms gives 180 and so "3 分钟",
  // while 90000 ms gives "90 秒". A part of a second is cut off.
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
  // The line count appears only while a source file is read, and not before the first lines are
  // counted.
  if (activity.step == InstallStep::kReadingSourceFile && activity.lines_read > 0) {
    text += u"，已读 " + GroupedNumber(activity.lines_read) + u" 行";
  }
  text += u"；已新增 " + GroupedNumber(activity.records_added) + u" 条记录";
  return text;
}

}  // namespace velmora
