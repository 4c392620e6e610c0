#include "app/win32/error_box_text.h"

#include <new>

#include "base/unicode.h"

namespace velmora {

std::u16string ErrorBoxText(std::u16string_view message) {
  std::u16string text(message);
  if (!text.empty() && text.back() > u'.') text += u'.';
  return text;
}

std::u16string ErrorBoxText(std::u16string_view message, std::u16string_view explanation) {
  std::u16string text = ErrorBoxText(message);
  if (!explanation.empty()) {
    text += u"\n\n";
    text += explanation;
  }
  return text;
}

std::u16string MessageOfException(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return u"Out of memory";
  return Utf8ToUtf16(error.what());
}

}  // namespace velmora
