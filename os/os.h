// The narrow operating-system layer of the engine.
//
// The engine (config/, source/, records/, install/, check/) reaches files,
// folders, the legacy code page and the user's locale only through `Os`. Two
// implementations live in separate files: os_posix.cc (Linux) and
// os_win32.cc (Windows); a test can wrap either to inject faults. Paths are
// UTF-16 text exactly as the engine forms them by concatenation; on POSIX a
// "\" in a path is a separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/result.h"

namespace velmora {

// The Windows error codes the engine tells apart. An OS call fails with an
// `Error` whose `code` is the Windows code; the POSIX layer maps errno to
// the code of the same meaning where there is one (ENOENT, ENOTDIR, EMFILE,
// EACCES, a held lock, EEXIST, ENOSPC) and uses 1000 + errno otherwise. Its
// `message` is the system's own text for it (FormatMessageW, strerror)
// without trailing blanks, line ends or full stops ("." and "。").
inline constexpr int kErrorFileNotFound = 2;        // ERROR_FILE_NOT_FOUND
inline constexpr int kErrorPathNotFound = 3;        // ERROR_PATH_NOT_FOUND
inline constexpr int kErrorTooManyOpenFiles = 4;    // ERROR_TOO_MANY_OPEN_FILES
inline constexpr int kErrorAccessDenied = 5;        // ERROR_ACCESS_DENIED
inline constexpr int kErrorSharingViolation = 32;   // ERROR_SHARING_VIOLATION
inline constexpr int kErrorLockViolation = 33;      // ERROR_LOCK_VIOLATION
inline constexpr int kErrorFileExists = 80;         // ERROR_FILE_EXISTS
inline constexpr int kErrorDiskFull = 112;          // ERROR_DISK_FULL
// A path where a regular file is expected names a folder, a FIFO, a device
// or a socket (ERROR_BAD_FILE_TYPE); the message says which ("不是普通文件，
// 而是…", os/file_kinds.h). Both layers refuse such a path before reading
// or writing it, and never wait on it.
inline constexpr int kErrorNotRegularFile = 222;
// Where POSIX errno values start in the codes of the POSIX layer.
inline constexpr int kErrorPosixBase = 1000;

// One entry of a folder enumeration.
struct DirEntry {
  // The long name, without folder. On POSIX a name that is not valid UTF-8
  // keeps each byte that does not decode as the unpaired surrogate
  // U+DC00 + byte (no valid name holds one), so it is told apart and can
  // be shown by its bytes; paths given back with such units name the
  // original bytes.
  std::u16string name;
  bool is_directory = false;
  // A file's length in bytes as the listing found it (0 for a folder, and
  // where a listing cannot tell).
  uint64_t size = 0;
  // When it was last written, in nanoseconds since 1970-01-01 UTC, only to
  // compare (0 where a listing cannot tell).
  int64_t modified = 0;
};

// A file opened for reading, shared with other readers. Closed when
// destroyed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `size` bytes at the current position; a value of 0 means the
  // end of the file.
  virtual Result<size_t> Read(void* buffer, size_t size) = 0;
  // Reads up to `size` bytes from `offset` bytes into the file; 0 at or past
  // its end. Lets one open file be read again, or in several places in
  // turn; after it, the position Read goes on from is unspecified.
  virtual Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t size) = 0;
};

// A text file created (or emptied) for writing, shared with nobody while it
// is open: no reader sees it half-written. Closed when destroyed; Close()
// reports a failure to do so.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all `size` bytes at the end, or fails.
  virtual Error Write(const void* data, size_t size) = 0;
  virtual Error Close() = 0;
  // Makes what was written so far reach the disk (FlushFileBuffers, fsync),
  // so that it survives a crash or a power cut from here on.
  virtual Error Flush() = 0;
};

// A day-record file held with no sharing: while it is open, no other handle
// (on POSIX: no other flock) can open it. Closed when destroyed.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  virtual Result<uint64_t> Size() = 0;
  // Reads sequentially from the first byte; a value of 0 means the end.
  virtual Result<size_t> Read(void* buffer, size_t size) = 0;
  // Writes at the end the file has at that moment, never at a remembered
  // offset (O_APPEND on POSIX), so bytes another program appended meanwhile
  // are not overwritten and a file it cut shorter gets no gap. On failure
  // `value` still tells how many bytes did reach the file: a full disk can
  // take a part of the data.
  virtual Result<size_t> Append(const void* data, size_t size) = 0;
  // The offset just after the bytes of the last Append, as this handle's
  // position says: they begin at this minus that Append's count. Where that
  // is not the length the file had before, another program changed the file
  // in between.
  virtual Result<uint64_t> LastAppendEnd() = 0;
  // Cuts the file back to `size` bytes.
  virtual Error Truncate(uint64_t size) = 0;
  virtual Error Close() = 0;
  // Writes all `size` bytes over the file's bytes from `offset` on, which
  // must lie within the file; the length does not change.
  virtual Error WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  // The absolute path of the file this handle holds, in the form
  // Os::RealFolderPath gives: links followed, each name in the letter case
  // it has on the disk (Windows: the handle's final path without its "\\?\"
  // prefix; POSIX: the path /proc/self/fd gives for the descriptor). A file
  // opened through a link, or below a folder that is one, names where it
  // really lies, so that the path it was opened by can be told to lead there
  // directly without a second look at the path. A file no folder holds any
  // more (removed while open) fails with kErrorFileNotFound.
  virtual Result<std::u16string> FinalPath() = 0;
  // Removes the file this handle holds, by the handle: the file that goes is
  // the one FinalPath names, never another put at its path meanwhile (on
  // Windows its delete disposition, the handle from
  // Os::OpenRemovableRecordFile, and the file goes when the handle is
  // closed; on POSIX at once, by the path it was opened by, once that path
  // is seen to name this very file itself and not a link). A file no longer
  // at its path fails with kErrorFileNotFound; on failure the file stays. A
  // file reached through a link is removed where it lies: a caller that must
  // not remove through a link compares FinalPath with where the file belongs
  // first.
  virtual Error RemoveWhenClosed() = 0;
};

