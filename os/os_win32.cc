// The OS layer on Windows: the W APIs only, with the share modes the engine
// relies on, the system's ANSI code page (CP_ACP) and the user's locale.
// Handles live in small move-only owners. The build defines UNICODE,
// WIN32_LEAN_AND_MEAN and NOMINMAX before windows.h is seen. The lock files
// live in the user's own local application data folder.
#include <windows.h>
#include <shlobj.h>

#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include "base/text_helpers.h"
#include "os/file_kinds.h"
#include "os/lock_texts.h"
#include "os/os.h"

namespace velmora {
namespace {

// Text crosses to the W APIs by copying code units one for one.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t must be UTF-16 on Windows");

std::wstring ToWide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string FromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

// The one place where a Windows error code becomes the system's error.
Error SystemError(DWORD code) {
  // A few calls can fail without setting a code; 0 would read as success.
  if (code == ERROR_SUCCESS) code = ERROR_GEN_FAILURE;
  wchar_t buffer[1024];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, buffer, ARRAYSIZE(buffer), nullptr);
  // Without its final stop, ASCII or ideographic, the text fits inside the
  // system's own messages, which add their own.
  while (length > 0 && (buffer[length - 1] <= L' ' || buffer[length - 1] == L'.' ||
                        buffer[length - 1] == L'\u3002')) {
    --length;
  }
  return Error{static_cast<int>(code), FromWide(std::wstring_view(buffer, length))};
}

// Owns one handle that `Closer` releases; INVALID_HANDLE_VALUE is "none".
template <BOOL(WINAPI* Closer)(HANDLE)>
class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~UniqueHandle() { Close(); }
  UniqueHandle(UniqueHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

  // Releases the handle now; false (with GetLastError set) if that failed.
  // Closing a released handle succeeds.
  bool Close() {
    if (!valid()) return true;
    return Closer(std::exchange(handle_, INVALID_HANDLE_VALUE)) != FALSE;
  }

 private:
  HANDLE handle_;
};

using FileHandle = UniqueHandle<CloseHandle>;
using FindHandle = UniqueHandle<FindClose>;

// ReadFile and WriteFile take a DWORD count.
constexpr size_t kMaxTransfer = 1u << 30;

Result<size_t> ReadSome(const FileHandle& file, void* buffer, size_t size) {
  DWORD read = 0;
  const DWORD wanted = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
  if (!ReadFile(file.get(), buffer, wanted, &read, nullptr)) {
    return {0, SystemError(GetLastError())};
  }
  return {read, {}};
}

// A read at `offset` of a handle opened for synchronous access: the
// OVERLAPPED only says where; the call waits as ReadFile always does.
Result<size_t> ReadSomeAt(const FileHandle& file, uint64_t offset, void* buffer, size_t size) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  const DWORD wanted = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
  if (!ReadFile(file.get(), buffer, wanted, &read, &where)) {
    const DWORD code = GetLastError();
    // Told so, rather than by 0 bytes, when the offset lies at or past the end.
    if (code == ERROR_HANDLE_EOF) return {0, {}};
    return {0, SystemError(code)};
  }
  return {read, {}};
}

// Writes every byte at the current position. `value` counts the bytes that
// reached the file, also on failure.
Result<size_t> WriteAll(const FileHandle& file, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const size_t left = size - done;
    const DWORD wanted = static_cast<DWORD>(left < kMaxTransfer ? left : kMaxTransfer);
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes + done, wanted, &written, nullptr)) {
      const DWORD code = GetLastError();
      return {done + written, SystemError(code)};
    }
    // A full disk can take a part of the data and report success; the rest
    // is retried, and a write that then takes nothing is the full disk.
    if (written == 0) return {done, SystemError(ERROR_DISK_FULL)};
    done += written;
  }
  return {done, {}};
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// What stands at `path` when it is not a plain file: a reparse point
// (a link, whatever it points to) or a folder; code 0 otherwise. The
// attributes are the entry's own: the last reparse point is not followed.
Error RefusalOfEntryItself(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return NotRegularFileError(FileKind::kLink);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NotRegularFileError(FileKind::kFolder);
  return {};
}

// A handle of a kind other than a disk file, refused by what it is.
Error RefusalOfHandle(const FileHandle& file) {
  switch (GetFileType(file.get())) {
    case FILE_TYPE_DISK: return {};
    case FILE_TYPE_CHAR: return NotRegularFileError(FileKind::kCharacterDevice);
    case FILE_TYPE_PIPE: return NotRegularFileError(FileKind::kPipe);
    default: return NotRegularFileError(FileKind::kOther);
  }
}

