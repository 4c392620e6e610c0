#include "check/check_texts.h"

#include "base/unicode.h"
#include "records/day_record_text.h"

namespace velmora {

std::u16string CheckBrokenRecordFileMessage(std::u16string_view path, uint64_t size) {
  return u"记录文件 \"" + std::u16string(path) + u"\" 的长度为 " + NumberToUtf16(size) +
         u" 字节，不是8的整数倍，文件可能已损坏，安装会在此文件停止";
}

std::u16string CheckUnsafeFileNameMessage(std::u16string_view field_label,
                                          std::u16string_view field) {
  return std::u16string(field_label) + u" \"" + std::u16string(field) +
         u"\" 含有文件名中不允许的字符（\\ / : * ? \" < > | 或控制字符），安装会在此行停止";
}

std::u16string CheckSummaryText(uint64_t files, uint64_t accepted_lines, uint64_t skipped_lines,
                                uint64_t problems) {
  return u"检查完毕：源文件 " + NumberToUtf16(files) + u" 个，接受 " +
         NumberToUtf16(accepted_lines) + u" 行，跳过 " + NumberToUtf16(skipped_lines) +
         u" 行（不足8个字符或第3个字符不是数字），发现 " + NumberToUtf16(problems) + u" 个问题";
}

std::u16string DifferentValueWarning(std::u16string_view path, std::u16string_view date,
                                     float kept, float skipped) {
  return u"记录文件 \"" + std::u16string(path) + u"\" 已有 " + std::u16string(date) + u" 的数值 " +
         ShortestValueText(kept) + u"，此行的数值 " + ShortestValueText(skipped) +
         u" 不会安装（同一日期只保留第一次导入的数值）";
}

std::u16string SharedUserFolderWarning(const std::vector<std::u16string>& names,
                                       std::u16string_view user_folder) {
  std::u16string listed;
  for (const auto& name : names) {
    if (!listed.empty()) listed += u"、";
    listed += name;
  }
  return listed + u" 都安装到 \"" + std::u16string(user_folder) +
         u"\"：同一只股票的同一日期，按此顺序先列出的文件的数值生效，后面文件的这一天被跳过";
}

std::u16string NoAcceptedLineWarning(uint64_t lines) {
  return u"有 " + NumberToUtf16(lines) +
         u" 行，但没有一行被接受（不足8个字符或第3个字符不是数字），不会安装任何数据";
}

std::u16string UntoldWarningsLine(uint64_t untold, std::u16string_view kind) {
  return u"另有 " + NumberToUtf16(untold) + u" 行" + std::u16string(kind) + u"，没有逐行列出";
}

std::u16string CheckWarningsCountText(uint64_t warnings) {
  return u"，另有 " + NumberToUtf16(warnings) + u" 个警告（不影响退出码）";
}

}  // namespace velmora
