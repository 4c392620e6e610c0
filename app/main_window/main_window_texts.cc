/*
 * Joins fixed wording with the names, counts and findings the caller passes in; each function
 * returns a new string and keeps no state.
 */
#include "app/main_window/main_window_texts.h"

#include "base/unicode.h"
#include "config/config_texts.h"

namespace velmora {

std::u16string ProgramFolderQuestion(const std::vector<std::u16string>& findings) {
  std::u16string text;
  // The blank line after each finding also sets the closing question apart as its own paragraph;
  // without findings the question stands alone.
  for (const std::u16string& finding : findings) text += finding + u"\n\n";
  return text + u"仍然安装到这里吗？选“否”不安装任何数据；改正 " + kLocationFileName +
         u" 后再安装（Velmora 会重新读取它，不必重新打开）。";
}

std::u16string FileFindingsHeading(size_t files) {
  return u"注意：有 " + NumberToUtf16(files) + u" 个文件不会按预期安装：";
}

std::u16string FileFindingsCountLine(size_t files) {
  return u"另有 " + NumberToUtf16(files) + u" 个文件不会按预期安装，见窗口下方的说明";
}

std::u16string DropReplaceQuestion(std::u16string_view name) {
  return u"数据文件夹里已有“" + std::u16string(name) + u"”。\n用拖入的文件替换它吗？";
}

std::u16string DropKeptText(std::u16string_view name) {
  return u"“" + std::u16string(name) + u"”没有复制：保留了数据文件夹里原有的文件";
}

}  // namespace velmora