// A final path as GetFinalPathNameByHandleW gives it, without the prefix
// that only the system needs: "\\?\C:\x" is "C:\x", "\\?\UNC\s\x" is "\\s\x".
std::u16string WithoutLongPathPrefix(std::u16string path) {
  constexpr std::u16string_view kUnc = u"\\\\?\\UNC\\";
  constexpr std::u16string_view kLong = u"\\\\?\\";
  if (path.compare(0, kUnc.size(), kUnc) == 0) return u"\\\\" + path.substr(kUnc.size());
  if (path.compare(0, kLong.size(), kLong) == 0) return path.substr(kLong.size());
  return path;
}

// The path of the open file as the system finds it, without the "\\?\"
// prefix.
Result<std::u16string> FinalPathOf(const FileHandle& handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle.get(), path.data(),
                                                   static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {{}, SystemError(GetLastError())};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);  // cut short: `length` counts the room it needs
  }
  return {WithoutLongPathPrefix(FromWide(path)), {}};
}

// True when the handle opened at `path` reaches another file than the
// entry of that name: Wine follows a Unix symbolic link to a file in every
// handle operation (a delete or a rename through it acts on the link's
// target) and reports it as that file rather than as a reparse point, but
// the handle's final path names the target.
bool ReachesAnotherFile(const FileHandle& file, std::u16string_view path) {
  size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  const std::u16string folder(path.substr(0, cut));
  const FileHandle folder_handle(CreateFileW(ToWide(folder.empty() ? u"." : folder).c_str(),
                                             FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                             nullptr));
  const Result<std::u16string> reached = FinalPathOf(file);
  const Result<std::u16string> real_folder = FinalPathOf(folder_handle);
  if (!folder_handle.valid() || !reached.ok() || !real_folder.ok()) return false;
  std::wstring expected = ToWide(real_folder.value);
  if (expected.empty() || !IsPathSeparator(expected.back())) expected += L'\\';
  expected += ToWide(path.substr(cut));
  const std::wstring found = ToWide(reached.value);
  return CompareStringOrdinal(found.data(), static_cast<int>(found.size()), expected.data(),
                              static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL;
}

// Opens the entry at `path` itself for `access` (a reparse point is met,
// not followed), sharing with every other handle, and refuses a link:
// a reparse point where `links` is kRefuse, and always what only seems a
// file (ReachesAnotherFile).
enum class LinkAtPath { kRefuse, kTakeItself };
Result<FileHandle> OpenEntryItself(const std::u16string& path, DWORD access, LinkAtPath links) {
  FileHandle file(CreateFileW(ToWide(path).c_str(), access | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return {FileHandle(), SystemError(GetLastError())};
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) {
    return {FileHandle(), SystemError(GetLastError())};
  }
  const bool reparse_point = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if ((reparse_point && links == LinkAtPath::kRefuse) ||
      (!reparse_point && ReachesAnotherFile(file, path))) {
    return {FileHandle(), NotRegularFileError(FileKind::kLink)};
  }
  return {std::move(file), {}};
}

// Opens a file that has to be a disk file: a folder at the path (which
// CreateFileW refuses with "access denied" or "file exists") and a device
// such as "NUL", "CON" or a pipe (which it opens) are refused by what they
// are.
Result<FileHandle> OpenHandle(const std::u16string& path, DWORD access, DWORD share,
                                DWORD disposition, bool* existed = nullptr) {
  const std::wstring wide = ToWide(path);
  FileHandle file(CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  // OPEN_ALWAYS tells an existing file by this code on success.
  if (existed != nullptr) *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!file.valid()) {
    const DWORD code = GetLastError();
    if (IsFolder(wide)) return {FileHandle(), NotRegularFileError(FileKind::kFolder)};
    return {FileHandle(), SystemError(code)};
  }
  if (Error refused = RefusalOfHandle(file); refused.failed()) return {FileHandle(), refused};
  return {std::move(file), {}};
}

Error CloseReporting(FileHandle& file) {
  if (file.Close()) return {};
  return SystemError(GetLastError());
}

class Win32ReadableFile : public ReadableFile {
 public:
  explicit Win32ReadableFile(FileHandle file) : file_(std::move(file)) {}
  Result<size_t> Read(void* buffer, size_t size) override {
    return ReadSome(file_, buffer, size);
  }
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t size) override {
    return ReadSomeAt(file_, offset, buffer, size);
  }

 private:
  FileHandle file_;
};

class Win32WritableFile : public WritableFile {
 public:
  explicit Win32WritableFile(FileHandle file) : file_(std::move(file)) {}
  Error Write(const void* data, size_t size) override {
    return WriteAll(file_, data, size).error;
  }
  Error Close() override { return CloseReporting(file_); }
  Error Flush() override {
    if (!FlushFileBuffers(file_.get())) return SystemError(GetLastError());
    return {};
  }

 private:
  FileHandle file_;
};

class Win32Lock : public HeldLock {
 public:
  explicit Win32Lock(FileHandle file) : file_(std::move(file)) {}

 private:
  FileHandle file_;  // held with no sharing
};

class Win32RecordFile : public RecordFile {
 public:
  explicit Win32RecordFile(FileHandle file) : file_(std::move(file)) {}

  Result<uint64_t> Size() override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_.get(), &size)) return {0, SystemError(GetLastError())};
    return {static_cast<uint64_t>(size.QuadPart), {}};
  }

  Result<size_t> Read(void* buffer, size_t size) override {
    return ReadSome(file_, buffer, size);
  }

  // No other handle can write while this one is open (share mode 0), so the
  // end looked up here is the end the bytes land at.
  Result<size_t> Append(const void* data, size_t size) override {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file_.get(), zero, nullptr, FILE_END)) {
      return {0, SystemError(GetLastError())};
    }
    return WriteAll(file_, data, size);
  }

  Result<uint64_t> LastAppendEnd() override {
    LARGE_INTEGER zero{};
    LARGE_INTEGER position;
    if (!SetFilePointerEx(file_.get(), zero, &position, FILE_CURRENT)) {
      return {0, SystemError(GetLastError())};
    }
    return {static_cast<uint64_t>(position.QuadPart), {}};
  }

  Error Truncate(uint64_t size) override {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(file_.get())) {
      return SystemError(GetLastError());
    }
    return {};
  }

  Error Close() override { return CloseReporting(file_); }

  Error WriteAt(uint64_t offset, const void* data, size_t size) override {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN)) {
      return SystemError(GetLastError());
    }
    return WriteAll(file_, data, size).error;
  }

  Result<std::u16string> FinalPath() override { return FinalPathOf(file_); }

  // Under Wine the handle acts on the file it reached, a Unix link's target
  // included: the caller has compared FinalPath with where the file belongs.
  Error RemoveWhenClosed() override {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition,
                                    sizeof(disposition))) {
      return SystemError(GetLastError());
    }
    return {};
  }

 private:
  FileHandle file_;
};

