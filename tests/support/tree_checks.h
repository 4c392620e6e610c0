// The check of what a faulted install left behind, shared by the in-process
// fault injection and the real-disk fault tests. Trees map a relative path
// ("/" between parts, folders ending in "/") to the file's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "records/day_records.h"

namespace velmora::testing {

using Tree = std::map<std::string, std::string>;

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline bool StartsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// Source files in `source_folder` (relative, ending in "/") are unchanged;
// every other file is a beginning of what a clean run leaves there, and a
// record file holds whole records, its old bytes first, no day twice;
// nothing exists that a clean run does not make (but a staged text copy),
// and nothing is gone.
inline void ExpectNothingLost(const Tree& before, const Tree& after, const Tree& clean,
                              const std::string& source_folder) {
  for (const auto& [path, bytes] : before) EXPECT_TRUE(after.count(path)) << path << " is gone";
  for (const auto& [path, bytes] : after) {
    SCOPED_TRACE(path);
    const auto old = before.find(path);
    if (old != before.end() && StartsWith(path, source_folder) &&
        !StartsWith(path, source_folder + "DZH_")) {
      EXPECT_EQ(bytes, old->second) << "a source file changed";
      continue;
    }
    // A text copy is written under a staged name first: a process stopped
    // on the way leaves that, holding a beginning of the copy.
    const std::string staged_suffix = ".part";
    const bool staged = EndsWith(path, staged_suffix);
    const auto made = clean.find(staged ? path.substr(0, path.size() - staged_suffix.size()) : path);
    if (made == clean.end()) {
      ADD_FAILURE() << "a clean run makes no such file or folder";
      continue;
    }
    EXPECT_TRUE(StartsWith(made->second, bytes)) << "not a beginning of the clean run's bytes";
    if (!EndsWith(path, ".dat")) continue;
    EXPECT_EQ(bytes.size() % kDayRecordSize, 0u) << "a torn record";
    if (old != before.end()) {
      EXPECT_TRUE(StartsWith(bytes, old->second)) << "old records changed";
    }
    const std::vector<uint32_t> keys = RecordKeys(bytes);
    EXPECT_EQ(std::set<uint32_t>(keys.begin(), keys.end()).size(), keys.size())
        << "a day appears twice";
  }
}

}  // namespace velmora::testing
