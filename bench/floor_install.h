// The benchmark's floor: the least work that leaves the same bytes as an
// install. The source file is read once and its lines parsed in memory,
// first value of a day winning; the "DZH_" text copy is written once; then
// each record file is opened once (created when missing), read, given its
// new records with one write and closed. The DZH records come from the lines
// already read, not from reading the copy again.
//
// Written apart from the engine, so that comparing the bytes both leave
// behind checks the engine. It handles what the generated sources hold:
// the Orvane layout with 8-digit dates and "." decimals, and no record file
// whose length is not a multiple of 8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/bench_data.h"

namespace velmora::bench {

class FloorInstall {
 public:
  // `source_name` begins with a digit and lies in folders.source.
  FloorInstall(InstallFolders folders, std::string source_name);
  ~FloorInstall();
  FloorInstall(const FloorInstall&) = delete;
  FloorInstall& operator=(const FloorInstall&) = delete;

  // Reads the source, writes the text copy and the new Orvane records.
  void InstallOrvane();
  // Writes the new DZH records of the text copy's series; after
  // InstallOrvane.
  void InstallDzh();

  uint64_t lines() const { return lines_.size(); }
  uint64_t new_records() const { return new_records_; }

 private:
  struct Target;
  struct Line {
    uint32_t target = 0;  // index into orvane_
    uint32_t date = 0;    // YYYYMMDD, also the Orvane key
    float value = 0.0f;
  };

  // OrvaneDir + "/t0002/signals/signals_user_" + the leading digits of the name.
  std::string UserFolder() const;
  // The index in orvane_ of the stock's record file.
  uint32_t OrvaneTarget(const std::string& user_folder, std::string_view market,
                        std::string_view code);
  void UpdateTargets(const std::vector<std::unique_ptr<Target>>& targets);

  InstallFolders folders_;
  std::string source_name_;
  std::vector<Line> lines_;
  std::unordered_map<std::string, uint32_t> orvane_index_;  // market + code
  std::vector<std::unique_ptr<Target>> orvane_;
  std::vector<std::unique_ptr<Target>> dzh_;
  uint64_t new_records_ = 0;
};

}  // namespace velmora::bench
