// The narrow operating-system layer of the engine.
//
// The engine (config/, import/) reaches files, folders, the legacy code page
// and the user's locale only through `Os`. Two implementations live in
// separate files: os_posix.cc (Linux) and os_win32.cc (Windows); a test can
// wrap either to inject faults. Paths are UTF-16 text exactly as the engine
// forms them by concatenation; on POSIX a "\" in a path is a separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Why one OS call failed. `code` is the Windows error code; the POSIX layer
// maps errno to the Windows code of the same meaning where there is one
// (ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES 5, a held lock 32, ENOSPC 112) and
// uses 1000 + errno otherwise. `text` is the system's own message for it
// (FormatMessageW, strerror) without trailing blanks, line ends or full
// stops ("." and "。").
struct OsError {
  int code = 0;
  std::u16string text;
};

// A value, or the error that kept the call from producing it.
template <typename T>
struct OsResult {
  T value{};
  OsError error;  // error.code != 0 exactly when the call failed
  bool ok() const { return error.code == 0; }
};

// One entry of a folder enumeration.
struct DirEntry {
  std::u16string name;  // the long name, without folder
  bool is_directory = false;
};

// A file opened for reading, shared with other readers. Closed when
// destroyed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `size` bytes at the current position; a value of 0 means the
  // end of the file.
  virtual OsResult<size_t> Read(void* buffer, size_t size) = 0;
};

// A text file created (or emptied) for writing, shared with readers only.
// Closed when destroyed; Close() reports a failure to do so.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all `size` bytes at the end, or fails.
  virtual OsError Write(const void* data, size_t size) = 0;
  virtual OsError Close() = 0;
};

// A day-record file held with no sharing: while it is open, no other handle
// (on POSIX: no other flock) can open it. Closed when destroyed.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  virtual OsResult<uint64_t> Size() = 0;
  // Reads sequentially from the first byte; a value of 0 means the end.
  virtual OsResult<size_t> Read(void* buffer, size_t size) = 0;
  // Writes at the current end of the file. On failure `value` still tells
  // how many bytes did reach the file: a full disk can take a part of the
  // data, and a short write reported as success by the system is reported
  // here as a failure with code 112.
  virtual OsResult<size_t> Append(const void* data, size_t size) = 0;
  // Cuts the file back to `size` bytes.
  virtual OsError Truncate(uint64_t size) = 0;
  virtual OsError Close() = 0;
};

class Os {
 public:
  virtual ~Os() = default;

  // The entries that the system's wildcard match of `pattern` returns, in
  // enumeration order, "." and ".." left out. The pattern is a folder, a
  // separator and a last component with "*" and "?" (matched ignoring ASCII
  // letter case on POSIX; on Windows by FindFirstFileW, short names
  // included). A missing or unreadable folder gives an empty list.
  virtual std::vector<DirEntry> FindEntries(const std::u16string& pattern) = 0;

  // True when a file (not a folder) exists at `path`.
  virtual bool FileExists(const std::u16string& path) = 0;

  // Creates the folder and every missing parent. An existing folder is
  // success.
  virtual OsError CreateFolders(const std::u16string& path) = 0;

  // Opens an existing file for reading, others may read it at the same time
  // (FILE_SHARE_READ; on POSIX a shared non-blocking flock).
  virtual OsResult<std::unique_ptr<ReadableFile>> OpenForReading(
      const std::u16string& path) = 0;

  // Creates a file, or empties an existing one, for writing; others may only
  // read it meanwhile (FILE_SHARE_READ; on POSIX a shared flock taken before
  // the file is emptied).
  virtual OsResult<std::unique_ptr<WritableFile>> CreateTextFile(
      const std::u16string& path) = 0;

  // Opens an existing record file for reading and writing with no sharing
  // (share mode 0; on POSIX an exclusive non-blocking flock). A held file
  // fails with code 32.
  virtual OsResult<std::unique_ptr<RecordFile>> OpenRecordFile(
      const std::u16string& path) = 0;

  // Creates a new, empty record file with no sharing. Never empties an
  // existing file: if one appeared meanwhile the call fails (code 80).
  virtual OsResult<std::unique_ptr<RecordFile>> CreateRecordFile(
      const std::u16string& path) = 0;

  // The system's ANSI code page (GBK, code page 936, on POSIX). Decoding
  // never fails; encoding turns a character the code page cannot hold into
  // its default character "?".
  virtual std::u16string DecodeAnsi(std::string_view bytes) = 0;
  virtual std::string EncodeAnsi(std::u16string_view text) = 0;

  // The user's decimal separator as set now ("." on POSIX).
  virtual char16_t DecimalSeparator() = 0;

  // The folder of the running executable, with its trailing separator.
  virtual std::u16string ExecutableFolder() = 0;

  // True where two paths that differ only in ASCII letter case name the
  // same file (Windows, and Wine on Linux), so the engine treats them as
  // one record file.
  virtual bool PathsIgnoreLetterCase() { return false; }
};

// The real operating system of this build.
std::unique_ptr<Os> MakeSystemOs();

}  // namespace velmora
