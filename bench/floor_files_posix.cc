/*
 * Reads, rewrites and extends record files through raw POSIX descriptors. Open yields an owning
 * UniqueFd, ReadAll and WriteAll loop until each byte has moved, and Close ends a writing path so
 * that a late error is still reported. A failing call becomes a BenchError built from errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "bench/bench_data.h"
#include "bench/floor_files.h"

namespace velmora::bench {
namespace {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  // Goes through release, which leaves -1 behind, so the moved-from object's destructor closes
  // nothing.
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw BenchError("floor: " + what + " " + path + ": " + std::strerror(errno));
}

UniqueFd Open(const std::string& path, int flags) {
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail("cannot open", path);
  return fd;
}

std::string ReadAll(int fd, const std::string& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) Fail("cannot stat", path);
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    // A signal may interrupt the call before any byte moves, so it is retried. A read of 0 before
    // the size from fstat is reached counts as a failure, or the loop would never end.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail("cannot read", path);
    done += static_cast<size_t>(got);
  }
  return bytes;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail("cannot write", path);
    done += static_cast<size_t>(put);
  }
}

void Close(UniqueFd& fd, const std::string& path) {
  // Released before the result is checked, so that the destructor does not close the same number
  // again when Fail throws.
  if (::close(fd.release()) != 0) Fail("cannot close", path);
}

}  // namespace

std::string ReadFloorFile(const std::string& path) {
  UniqueFd fd = Open(path, O_RDONLY);
  return ReadAll(fd.get(), path);
}

void WriteFloorFile(const std::string& path, std::string_view bytes) {
  UniqueFd fd = Open(path, O_WRONLY | O_CREAT | O_TRUNC);
  WriteAll(fd.get(), bytes, path);
  Close(fd, path);
}

size_t UpdateRecordFile(
    const std::string& path,
    const std::function<std::string_view(std::string_view content)>& new_records) {
  // O_APPEND sends the write to the end of the file wherever reading stopped.
  UniqueFd fd = Open(path, O_RDWR | O_CREAT | O_APPEND);
  // The content string dies at the end of this statement, so the returned view must point at
  // memory the callback's owner keeps, not into the content.
  const std::string_view records = new_records(ReadAll(fd.get(), path));
  WriteAll(fd.get(), records, path);
  Close(fd, path);
  return records.size();
}

}  // namespace velmora::bench
