#include "os/file_kinds.h"

namespace velmora {

Error NotRegularFileError(FileKind kind) {
  const char16_t* what = u"特殊文件";
  switch (kind) {
    case FileKind::kFolder: what = u"文件夹"; break;
    case FileKind::kLink: what = u"链接（指向别处的文件或文件夹）"; break;
    case FileKind::kPipe: what = u"命名管道（FIFO）"; break;
    case FileKind::kCharacterDevice: what = u"字符设备"; break;
    case FileKind::kBlockDevice: what = u"块设备"; break;
    case FileKind::kSocket: what = u"套接字"; break;
    case FileKind::kOther: break;
  }
  return Error{kErrorNotRegularFile, std::u16string(u"不是普通文件，而是") + what};
}

}  // namespace velmora
