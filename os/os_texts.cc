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

}  // namespace velmora
