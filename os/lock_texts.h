// Why the OS layers cannot take a lock for a reason other than its being
// held: the lock folder cannot be made or is not the user's own, or the
// lock file cannot be opened. Each refusal names the folder or file and
// keeps the code it is given; the engine puts it into its own message.
#pragma once

#include <string_view>

#include "os/os.h"

namespace velmora {

// What is wrong with a lock folder that exists (POSIX: looked at with
// lstat and again once opened).
enum class LockFolderFault {
  kLink,           // a link stands where the folder should be
  kNotFolder,      // a file or another entry stands there
  kOtherOwner,     // another user owns it
  kOpenToOthers,   // group or others have permissions on it
};

// The lock folder `folder` cannot be made or opened: `os_error` is the
// system's error, whose code the refusal keeps.
Error LockFolderNotMadeError(std::u16string_view folder, const Error& os_error);

// The lock folder `folder` is there but must not be used, with `code`.
// `owner` is the user id that owns it (kOtherOwner), `permissions` its
// permission bits (kOpenToOthers).
Error LockFolderRefusedError(std::u16string_view folder, LockFolderFault fault, int code,
                             unsigned long owner = 0, unsigned permissions = 0);

// No home folder to put the lock folder in (POSIX: HOME is not set and the
// user database has none).
Error NoHomeFolderError();

// The lock file `path` cannot be opened (a link at its place among others):
// `os_error` is the system's error, whose code the refusal keeps.
Error LockFileNotOpenedError(std::u16string_view path, const Error& os_error);

}  // namespace velmora
