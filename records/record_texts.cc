/*
 * Builds the messages for record files whose length, append or closing went wrong, setting the
 * path and any cause's own text into fixed sentences. Each one states what became of the file, so
 * a caller must choose by the state it really left behind.
 */
#include "records/record_texts.h"

#include "base/unicode.h"
#include "os/os.h"

namespace velmora {

std::u16string BrokenRecordFileMessage(std::u16string_view path, uint64_t size) {
  return u"记录文件 \"" + PathForDisplay(path) + u"\" 的长度为 " + NumberToUtf16(size) +
         u" 字节，不是8的整数倍，文件可能已损坏。导入已停止，此文件未作任何改动";
}

// Says the old content is back, so CutBack returns it only after its Truncate has succeeded.
std::u16string IncompleteWriteMessage(std::u16string_view path, const Error& error) {
  return u"写入记录文件 \"" + PathForDisplay(path) + u"\" 未能完成（" + error.message +
         u"）。此文件已恢复为写入前的内容，导入已停止";
}

std::u16string TornRecordFileMessage(std::u16string_view path, const Error& error) {
  return u"写入记录文件 \"" + PathForDisplay(path) + u"\" 未能完成，也未能恢复为写入前的长度（" +
         error.message + u"）。请检查磁盘后重新导入";
}

std::u16string UnclosedRecordFileMessage(std::u16string_view path, const Error& error) {
  return u"记录文件 \"" + PathForDisplay(path) + u"\" 写入后未能正常关闭（" + error.message +
         u"），新记录可能没有完整保存。请检查磁盘后重新导入";
}

// Also fits an append that landed behind foreign bytes, once its records are cut out again.
std::u16string ChangedRecordFileMessage(std::u16string_view path) {
  return u"记录文件 \"" + PathForDisplay(path) +
         u"\" 在导入期间被其他程序改动，本次新记录没有写入此文件。请关闭其他程序后重新导入";
}

std::u16string ChangedRecordFileKeptMessage(std::u16string_view path, const Error& error) {
  return u"记录文件 \"" + PathForDisplay(path) +
         u"\" 在导入期间被其他程序改动，本次的新记录写在了其他程序写入的内容之后，未能再去掉（" +
         error.message + u"）。请关闭其他程序，检查此文件后重新导入";
}

}  // namespace velmora
