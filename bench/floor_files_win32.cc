/*
 * Does the work of the record files with Win32 handles: read whole, replace whole, or read and
 * then extend through one handle. Open turns the UTF-8 path into UTF-16 and returns an owning
 * UniqueHandle, the two loops move the bytes, and Close reports an error that the destructor would
 * drop. Failures become a BenchError carrying GetLastError.
 */
#include <windows.h>

#include <string>
#include <utility>

#include "bench/bench_data.h"
#include "bench/floor_files.h"

namespace velmora::bench {
namespace {

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE and not with null, so that value also
    // marks the empty state here.
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw BenchError("floor: " + what + " " + path + ": error " + std::to_string(::GetLastError()));
}

std::wstring Wide(const std::string& utf8) {
  // The first call, given no buffer, only returns the number of UTF-16 units; the second fills a
  // string of that size. The length is passed explicitly, so the count includes no terminator, and
  // wstring adds its own.
  const int count =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), count);
  return wide;
}

UniqueHandle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  UniqueHandle handle(::CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) Fail("cannot open", path);
  return handle;
}

std::string ReadAll(HANDLE handle, const std::string& path) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) Fail("cannot size", path);
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    // At the end of a file ReadFile succeeds with 0 bytes, so got is tested too; without that, a
    // file that became shorter after it was sized would loop forever.
    if (!::ReadFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got,
                    nullptr) ||
        got == 0) {
      Fail("cannot read", path);
    }
    done += got;
  }
  return bytes;
}

void WriteAll(HANDLE handle, std::string_view bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put,
                     nullptr) ||
        put == 0) {
      Fail("cannot write", path);
    }
    done += put;
  }
}

void Close(UniqueHandle& handle, const std::string& path) {
  // The handle is given up before the check, so a throw from Fail does not lead the destructor to
  // close it a second time.
  if (!::CloseHandle(handle.release())) Fail("cannot close", path);
}

}  // namespace

std::string ReadFloorFile(const std::string& path) {
  UniqueHandle handle = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  return ReadAll(handle.get(), path);
}

void WriteFloorFile(const std::string& path, std::string_view bytes) {
  // CREATE_ALWAYS empties a file that exists, so no old tail is left behind shorter new bytes.
  UniqueHandle handle = Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  WriteAll(handle.get(), bytes, path);
  Close(handle, path);
}

size_t UpdateRecordFile(
    const std::string& path,
    const std::function<std::string_view(std::string_view content)>& new_records) {
  // No sharing, as the installer holds a record file.
  UniqueHandle handle = Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
  // The content is a temporary that ends with this statement; the callback must return a view of
  // longer-lived memory. An empty view makes WriteAll do nothing and leaves the file as it was.
  const std::string_view records = new_records(ReadAll(handle.get(), path));
  // Reading left the position at the end.
  WriteAll(handle.get(), records, path);
  Close(handle, path);
  return records.size();
}

}  // namespace velmora::bench
