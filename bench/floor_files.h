// The file access of the benchmark's floor: the fewest system calls that
// leave an install's bytes. One implementation per platform, in separate
// files (floor_files_posix.cc, floor_files_win32.cc), so the same floor runs
// in the native benchmark and, as velmora_floor.exe, under Wine. Paths are
// UTF-8; failures throw BenchError naming the path.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::bench {

// The whole content of an existing file, read with one open.
std::string ReadFloorFile(const std::string& path);

// Creates the file (or empties it) and writes `bytes` with one write.
void WriteFloorFile(const std::string& path, std::string_view bytes);

// Opens the record file once for reading and writing with no sharing,
// creating it when missing; reads it whole; appends `new_records(content)`,
// a view that stays valid until the call returns,
// with one write when that is not empty; closes it. Returns the number of
// bytes appended.
size_t UpdateRecordFile(
    const std::string& path,
    const std::function<std::string_view(std::string_view content)>& new_records);

}  // namespace velmora::bench
