/*
 * Wraps the reason for a journal failure and the journal's path, in display form, into the
 * sentence the user sees.
 */
#include "journal/journal_texts.h"

#include "os/os.h"

namespace velmora {

std::u16string JournalNotStartedMessage(std::u16string_view path, const Error& error) {
  return u"无法写入安装记录 \"" + PathForDisplay(path) + u"\"（" + error.message +
         u"）。没有安装记录就无法撤销，所以安装没有开始，没有改动任何文件";
}

// Returns only text; the caller pairs it with the error's code.
std::u16string JournalStoppedMessage(std::u16string_view path, std::u16string_view reason) {
  return u"无法继续写入安装记录 \"" + PathForDisplay(path) + u"\"（" + std::u16string(reason) +
         u"），安装已停止。此前装入的数据都已记入安装记录，可以撤销";
}

}  // namespace velmora
