/*
 * Builds the error texts for a lock folder or lock file that cannot be used. Folder() supplies the
 * quoted opening that both folder refusals share, and each function appends its reason. Codes
 * handed in pass through unchanged, so callers can still branch on them.
 */
#include "os/lock_texts.h"

#include <string>

#include "base/unicode.h"

namespace velmora {
namespace {

std::u16string Folder(std::u16string_view folder) {
  return u"安装锁文件夹 \"" + std::u16string(folder) + u"\"";
}

// "0755": the permission bits as chmod spells them.
std::u16string OctalPermissions(unsigned permissions) {
  std::u16string text;
  // Shifts of 9, 6, 3 and 0 take one octal digit each, highest first: 01770 gives "1770", and
  // leading zeros stay.
  for (int shift = 9; shift >= 0; shift -= 3) {
    text.push_back(static_cast<char16_t>(u'0' + ((permissions >> shift) & 07)));
  }
  return text;
}

}  // namespace

Error LockFolderNotMadeError(std::u16string_view folder, const Error& os_error) {
  return Error{os_error.code, Folder(folder) + u" 无法建立或打开（" + os_error.message + u"）"};
}

Error LockFolderRefusedError(std::u16string_view folder, LockFolderFault fault, int code,
                             unsigned long owner, unsigned permissions) {
  std::u16string why;
  switch (fault) {
    case LockFolderFault::kLink:
      why = u" 是一个链接，不是文件夹（安装锁不跟随链接）";
      break;
    case LockFolderFault::kNotFolder:
      why = u" 不是文件夹";
      break;
    case LockFolderFault::kOtherOwner:
      why = u" 属于另一个用户（用户号 " + NumberToUtf16(owner) + u"），不是当前用户自己的文件夹";
      break;
    case LockFolderFault::kOpenToOthers:
      // The mask keeps the twelve bits that four octal digits can show, dropping file type bits if
      // a whole mode is passed.
      why = u" 其他用户也有权限（权限为 " + OctalPermissions(permissions & 07777) +
            u"），应当只有当前用户自己可以访问（chmod 700 \"" + std::u16string(folder) + u"\"）";
      break;
  }
  return Error{code, Folder(folder) + why};
}

Error NoHomeFolderError() {
  // No system error is passed in here, so the code is fixed.
  return Error{kErrorPathNotFound,
               u"找不到当前用户的主文件夹（环境变量 HOME 没有设置，用户信息里也没有），无法建立安装锁文件夹"};
}

Error LockFileNotOpenedError(std::u16string_view path, const Error& os_error) {
  return Error{os_error.code, u"锁文件 \"" + std::u16string(path) + u"\" 无法打开（" +
                                  os_error.message + u"）"};
}

}  // namespace velmora
