// The one way a call of the engine fails: a value, or the error that kept
// the call from producing it. The OS layer, the location file and the
// imports all report through these two types; the commands turn an error
// into a CommandResult at their boundary.
#pragma once

#include <string>
#include <utility>

namespace velmora {

// Why a call failed. `code` is the Windows error code when the operating
// system reported the failure (see the named codes in os/os.h); it is 0 for
// a refusal that is the system's own (a value that does not convert, a
// broken record file). `message` is the text shown for it: for an OS error
// the system's own message without trailing blanks, line ends or full
// stops; otherwise the whole message.
struct Error {
  int code = 0;
  std::u16string message;

  // False for the default value, which means "no error".
  bool failed() const { return code != 0 || !message.empty(); }
};

// A value, or the error that kept the call from producing it. Where a
// failed call still has something to tell (how many bytes an append did
// write), `value` holds it.
template <typename T>
struct Result {
  T value{};
  Error error;  // error.failed() exactly when the call failed

  bool ok() const { return !error.failed(); }
};

template <typename T>
Result<T> Succeeded(T value) {
  return Result<T>{std::move(value), Error{}};
}

template <typename T>
Result<T> Failed(Error error) {
  return Result<T>{T{}, std::move(error)};
}

}  // namespace velmora