// With a UTF-8 ANSI code page (a Windows option) WideCharToMultiByte
// refuses a default character and the no-best-fit flag.
bool AnsiIsUtf8() {
  const UINT code_page = GetACP();
  return code_page == CP_UTF8 || code_page == CP_UTF7;
}

// Conversions take an int count; longer texts go in pieces that end after a
// byte below 0x40, which no double-byte code page uses as a trail byte.
size_t AnsiPieceEnd(std::string_view bytes, size_t start) {
  constexpr size_t kPiece = INT_MAX / 2;
  if (bytes.size() - start <= kPiece) return bytes.size();
  size_t end = start + kPiece;
  while (end > start + kPiece / 2 && static_cast<unsigned char>(bytes[end - 1]) >= 0x40) --end;
  return end;
}

// Pieces of UTF-16 never end between the halves of a surrogate pair.
size_t WidePieceEnd(std::u16string_view text, size_t start) {
  constexpr size_t kPiece = INT_MAX / 4;
  if (text.size() - start <= kPiece) return text.size();
  size_t end = start + kPiece;
  if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
  return end;
}

// No ANSI code page but UTF-8 holds a character beyond U+FFFF. Such a
// character becomes one "?", where the system may give one per half.
std::wstring PairsAsQuestionMarks(std::wstring text) {
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i, ++out) {
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    text[out] = pair ? L'?' : text[i];
    if (pair) ++i;
  }
  text.resize(out);
  return text;
}

// `folder` with one separator at its end.
std::u16string WithTrailingSeparator(std::u16string folder) {
  if (folder.empty() || !IsPathSeparator(folder.back())) folder += u'\\';
  return folder;
}

