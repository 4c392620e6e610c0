// What a path names when it is not a regular file, and the one refusal of
// it that both OS layers give. The engine reads and writes only regular
// files: a FIFO would block an open or a read for ever, a device such as
// /dev/zero reads without end, and a folder is not a file at all.
#pragma once

#include "os/os.h"

namespace velmora {

enum class FileKind {
  kFolder,
  kLink,             // a symbolic link (POSIX) or reparse point (Windows), never followed here
  kPipe,             // a FIFO (named pipe)
  kCharacterDevice,  // /dev/zero, a terminal, "NUL" or "CON" on Windows
  kBlockDevice,
  kSocket,
  kOther,
};

// Code kErrorNotRegularFile with a text that says what the path is instead,
// for example "不是普通文件，而是命名管道（FIFO）"; the caller puts the path
// before it.
Error NotRegularFileError(FileKind kind);

}  // namespace velmora
