// The wording of the OS errors the engine reports about files: the message
// of a file that cannot be opened, created or read, the platform's own
// message for a text file's error, and what a path that is no regular file
// is instead. The texts are the system's own and stay
// exactly as they are.
#pragma once

#include <string>
#include <string_view>

#include "os/file_kinds.h"
#include "os/result.h"

namespace velmora {

enum class FileVerb { kOpen, kCreate, kRead };

// `Cannot open file "path". reason`, with the OS error's code and its
// message as the reason.
Error FileError(FileVerb verb, std::u16string_view path, const Error& os_error);

// The platform's message for a text file that cannot be opened, created,
// read or written: "The specified file was not found" (2), "Too many open
// files" (4), "File access denied" (5), else "I/O error %d".
std::u16string InOutErrorMessage(int code);

// The message of a text file at `path` that cannot be opened (kOpen) or
// created (kCreate): one that is not a regular file is named with what it
// is, as record files are (FileError: "Cannot open file "…". 不是普通文件，
// 而是…"); any other error is InOutErrorMessage of its code.
std::u16string TextFileMessage(FileVerb verb, std::u16string_view path, const Error& os_error);

// What a path that is no regular file is instead, for the refusal of it:
// "不是普通文件，而是命名管道（FIFO）".
std::u16string NotRegularFileText(FileKind kind);

}  // namespace velmora