// The user's local application data folder (%LOCALAPPDATA%), which only the
// user and the system can write; its environment variable where the shell
// does not say, and the user's temporary folder (also the user's own) where
// neither does.
Result<std::u16string> LocalAppDataFolder() {
  PWSTR known = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known);
  const std::u16string folder = SUCCEEDED(found) && known != nullptr ? FromWide(known) : u"";
  CoTaskMemFree(known);
  if (!folder.empty()) return Succeeded(WithTrailingSeparator(folder));
  wchar_t buffer[MAX_PATH + 1];
  DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, ARRAYSIZE(buffer));
  if (length == 0 || length > MAX_PATH) length = GetTempPathW(ARRAYSIZE(buffer), buffer);
  if (length == 0 || length > MAX_PATH) return Failed<std::u16string>(SystemError(GetLastError()));
  return Succeeded(WithTrailingSeparator(FromWide(std::wstring_view(buffer, length))));
}

using GetLocaleInfoExFunction = int(WINAPI*)(LPCWSTR, LCTYPE, LPWSTR, int);

// GetLocaleInfoEx where the system has it (resolved at run time so the
// program also starts where it is missing).
GetLocaleInfoExFunction FindGetLocaleInfoEx() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return nullptr;
  const FARPROC proc = GetProcAddress(kernel, "GetLocaleInfoEx");
  // Through void(*)(), the one function type that converts without a warning.
  return reinterpret_cast<GetLocaleInfoExFunction>(reinterpret_cast<void (*)()>(proc));
}

