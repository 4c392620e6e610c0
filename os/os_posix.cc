// The OS layer on POSIX (Linux). Paths are UTF-8 with "\" read as a
// separator, so settings may point at folders such as a Wine drive. The
// legacy code page is GBK (code page 936) through iconv. Windows' share
// modes become non-blocking flocks, so a held file fails the same way: a
// reader takes a shared flock, a writer an exclusive one. Only regular files
// are opened for reading or writing; FIFOs and devices are refused before
// they can block or read without end. The lock files live in a folder only
// the user can write, opened once checked, and no link is followed there.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "os/file_kinds.h"
#include "os/lock_texts.h"
#include "os/os.h"

namespace velmora {
namespace {

// Windows codes for the errno values the engine can meet, so that messages
// built from codes ("I/O error 32") read the same on both platforms.
int WindowsCodeFor(int err) {
  switch (err) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EWOULDBLOCK: return kErrorSharingViolation;
    case EEXIST: return kErrorFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    default: return kErrorPosixBase + err;
  }
}

std::u16string TrimmedText(std::string text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return Utf8ToUtf16(text);
}

// The one place where errno becomes the system's error.
Error ErrorFromErrno(int err) {
  return Error{WindowsCodeFor(err), TrimmedText(std::strerror(err))};
}

Error LastError() { return ErrorFromErrno(errno); }

// An unpaired U+DC80..U+DCFF stands for a name byte that is not UTF-8.
bool IsEscapedByte(std::u16string_view text, size_t i) {
  const char16_t c = text[i];
  if (c < 0xDC80 || c > 0xDCFF) return false;
  return i == 0 || text[i - 1] < 0xD800 || text[i - 1] > 0xDBFF;
}

std::string NativePath(const std::u16string& path) {
  std::string utf8;
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (!IsEscapedByte(path, i)) continue;
    utf8 += Utf16ToUtf8(std::u16string_view(path).substr(start, i - start));
    utf8.push_back(static_cast<char>(path[i] - 0xDC00));
    start = i + 1;
  }
  utf8 += Utf16ToUtf8(std::u16string_view(path).substr(start));
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  return utf8;
}

// A folder entry's name: UTF-8 where it is, each byte that is not as the
// unpaired surrogate U+DC00 + byte.
std::u16string NameFromBytes(std::string_view bytes) {
  bool valid = true;
  std::u16string name = Utf8ToUtf16(bytes, &valid);
  if (valid) return name;
  name.clear();
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    bool piece_valid = false;
    if (i + length <= bytes.size()) {
      const std::u16string piece = Utf8ToUtf16(bytes.substr(i, length), &piece_valid);
      if (piece_valid) {
        name += piece;
        i += length;
        continue;
      }
    }
    name.push_back(static_cast<char16_t>(0xDC00 + lead));
    ++i;
  }
  return name;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  Error Close() {
    if (fd_ < 0) return {};
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? Error{} : LastError();
  }

 private:
  int fd_;
};

class DirHandle {
 public:
  explicit DirHandle(DIR* dir) : dir_(dir) {}
  ~DirHandle() {
    if (dir_) ::closedir(dir_);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

Error SyncToDisk(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return LastError();
  }
  return {};
}

Result<size_t> ReadSome(int fd, void* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return {static_cast<size_t>(n), {}};
    if (errno != EINTR) return {0, LastError()};
  }
}

Result<size_t> ReadSomeAt(int fd, uint64_t offset, void* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return {static_cast<size_t>(n), {}};
    if (errno != EINTR) return {0, LastError()};
  }
}

Error NotRegularFile(mode_t mode) {
  if (S_ISDIR(mode)) return NotRegularFileError(FileKind::kFolder);
  if (S_ISLNK(mode)) return NotRegularFileError(FileKind::kLink);
  if (S_ISFIFO(mode)) return NotRegularFileError(FileKind::kPipe);
  if (S_ISCHR(mode)) return NotRegularFileError(FileKind::kCharacterDevice);
  if (S_ISBLK(mode)) return NotRegularFileError(FileKind::kBlockDevice);
  if (S_ISSOCK(mode)) return NotRegularFileError(FileKind::kSocket);
  return NotRegularFileError(FileKind::kOther);
}

