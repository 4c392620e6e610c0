/*
 * Words file errors for the user from an error code, a path or a file kind. TextFileMessage picks
 * between two forms: kErrorNotRegularFile goes through FileError, which keeps the path and the
 * given reason, while other codes are worded by InOutErrorMessage from the number alone.
 */
#include "os/os_texts.h"

#include "base/unicode.h"
#include "os/os.h"

namespace velmora {

Error FileError(FileVerb verb, std::u16string_view path, const Error& os_error) {
  const char16_t* what = verb == FileVerb::kOpen     ? u"Cannot open file \""
                         : verb == FileVerb::kCreate ? u"Cannot create file \""
                                                     : u"Cannot read file \"";
  std::u16string message = what;
  message += PathForDisplay(path);
  message += u"\". ";
  message += os_error.message;
  // The code passes through unchanged, so a caller can still test it after the message is wrapped.
  return Error{os_error.code, std::move(message)};
}

std::u16string TextFileMessage(FileVerb verb, std::u16string_view path, const Error& os_error) {
  if (os_error.code != kErrorNotRegularFile) return InOutErrorMessage(os_error.code);
  return FileError(verb, path, os_error).message;
}

std::u16string InOutErrorMessage(int code) {
  switch (code) {
    case kErrorFileNotFound:
      return u"The specified file was not found";
    case kErrorTooManyOpenFiles:
      return u"Too many open files";
    case kErrorAccessDenied:
      return u"File access denied";
    default:
      return u"I/O error " + NumberToUtf16(code);
  }
}

std::u16string NotRegularFileText(FileKind kind) {
  // Set before the switch, so kOther and a value outside the enum still get a noun.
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
  // One operand must be a string object, since two literal pointers cannot be added.
  return std::u16string(u"不是普通文件，而是") + what;
}

}  // namespace velmora