class Win32Os : public Os {
 public:
  std::vector<DirEntry> ListFolder(const std::u16string& folder) override {
    std::vector<DirEntry> entries;
    WIN32_FIND_DATAW data;
    // "*" matches every entry; basic info leaves out the short names.
    FindHandle find(FindFirstFileExW(ToWide(folder + u"\\*").c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.valid()) return entries;
    do {
      const std::wstring_view name(data.cFileName);
      if (name == L"." || name == L"..") continue;
      const bool is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const uint64_t size =
          is_directory ? 0 : (uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow);
      // 100-nanosecond ticks since 1601-01-01.
      const int64_t ticks = static_cast<int64_t>(uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 |
                                                 data.ftLastWriteTime.dwLowDateTime);
      const int64_t modified = (ticks - 116444736000000000) * 100;
      entries.push_back(DirEntry{FromWide(name), is_directory, size, modified});
    } while (FindNextFileW(find.get(), &data));
    return entries;
  }

  bool FileExists(const std::u16string& path) override {
    const DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  Error CreateFolders(const std::u16string& path) override {
    size_t end = path.size();
    while (end > 0 && IsPathSeparator(path[end - 1])) --end;
    if (end == 0) return {};  // the root
    const std::wstring folder = ToWide(std::u16string_view(path).substr(0, end));
    if (IsFolder(folder)) return {};

    size_t parent_end = end;
    while (parent_end > 0 && !IsPathSeparator(path[parent_end - 1])) --parent_end;
    if (parent_end > 0) {
      // "C:" and "\\server\share" stop the climb, as existing folders.
      const Error parent = CreateFolders(path.substr(0, parent_end));
      if (parent.code != 0) return parent;
    }
    if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS && IsFolder(folder)) return {};
    return SystemError(code);
  }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path) override {
    auto file = OpenHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.ok()) return {nullptr, file.error};
    return {std::make_unique<Win32ReadableFile>(std::move(file.value)), {}};
  }

  Result<std::unique_ptr<WritableFile>> CreateTextFile(const std::u16string& path) override {
    auto file = OpenHandle(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    if (!file.ok()) return {nullptr, file.error};
    return {std::make_unique<Win32WritableFile>(std::move(file.value)), {}};
  }

  // CREATE_NEW fails on anything at the path; FILE_FLAG_OPEN_REPARSE_POINT
  // makes it meet a reparse point itself rather than what it points to.
  Result<std::unique_ptr<WritableFile>> CreateNewTextFile(const std::u16string& path) override {
    const std::wstring wide = ToWide(path);
    FileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
      const DWORD code = GetLastError();
      if (Error refused = RefusalOfEntryItself(wide); refused.failed()) return {nullptr, refused};
      return {nullptr, SystemError(code)};
    }
    if (Error refused = RefusalOfHandle(file); refused.failed()) return {nullptr, refused};
    return {std::make_unique<Win32WritableFile>(std::move(file)), {}};
  }

  Result<std::unique_ptr<RecordFile>> OpenRecordFile(const std::u16string& path) override {
    auto file = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    if (!file.ok()) return {nullptr, file.error};
    return {std::make_unique<Win32RecordFile>(std::move(file.value)), {}};
  }

  // DELETE is asked for first; where the system does not grant it, the file
  // is opened as OpenRecordFile opens it and its removal is refused later.
  Result<std::unique_ptr<RecordFile>> OpenRemovableRecordFile(const std::u16string& path) override {
    auto file = OpenHandle(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, OPEN_EXISTING);
    if (file.error.code == kErrorAccessDenied) {
      file = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    }
    if (!file.ok()) return {nullptr, file.error};
    return {std::make_unique<Win32RecordFile>(std::move(file.value)), {}};
  }

  Result<std::unique_ptr<RecordFile>> CreateRecordFile(const std::u16string& path) override {
    auto file = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    if (!file.ok()) return {nullptr, file.error};
    return {std::make_unique<Win32RecordFile>(std::move(file.value)), {}};
  }

  Result<OpenedOrCreatedRecordFile> OpenOrCreateRecordFile(const std::u16string& path) override {
    bool existed = false;
    auto file = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, &existed);
    if (!file.ok()) {
      const bool nothing_there = GetFileAttributesW(ToWide(path).c_str()) == INVALID_FILE_ATTRIBUTES;
      return {OpenedOrCreatedRecordFile{nullptr, nothing_there}, file.error};
    }
    return {OpenedOrCreatedRecordFile{std::make_unique<Win32RecordFile>(std::move(file.value)),
                                      !existed},
            {}};
  }

  Result<std::unique_ptr<HeldLock>> TryLock(const std::u16string& name) override {
    const Result<std::u16string> base = LocalAppDataFolder();
    if (!base.ok()) {
      return {nullptr, LockFolderNotMadeError(u"%LOCALAPPDATA%\\Velmora", base.error)};
    }
    const std::u16string folder = base.value + u"Velmora";
    if (const Error made = CreateFolders(folder); made.failed()) {
      return {nullptr, LockFolderNotMadeError(folder, made)};
    }
    const std::u16string path = folder + u"\\" + name + u".lock";
    auto file = OpenHandle(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
    if (file.error.code == kErrorSharingViolation) return {nullptr, file.error};
    if (!file.ok()) return {nullptr, LockFileNotOpenedError(path, file.error)};
    return {std::make_unique<Win32Lock>(std::move(file.value)), {}};
  }

  // FILE_FLAG_OPEN_REPARSE_POINT: a reparse point put at the path between
  // the look and the open is met itself, never what it points to. Made
  // with CREATE_NEW only where nothing is, so that a dangling Unix link
  // under Wine is refused rather than followed to make its target.
  Result<std::unique_ptr<HeldLock>> TryLockFile(const std::u16string& path) override {
    const std::wstring wide = ToWide(path);
    if (Error refused = RefusalOfEntryItself(wide); refused.failed()) {
      return {nullptr, LockFileNotOpenedError(path, refused)};
    }
    const auto open = [&](DWORD disposition) {
      return FileHandle(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    };
    FileHandle file = open(OPEN_EXISTING);
    if (!file.valid() && GetLastError() == ERROR_FILE_NOT_FOUND) file = open(CREATE_NEW);
    if (!file.valid()) {
      const Error error = SystemError(GetLastError());
      if (error.code == kErrorSharingViolation) return {nullptr, error};
      return {nullptr, LockFileNotOpenedError(path, error)};
    }
    Error refused = RefusalOfHandle(file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!refused.failed() && !GetFileInformationByHandle(file.get(), &info)) {
      refused = SystemError(GetLastError());
    }
    if (!refused.failed() && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      refused = NotRegularFileError(FileKind::kFolder);
    } else if (!refused.failed() && ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                                     ReachesAnotherFile(file, path))) {
      refused = NotRegularFileError(FileKind::kLink);
    }
    if (refused.failed()) return {nullptr, LockFileNotOpenedError(path, refused)};
    return {std::make_unique<Win32Lock>(std::move(file)), {}};
  }

  // The folder is opened for its attributes only, sharing everything, so
  // that neither a program holding it nor this look is in the other's way.
  Result<std::u16string> RealFolderPath(const std::u16string& folder) override {
    const FileHandle handle(CreateFileW(ToWide(folder).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
    if (!handle.valid()) return {{}, SystemError(GetLastError())};
    return FinalPathOf(handle);
  }

  std::u16string DecodeAnsi(std::string_view bytes) override {
    std::u16string text;
    for (size_t start = 0; start < bytes.size();) {
      const size_t end = AnsiPieceEnd(bytes, start);
      const int count = static_cast<int>(end - start);
      const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data() + start, count, nullptr, 0);
      std::wstring piece(static_cast<size_t>(length), L'\0');
      MultiByteToWideChar(CP_ACP, 0, bytes.data() + start, count, piece.data(), length);
      text += FromWide(piece);
      start = end;
    }
    return text;
  }

  std::string EncodeAnsi(std::u16string_view text) override {
    const bool utf8 = AnsiIsUtf8();
    // No best fit: a character the code page cannot hold becomes "?", never
    // a look-alike such as a plain "/" for a division slash.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* default_char = utf8 ? nullptr : "?";
    std::string bytes;
    for (size_t start = 0; start < text.size();) {
      const size_t end = WidePieceEnd(text, start);
      std::wstring piece = ToWide(text.substr(start, end - start));
      if (!utf8) piece = PairsAsQuestionMarks(std::move(piece));
      const int count = static_cast<int>(piece.size());
      const int length = WideCharToMultiByte(CP_ACP, flags, piece.data(), count, nullptr, 0,
                                             default_char, nullptr);
      std::string encoded(static_cast<size_t>(length), '\0');
      WideCharToMultiByte(CP_ACP, flags, piece.data(), count, encoded.data(), length,
                          default_char, nullptr);
      bytes += encoded;
      start = end;
    }
    return bytes;
  }

  char16_t DecimalSeparator() override {
    wchar_t buffer[8] = {};
    int length = 0;
    if (get_locale_info_ex_) {
      length = get_locale_info_ex_(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer,
                                   ARRAYSIZE(buffer));
    }
    if (length == 0) {
      length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, ARRAYSIZE(buffer));
    }
    return length > 1 ? static_cast<char16_t>(buffer[0]) : u'.';
  }

  bool PathsIgnoreLetterCase() override { return true; }

  // A process may hold millions of handles; this covers a daily install of
  // the whole market. Under Wine each is also a descriptor of the prefix's
  // server, whose limit is often lower: its kErrorTooManyOpenFiles then makes
  // the import close what it holds.
  size_t RecordFilesHeldAtOnce() override { return 8192; }

  bool FolderExists(const std::u16string& path) override { return IsFolder(ToWide(path)); }

  // Deleted through a handle to the entry itself, which DeleteFileW under
  // Wine would not be for a Unix link: it deletes the link's target.
  Error RemoveFile(const std::u16string& path) override {
    const Result<FileHandle> file = OpenEntryItself(path, DELETE, LinkAtPath::kTakeItself);
    if (!file.ok()) return file.error;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(file.value.get(), FileDispositionInfo, &disposition,
                                    sizeof(disposition))) {
      return SystemError(GetLastError());
    }
    return {};
  }

  Error RemoveEmptyFolder(const std::u16string& path) override {
    if (RemoveDirectoryW(ToWide(path).c_str())) return {};
    return SystemError(GetLastError());
  }

  Error ReplaceFile(const std::u16string& from, const std::u16string& to) override {
    const std::wstring source = ToWide(from);
    const std::wstring target = ToWide(to);
    // MoveFileExW moves a reparse point itself, and under Wine a Unix
    // link's target: a link put where the closed file was would take the
    // place of `to`.
    if (Error refused = RefusalOfEntryItself(source); refused.failed()) return refused;
    if (const auto looked = OpenEntryItself(from, 0, LinkAtPath::kRefuse);
        looked.error.code == kErrorNotRegularFile) {
      return looked.error;
    }
    if (IsFolder(target)) return NotRegularFileError(FileKind::kFolder);
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    return SystemError(GetLastError());
  }

  std::u16string ExecutableFolder() override {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) return u".\\";
      if (length < path.size()) {
        path.resize(length);
        break;
      }
      path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
    std::u16string folder = FromWide(path);
    size_t end = folder.size();
    while (end > 0 && !IsPathSeparator(folder[end - 1])) --end;
    folder.resize(end);
    return folder;
  }

 private:
  GetLocaleInfoExFunction get_locale_info_ex_ = FindGetLocaleInfoEx();
};

}  // namespace

std::optional<std::tm> LocalCalendarTime(std::time_t when) {
  std::tm local{};
  if (localtime_s(&local, &when) != 0) return std::nullopt;
  return local;
}

std::unique_ptr<Os> MakeSystemOs() { return std::make_unique<Win32Os>(); }

std::u16string PathForDisplay(std::u16string_view path) { return std::u16string(path); }

}  // namespace velmora