// The refusal of `path` when something other than a regular file is there
// (a link is followed); code 0 when it is a regular file or nothing.
Error RefusalOfEntry(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  return NotRegularFile(info.st_mode);
}

// The refusal of `path` when anything but a regular file of its own is
// there, a link included; code 0 when it is a regular file or nothing.
Error RefusalOfEntryItself(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  return NotRegularFile(info.st_mode);
}

// Opens the regular file `path` and takes a non-blocking flock of `lock`
// kind; a lock held by anyone else fails with the sharing violation. What is
// not a regular file is refused: looked at first, so a FIFO is not even
// opened, and opened with O_NONBLOCK and checked again, so one that took
// its place meanwhile cannot block the open either.
Result<int> OpenLocked(const std::string& path, int flags, int lock) {
  if (Error refused = RefusalOfEntry(path); refused.code != 0) return {-1, refused};
  Descriptor fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
  if (fd.get() < 0) {
    const int err = errno;
    if (Error refused = RefusalOfEntry(path); refused.code != 0) return {-1, refused};
    return {-1, ErrorFromErrno(err)};
  }
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return {-1, LastError()};
  if (!S_ISREG(info.st_mode)) return {-1, NotRegularFile(info.st_mode)};
  // For a regular file O_NONBLOCK changes nothing; cleared all the same.
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return {-1, LastError()};
  }
  while (::flock(fd.get(), lock | LOCK_NB) != 0) {
    if (errno != EINTR) return {-1, LastError()};
  }
  return {fd.release(), {}};
}

// `path` without the separators at its end (a root stays "/").
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The home folder: HOME where it is an absolute path, else the user
// database's; empty when neither has one.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return WithoutTrailingSlashes(home);
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return WithoutTrailingSlashes(found->pw_dir);
}

// Where the lock files live: $XDG_RUNTIME_DIR/velmora where that variable
// is an absolute path to a folder of this user's (a per-user folder the
// system empties at log-out), else $HOME/.cache/velmora, whose parent is
// made too when missing. Never the shared temporary folder, where another
// user could plant a link or leave a file this user cannot open.
struct LockFolderPlace {
  std::string parent_to_make;  // empty for the runtime folder
  std::string folder;
};

Result<LockFolderPlace> FindLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime != nullptr && runtime[0] == '/' && ::lstat(runtime, &info) == 0 &&
      S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
    return Succeeded(LockFolderPlace{{}, WithoutTrailingSlashes(runtime) + "/velmora"});
  }
  const std::string home = HomeFolder();
  if (home.empty()) return Failed<LockFolderPlace>(NoHomeFolderError());
  const std::string cache = (home == "/" ? std::string() : home) + "/.cache";
  return Succeeded(LockFolderPlace{cache, cache + "/velmora"});
}

// Makes the folder for this user alone; something already there is left
// as it is, for the checks to judge.
Error MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return LastError();
}

// Why the lock folder of status `info` must not be used: not a real folder
// (a link is refused, not followed), another user's, or open to others,
// who could then put links or files of their own in it. Only refused,
// never mended: a chmod could change another user's folder.
Error RefusalOfLockFolder(const std::string& folder, const struct stat& info) {
  const std::u16string shown = NameFromBytes(folder);
  if (S_ISLNK(info.st_mode)) {
    return LockFolderRefusedError(shown, LockFolderFault::kLink, WindowsCodeFor(ELOOP));
  }
  if (!S_ISDIR(info.st_mode)) {
    return LockFolderRefusedError(shown, LockFolderFault::kNotFolder, WindowsCodeFor(ENOTDIR));
  }
  if (info.st_uid != ::geteuid()) {
    return LockFolderRefusedError(shown, LockFolderFault::kOtherOwner, WindowsCodeFor(EACCES),
                                  static_cast<unsigned long>(info.st_uid));
  }
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return LockFolderRefusedError(shown, LockFolderFault::kOpenToOthers, WindowsCodeFor(EACCES), 0,
                                  static_cast<unsigned>(info.st_mode & 07777));
  }
  return {};
}