// A record file from OpenOrCreateRecordFile, and which of the two it did.
struct OpenedOrCreatedRecordFile {
  std::unique_ptr<RecordFile> file;
  bool created = false;  // nothing was at the path (told also when the call failed)
};

// A lock that every process of this user (TryLock) or of every user
// (TryLockFile) on this machine sees, held until it is destroyed. The system releases it when the process ends, however it
// ends, so a killed holder never leaves it taken.
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

class Os {
 public:
  virtual ~Os() = default;

  // The entries of `folder`, in enumeration order, "." and ".." left out;
  // on Windows their long names. A missing or unreadable folder (or a file)
  // gives an empty list.
  virtual std::vector<DirEntry> ListFolder(const std::u16string& folder) = 0;

  // True when a file (not a folder) exists at `path`.
  virtual bool FileExists(const std::u16string& path) = 0;

  // Creates the folder and every missing parent. An existing folder is
  // success.
  virtual Error CreateFolders(const std::u16string& path) = 0;

  // Opens an existing regular file for reading, others may read it at the
  // same time (FILE_SHARE_READ; on POSIX a shared non-blocking flock). A
  // file open for writing fails with kErrorSharingViolation; a path that is not a regular
  // file fails with kErrorNotRegularFile without being opened for long
  // enough to block (O_NONBLOCK, then fstat).
  virtual Result<std::unique_ptr<ReadableFile>> OpenForReading(
      const std::u16string& path) = 0;

  // Creates a file, or empties an existing one, for writing; until it is
  // closed nobody else opens it, to read or to write (FILE_SHARE_READ, which
  // a reader's own share mode, reading only, turns into no sharing; on POSIX
  // an exclusive flock taken before the file is emptied, which keeps out the
  // readers' shared flocks). A file that others have open fails with
  // kErrorSharingViolation; one that is not a regular file with
  // kErrorNotRegularFile.
  virtual Result<std::unique_ptr<WritableFile>> CreateTextFile(
      const std::u16string& path) = 0;

  // Creates a new, empty text file for writing, shared and locked as
  // CreateTextFile's is, and never opens what is already at `path`: nothing
  // there is written through, emptied or removed (POSIX O_CREAT | O_EXCL |
  // O_NOFOLLOW; Windows CREATE_NEW of the reparse point itself). A regular
  // file there fails with kErrorFileExists; a link (a symbolic link or
  // reparse point, dangling or not), a folder, a FIFO or a device fails
  // with kErrorNotRegularFile saying what it is (FileKind::kLink for a link).
  virtual Result<std::unique_ptr<WritableFile>> CreateNewTextFile(
      const std::u16string& path) = 0;

  // Opens an existing record file for reading and appending with no sharing
  // (share mode 0; on POSIX an exclusive non-blocking flock and O_APPEND).
  // A held file fails with kErrorSharingViolation; a path that is not a regular file (a
  // folder, a FIFO, a link to a device) with kErrorNotRegularFile.
  virtual Result<std::unique_ptr<RecordFile>> OpenRecordFile(
      const std::u16string& path) = 0;

  // Creates a new, empty record file with no sharing. Never empties an
  // existing file: if one appeared meanwhile the call fails (kErrorFileExists); a
  // folder or another non-regular entry at the path fails with
  // kErrorNotRegularFile.
  virtual Result<std::unique_ptr<RecordFile>> CreateRecordFile(
      const std::u16string& path) = 0;

  // Opens an existing record file as OpenRecordFile does, also for its
  // removal through the handle (RecordFile::RemoveWhenClosed; on Windows
  // with DELETE access, where the system grants it: a file that may be
  // written but not removed still opens, and its removal then fails). The
  // errors are OpenRecordFile's.
  virtual Result<std::unique_ptr<RecordFile>> OpenRemovableRecordFile(
      const std::u16string& path) = 0;

