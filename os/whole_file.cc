/*
 * Reads a file in 64 KiB chunks from where it stands until a read gives 0 bytes, with one template
 * serving both file types. ReadToEnd hands the read's error on unchanged; ReadWholeFile wraps it
 * with the path and the failed step.
 */
#include "os/whole_file.h"

#include <utility>

#include "os/os_texts.h"

namespace velmora {
namespace {

constexpr size_t kReadChunkSize = size_t{64} * 1024;

// Both kinds of file read the same way: Read until it gives 0 bytes.
template <typename File>
Result<std::string> ReadAllOf(File& file) {
  std::string bytes;
  std::string chunk(kReadChunkSize, '\0');
  for (;;) {
    const Result<size_t> read = file.Read(chunk.data(), chunk.size());
    if (!read.ok()) return Failed<std::string>(read.error);
    if (read.value == 0) return Succeeded(std::move(bytes));
    // Only read.value bytes are taken, since a read may fill just part of the chunk and the rest
    // holds older data.
    bytes.append(chunk.data(), read.value);
  }
}

}  // namespace

Result<std::string> ReadToEnd(ReadableFile& file) { return ReadAllOf(file); }

Result<std::string> ReadToEnd(RecordFile& file) { return ReadAllOf(file); }

Result<std::string> ReadWholeFile(Os& os, const std::u16string& path) {
  Result<std::unique_ptr<ReadableFile>> opened = os.OpenForReading(path);
  if (!opened.ok()) return Failed<std::string>(FileError(FileVerb::kOpen, path, opened.error));
  Result<std::string> bytes = ReadToEnd(*opened.value);
  if (!bytes.ok()) return Failed<std::string>(FileError(FileVerb::kRead, path, bytes.error));
  return bytes;
}

}  // namespace velmora