// The lock folder, made when missing and checked, as an open descriptor
// that the lock file is opened relative to; checked again once open, so a
// folder put in its place after the first look is judged as well.
Result<int> OpenLockFolder(const LockFolderPlace& place) {
  const std::string& folder = place.folder;
  const std::u16string shown = NameFromBytes(folder);
  Error made;
  if (!place.parent_to_make.empty()) made = MakePrivateFolder(place.parent_to_make);
  if (!made.failed()) made = MakePrivateFolder(folder);
  if (made.failed()) return {-1, LockFolderNotMadeError(shown, made)};
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0) return {-1, LockFolderNotMadeError(shown, LastError())};
  if (Error refused = RefusalOfLockFolder(folder, info); refused.failed()) return {-1, refused};
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
    return {-1, LockFolderNotMadeError(shown, LastError())};
  }
  if (Error refused = RefusalOfLockFolder(folder, info); refused.failed()) return {-1, refused};
  return {fd.release(), {}};
}

// Opens, or creates with mode 0600, the lock file `name` in the open folder
// `folder` and takes its exclusive flock without waiting. A link at its
// place fails (ELOOP) instead of being followed, so the lock never creates
// or holds another file; O_NONBLOCK keeps a FIFO there from blocking the
// open, and what is not a regular file is refused.
Result<int> OpenLockFile(int folder, const std::string& name) {
  Descriptor fd(::openat(folder, name.c_str(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600));
  if (fd.get() < 0) return {-1, LastError()};
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return {-1, LastError()};
  if (!S_ISREG(info.st_mode)) return {-1, NotRegularFile(info.st_mode)};
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return {-1, LastError()};
  }
  return {fd.release(), {}};
}

// Opens the shared lock file `path` for reading, made with mode 0644 when
// missing, and takes its exclusive flock without waiting. Made with O_EXCL
// first, so that only a file this call made gets its mode set; an existing
// one is opened without O_CREAT, which another user's file in a sticky
// folder would refuse. A link is not followed (ELOOP) and O_NONBLOCK keeps a
// FIFO from blocking; what is not a regular file is refused.
Result<int> OpenSharedLockFile(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int made = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
  const bool created = made >= 0;
  if (!created && errno == EEXIST) made = ::open(path.c_str(), kFlags);
  Descriptor fd(made);
  if (fd.get() < 0) return {-1, LastError()};
  if (created && ::fchmod(fd.get(), 0644) != 0) return {-1, LastError()};
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return {-1, LastError()};
  if (!S_ISREG(info.st_mode)) return {-1, NotRegularFile(info.st_mode)};
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return {-1, LastError()};
  }
  return {fd.release(), {}};
}

class PosixReadableFile : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  Result<size_t> Read(void* buffer, size_t size) override {
    return ReadSome(fd_.get(), buffer, size);
  }
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t size) override {
    return ReadSomeAt(fd_.get(), offset, buffer, size);
  }

 private:
  Descriptor fd_;
};

class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  Error Write(const void* data, size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::write(fd_.get(), bytes, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return LastError();
      }
      if (n == 0) return ErrorFromErrno(ENOSPC);
      bytes += n;
      size -= static_cast<size_t>(n);
    }
    return {};
  }
  Error Close() override { return fd_.Close(); }
  Error Flush() override { return SyncToDisk(fd_.get()); }

 private:
  Descriptor fd_;
};

class PosixLock : public HeldLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}

 private:
  Descriptor fd_;  // the flock goes with the descriptor
};