  // Opens the record file as OpenRecordFile does or, where there is none,
  // creates it empty as CreateRecordFile does, in one call: under Wine each
  // call for a name that is missing searches the whole folder for it in any
  // letter case. The errors are theirs.
  virtual Result<OpenedOrCreatedRecordFile> OpenOrCreateRecordFile(
      const std::u16string& path) = 0;

  // Takes the lock `name` (ASCII letters, digits and "-") without waiting.
  // Held by another process, or through another call in this one, it fails
  // with kErrorSharingViolation and the system's text. The lock is an empty
  // file of that name with ".lock" in the user's own lock folder, which only
  // the user can write, made when missing; the file stays behind when the
  // lock is released. On POSIX the folder is $XDG_RUNTIME_DIR/velmora (when
  // that variable is an absolute path to a folder of the user's), else
  // $HOME/.cache/velmora, made with mode 0700 and used only while it is a
  // real folder (not a link) of the user's that group and others have no
  // permission on; the file is made with mode 0600, a link at its place is
  // not followed (ELOOP), and it is held with an exclusive flock. On
  // Windows the folder is %LOCALAPPDATA%\Velmora and the file is held with
  // no sharing. Every other failure (the folder cannot be made or is
  // refused, the file cannot be opened) keeps the system's code, never the
  // held lock's, and its message names the folder or file and why
  // (os/lock_texts.h).
  virtual Result<std::unique_ptr<HeldLock>> TryLock(const std::u16string& name) = 0;

  // Takes the lock that the file at `path` stands for, without waiting, as
  // seen by every user of this machine who may open that file: held by
  // another process of any user, or through another call in this one, it
  // fails with kErrorSharingViolation and the system's text. The file is an
  // empty regular file, made when missing and left behind when the lock is
  // released; its folder must exist. On POSIX it is made with mode 0644,
  // whatever the umask, so that another user may open it for reading, which
  // is all an exclusive flock needs; on Windows it is held with no sharing.
  // Nothing but a regular file of its own is opened there: a link (POSIX
  // ELOOP, Windows a reparse point) is not followed, and a FIFO cannot block
  // the open. Every other failure keeps the system's code, never the held
  // lock's, and its message names the file (LockFileNotOpenedError).
  virtual Result<std::unique_ptr<HeldLock>> TryLockFile(const std::u16string& path) = 0;

  // The absolute path of the existing folder `folder` as the system finds
  // it: links followed, "." and ".." parts and doubled or trailing
  // separators gone and, where paths ignore letter case, each name in the
  // letter case it has on the disk (POSIX realpath; Windows the final path
  // of a handle, without its "\\?\" prefix). Every spelling of one folder
  // gives the same text, so it names the folder when two must be told to be
  // one. A missing path fails with the system's error (kErrorFileNotFound
  // or kErrorPathNotFound); a path to a file is resolved as well.
  virtual Result<std::u16string> RealFolderPath(const std::u16string& folder) = 0;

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

  // How many record files an import may keep open at once, from the first
  // line that names each to its append: the system's limit on open files
  // less a reserve for everything else the process opens. Files past it are
  // closed after their first look and opened again to append; an open that
  // still meets kErrorTooManyOpenFiles makes the import close what it holds.
  virtual size_t RecordFilesHeldAtOnce() = 0;

  // True when a folder (not a file) exists at `path`.
  virtual bool FolderExists(const std::u16string& path) = 0;

  // Removes a file. A file that is not there fails with code 2; one held
  // open by another program fails (code 32 on Windows). A link is removed
  // itself; what it points to is neither opened nor removed.
  virtual Error RemoveFile(const std::u16string& path) = 0;

  // Removes a folder only when it is empty; a folder with anything in it
  // fails and stays as it is.
  virtual Error RemoveEmptyFolder(const std::u16string& path) = 0;

  // Puts the closed file `from` in the place of `to` in one step, replacing
  // a file that is there (MoveFileExW with MOVEFILE_REPLACE_EXISTING and
  // MOVEFILE_WRITE_THROUGH; rename). A reader sees either the old file or
  // the new one, never a mix, whenever the process or the power stops. Both
  // lie in one folder. A `to` that another program holds open fails (code
  // 32 or 5 on Windows) and leaves both files as they were; a `to` that is
  // not a regular file fails with kErrorNotRegularFile, and so does a `from`
  // that is not a regular file of its own (a link put there after the file
  // was closed is never moved into place). A link at `to` is replaced
  // itself; what it points to is not written.
  virtual Error ReplaceFile(const std::u16string& from, const std::u16string& to) = 0;
};

// The real operating system of this build.
std::unique_ptr<Os> MakeSystemOs();

// The local calendar time of `when` in the user's time zone, or nothing
// when the system cannot tell it. Safe to call from any thread, unlike
// std::localtime, whose one shared result an install on the window's
// worker thread would race for.
std::optional<std::tm> LocalCalendarTime(std::time_t when);

// `path` as this system's user reads it: on POSIX with "/" for each "\",
// the separator the POSIX layer opens it by; on Windows unchanged. Only
// for what is shown (messages, console output); paths are formed, compared
// and journaled as the engine spells them.
std::u16string PathForDisplay(std::u16string_view path);

}  // namespace velmora
