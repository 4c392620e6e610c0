// The text of the standard error box (message_boxes.h): how it words the
// message of a failure, and the message of an exception that escaped a
// handler or an install. Plain C++, so it is unit-tested on its own.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace velmora {

// The message, with "." appended unless its last character's code is at or
// below that of "." (so a message ending in ")" or "." keeps its ending).
// An empty message stays empty.
std::u16string ErrorBoxText(std::u16string_view message);
// The same, then, after a blank line, the explanation of what happened and
// what to do (when there is one).
std::u16string ErrorBoxText(std::u16string_view message, std::u16string_view explanation);

// The message of an exception that escaped a handler or an install, as the
// standard error box shows it.
std::u16string MessageOfException(const std::exception& error);

}  // namespace velmora