class PosixRecordFile : public RecordFile {
 public:
  // `path`, as it was opened, is kept for RemoveWhenClosed: a descriptor
  // cannot be unlinked.
  PosixRecordFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  Result<uint64_t> Size() override {
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) return {0, LastError()};
    return {static_cast<uint64_t>(info.st_size), {}};
  }

  Result<size_t> Read(void* buffer, size_t size) override {
    return ReadSome(fd_.get(), buffer, size);
  }

  // The descriptor has O_APPEND: each write lands at the file's end of that
  // moment.
  Result<size_t> Append(const void* data, size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (written < size) {
      const ssize_t n = ::write(fd_.get(), bytes + written, size - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        return {written, LastError()};
      }
      if (n == 0) return {written, ErrorFromErrno(ENOSPC)};
      written += static_cast<size_t>(n);
    }
    return {written, {}};
  }

  Result<uint64_t> LastAppendEnd() override {
    const off_t position = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (position < 0) return {0, LastError()};
    return {static_cast<uint64_t>(position), {}};
  }

  Error Truncate(uint64_t size) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) return LastError();
    return {};
  }

  Error Close() override { return fd_.Close(); }

  Error WriteAt(uint64_t offset, const void* data, size_t size) override {
    // Linux's pwrite appends on an O_APPEND descriptor, so the flag is off
    // for the write in place.
    const int flags = ::fcntl(fd_.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_APPEND) != 0) return LastError();
    const Error written = WriteInPlace(offset, data, size);
    if (::fcntl(fd_.get(), F_SETFL, flags) != 0 && !written.failed()) return LastError();
    return written;
  }

  // The kernel's own name of the open file: one call, however deep the
  // path, where realpath would look at each of its folders.
  Result<std::u16string> FinalPath() override {
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) return {{}, LastError()};
    // Removed while open: the kernel's name would end in " (deleted)".
    if (info.st_nlink == 0) return {{}, ErrorFromErrno(ENOENT)};
    const std::string link = "/proc/self/fd/" + std::to_string(fd_.get());
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
    if (length < 0) return {{}, LastError()};
    if (static_cast<size_t>(length) >= path.size()) return {{}, ErrorFromErrno(ENAMETOOLONG)};
    path.resize(static_cast<size_t>(length));
    return {NameFromBytes(path), {}};
  }

  // unlink never follows a link; the entry is first seen to be this very
  // file, so one put at the path since the open is not removed in its place.
  Error RemoveWhenClosed() override {
    struct stat held;
    struct stat entry;
    if (::fstat(fd_.get(), &held) != 0 || ::lstat(path_.c_str(), &entry) != 0) return LastError();
    if (!S_ISREG(entry.st_mode)) return NotRegularFile(entry.st_mode);
    if (entry.st_dev != held.st_dev || entry.st_ino != held.st_ino) return ErrorFromErrno(ENOENT);
    if (::unlink(path_.c_str()) != 0) return LastError();
    return {};
  }

 private:
  Error WriteInPlace(uint64_t offset, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::pwrite(fd_.get(), bytes, size, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return LastError();
      }
      if (n == 0) return ErrorFromErrno(ENOSPC);
      bytes += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return {};
  }

  Descriptor fd_;
  std::string path_;
};

// Holds iconv descriptors for GBK; the engine is single-threaded, so one
// pair per Os object is enough.
class GbkConverter {
 public:
  GbkConverter()
      : to_utf16_(::iconv_open("UTF-16LE", "CP936")),
        from_utf16_(::iconv_open("CP936", "UTF-16LE")) {}
  ~GbkConverter() {
    if (to_utf16_ != kInvalid) ::iconv_close(to_utf16_);
    if (from_utf16_ != kInvalid) ::iconv_close(from_utf16_);
  }
  GbkConverter(const GbkConverter&) = delete;
  GbkConverter& operator=(const GbkConverter&) = delete;

  std::u16string Decode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    ::iconv(to_utf16_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    char buffer[4096];
    while (in_left > 0) {
      char* out_ptr = buffer;
      size_t out_left = sizeof(buffer);
      const size_t result = ::iconv(to_utf16_, &in, &in_left, &out_ptr, &out_left);
      AppendUtf16Le(out, buffer, static_cast<size_t>(out_ptr - buffer));
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        // An invalid or cut-off sequence: one "?" for its first byte.
        out.push_back(u'?');
        ++in;
        --in_left;
        ::iconv(to_utf16_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

  std::string Encode(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    std::string units;
    units.reserve(text.size() * 2);
    for (char16_t c : text) {
      units.push_back(static_cast<char>(c & 0xFF));
      units.push_back(static_cast<char>(c >> 8));
    }
    ::iconv(from_utf16_, nullptr, nullptr, nullptr, nullptr);
    char* in = units.data();
    size_t in_left = units.size();
    char buffer[4096];
    while (in_left > 0) {
      char* out_ptr = buffer;
      size_t out_left = sizeof(buffer);
      const size_t result = ::iconv(from_utf16_, &in, &in_left, &out_ptr, &out_left);
      out.append(buffer, static_cast<size_t>(out_ptr - buffer));
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        // A character GBK cannot hold (or a lone surrogate) becomes "?".
        const char16_t unit = Utf16Unit(static_cast<unsigned char>(in[0]),
                                        static_cast<unsigned char>(in[1]), false);
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && in_left >= 4;
        const size_t skip = pair ? 4 : 2;
        out.push_back('?');
        in += skip;
        in_left -= skip;
        ::iconv(from_utf16_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

  static void AppendUtf16Le(std::u16string& out, const char* bytes, size_t size) {
    for (size_t i = 0; i + 1 < size; i += 2) {
      out.push_back(Utf16Unit(static_cast<unsigned char>(bytes[i]),
                              static_cast<unsigned char>(bytes[i + 1]), false));
    }
  }

  iconv_t to_utf16_;
  iconv_t from_utf16_;
};

class PosixOs : public Os {
 public:
  std::vector<DirEntry> ListFolder(const std::u16string& folder) override {
    // An empty folder is the root, as "\*" is on Windows.
    const std::string native_folder = folder.empty() ? "/" : NativePath(folder);

    std::vector<DirEntry> entries;
    DirHandle dir(::opendir(native_folder.c_str()));
    if (!dir.get()) return entries;
    while (const dirent* entry = ::readdir(dir.get())) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      std::u16string name = NameFromBytes(entry->d_name);
      struct stat info;
      const std::string full = native_folder + "/" + entry->d_name;
      const bool known = ::stat(full.c_str(), &info) == 0;
      const bool is_directory = known && S_ISDIR(info.st_mode);
      const uint64_t size = known && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
      const int64_t modified =
          known ? static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec : 0;
      entries.push_back(DirEntry{std::move(name), is_directory, size, modified});
    }
    return entries;
  }

  bool FileExists(const std::u16string& path) override {
    struct stat info;
    return ::stat(NativePath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }

  bool FolderExists(const std::u16string& path) override {
    struct stat info;
    return ::stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  Error RemoveFile(const std::u16string& path) override {
    const std::string native = NativePath(path);
    struct stat info;
    if (::lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return ErrorFromErrno(EISDIR);
    // As on Windows, a file someone holds open without sharing stays. A
    // link is not opened through (O_NOFOLLOW): unlink removes the link.
    auto fd = OpenLocked(native, O_RDONLY | O_NONBLOCK | O_NOFOLLOW, LOCK_EX);
    if (!fd.ok() && fd.error.code == kErrorSharingViolation) return fd.error;
    Descriptor held(fd.ok() ? fd.value : -1);
    if (::unlink(native.c_str()) != 0) return LastError();
    return {};
  }

  Error RemoveEmptyFolder(const std::u16string& path) override {
    if (::rmdir(NativePath(path).c_str()) != 0) return LastError();
    return {};
  }

  Error ReplaceFile(const std::u16string& from, const std::u16string& to) override {
    const std::string source = NativePath(from);
    const std::string target = NativePath(to);
    // rename moves the entry whatever it is: a link put where the closed
    // file was would take the place of `to`.
    if (Error refused = RefusalOfEntryItself(source); refused.code != 0) return refused;
    if (Error refused = RefusalOfEntry(target); refused.code != 0) return refused;
    // As on Windows, a file someone holds open without sharing is not replaced.
    auto fd = OpenLocked(target, O_RDONLY, LOCK_EX);
    if (!fd.ok() && fd.error.code == kErrorSharingViolation) return fd.error;
    Descriptor held(fd.ok() ? fd.value : -1);
    if (::rename(source.c_str(), target.c_str()) != 0) return LastError();
    return {};
  }

  Error CreateFolders(const std::u16string& path) override {
    const std::string native = NativePath(path);
    std::string partial;
    size_t start = 0;
    while (start <= native.size()) {
      size_t end = native.find('/', start);
      if (end == std::string::npos) end = native.size();
      partial = native.substr(0, end);
      start = end + 1;
      if (partial.empty() || partial.back() == '/') continue;  // root or "//"
      if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return LastError();
    }
    struct stat info;
    if (::stat(native.c_str(), &info) != 0) return LastError();
    if (!S_ISDIR(info.st_mode)) return ErrorFromErrno(ENOTDIR);
    return {};
  }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path) override {
    auto fd = OpenLocked(NativePath(path), O_RDONLY, LOCK_SH);
    if (!fd.ok()) return {nullptr, fd.error};
    return {std::make_unique<PosixReadableFile>(fd.value), {}};
  }

  Result<std::unique_ptr<WritableFile>> CreateTextFile(const std::u16string& path) override {
    // Not O_TRUNC: the file is emptied only once the lock shows nobody
    // holds it without sharing.
    auto fd = OpenLocked(NativePath(path), O_WRONLY | O_CREAT, LOCK_EX);
    if (!fd.ok()) return {nullptr, fd.error};
    auto file = std::make_unique<PosixWritableFile>(fd.value);
    // Only a file that holds something is emptied: on ext4 a truncated file
    // is written out to the disk when it is closed, which an install that
    // flushes its journal afterwards would wait for.
    struct stat status {};
    if (::fstat(fd.value, &status) != 0) return {nullptr, LastError()};
    if (status.st_size != 0 && ::ftruncate(fd.value, 0) != 0) return {nullptr, LastError()};
    return {std::move(file), {}};
  }

  // O_EXCL with O_CREAT never follows a link, even a dangling one; the
  // exclusive flock keeps readers out as CreateTextFile's does.
  Result<std::unique_ptr<WritableFile>> CreateNewTextFile(const std::u16string& path) override {
    const std::string native = NativePath(path);
    Descriptor fd(::open(native.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() < 0) {
      const int err = errno;
      if (err == EEXIST) {
        if (Error refused = RefusalOfEntryItself(native); refused.code != 0) return {nullptr, refused};
      }
      return {nullptr, ErrorFromErrno(err)};
    }
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) return {nullptr, LastError()};
    }
    return {std::make_unique<PosixWritableFile>(fd.release()), {}};
  }

  Result<std::unique_ptr<RecordFile>> OpenRecordFile(const std::u16string& path) override {
    std::string native = NativePath(path);
    auto fd = OpenLocked(native, O_RDWR | O_APPEND, LOCK_EX);
    if (!fd.ok()) return {nullptr, fd.error};
    return {std::make_unique<PosixRecordFile>(fd.value, std::move(native)), {}};
  }

  // Any open record file can be removed by its path here.
  Result<std::unique_ptr<RecordFile>> OpenRemovableRecordFile(const std::u16string& path) override {
    return OpenRecordFile(path);
  }

  Result<std::unique_ptr<RecordFile>> CreateRecordFile(const std::u16string& path) override {
    std::string native = NativePath(path);
    auto fd = OpenLocked(native, O_RDWR | O_APPEND | O_CREAT | O_EXCL, LOCK_EX);
    if (!fd.ok()) return {nullptr, fd.error};
    return {std::make_unique<PosixRecordFile>(fd.value, std::move(native)), {}};
  }

  // A missing name costs nothing here, so the two calls are made in turn.
  Result<OpenedOrCreatedRecordFile> OpenOrCreateRecordFile(const std::u16string& path) override {
    auto opened = OpenRecordFile(path);
    if (opened.error.code != kErrorFileNotFound && opened.error.code != kErrorPathNotFound) {
      return {OpenedOrCreatedRecordFile{std::move(opened.value), false}, opened.error};
    }
    auto created = CreateRecordFile(path);
    return {OpenedOrCreatedRecordFile{std::move(created.value), true}, created.error};
  }

  Result<std::unique_ptr<HeldLock>> TryLock(const std::u16string& name) override {
    const Result<LockFolderPlace> place = FindLockFolder();
    if (!place.ok()) return {nullptr, place.error};
    const Result<int> folder = OpenLockFolder(place.value);
    if (!folder.ok()) return {nullptr, folder.error};
    const Descriptor folder_fd(folder.value);
    const std::string file_name = Utf16ToUtf8(name) + ".lock";
    const Result<int> fd = OpenLockFile(folder_fd.get(), file_name);
    if (fd.ok()) return {std::make_unique<PosixLock>(fd.value), {}};
    if (fd.error.code == kErrorSharingViolation) return {nullptr, fd.error};
    const std::string path = place.value.folder + "/" + file_name;
    return {nullptr, LockFileNotOpenedError(NameFromBytes(path), fd.error)};
  }

  Result<std::unique_ptr<HeldLock>> TryLockFile(const std::u16string& path) override {
    const std::string native = NativePath(path);
    const Result<int> fd = OpenSharedLockFile(native);
    if (fd.ok()) return {std::make_unique<PosixLock>(fd.value), {}};
    if (fd.error.code == kErrorSharingViolation) return {nullptr, fd.error};
    return {nullptr, LockFileNotOpenedError(NameFromBytes(native), fd.error)};
  }

  Result<std::u16string> RealFolderPath(const std::u16string& folder) override {
    char* real = ::realpath(NativePath(folder).c_str(), nullptr);
    if (real == nullptr) return {{}, LastError()};
    std::u16string path = NameFromBytes(real);
    std::free(real);
    return {std::move(path), {}};
  }

  std::u16string DecodeAnsi(std::string_view bytes) override { return gbk_.Decode(bytes); }
  std::string EncodeAnsi(std::u16string_view text) override { return gbk_.Encode(text); }

  char16_t DecimalSeparator() override { return u'.'; }

  size_t RecordFilesHeldAtOnce() override {
    // Descriptors for the source, the text copy, the lock, the standard
    // streams and the C library's own.
    constexpr rlim_t kReserve = 64;
    constexpr rlim_t kMostHeld = 8192;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return kMostHeld;
    if (limit.rlim_cur <= kReserve) return 0;
    return static_cast<size_t>(std::min(limit.rlim_cur - kReserve, kMostHeld));
  }

  std::u16string ExecutableFolder() override {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0) return u"./";
    buffer.resize(static_cast<size_t>(n));
    return Utf8ToUtf16(buffer.substr(0, buffer.rfind('/') + 1));
  }

 private:
  GbkConverter gbk_;
};

}  // namespace

std::optional<std::tm> LocalCalendarTime(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return std::nullopt;
  return local;
}

std::unique_ptr<Os> MakeSystemOs() { return std::make_unique<PosixOs>(); }

std::u16string PathForDisplay(std::u16string_view path) {
  std::u16string shown(path);
  std::replace(shown.begin(), shown.end(), u'\\', u'/');
  return shown;
}

}  // namespace velmora
