/*
 * Installs one source file in two passes over shared state. The Orvane pass parses the lines into
 * lines_, gathers each stock's records in a Target, writes the text copy, and then updates the
 * record files. The DZH pass regroups the same lines_ under second keys and updates its own files,
 * so it depends on the first pass having filled lines_ and orvane_. Files are touched only after
 * all lines of a pass are parsed, and new_records_ adds up both passes.
 */
#include "bench/floor_install.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "bench/floor_files.h"

namespace velmora::bench {

// One record file and what the source has for it. `keys` and `pending` describe the same days, but
// `keys` is sorted for searching while `pending` keeps the order of the source, which is the order
// written.
struct FloorInstall::Target {
  std::string path;
  std::string prefixed_code;   // Orvane targets: "sz" or "sh" + code
  int64_t dzh = -1;            // Orvane targets: index into dzh_, once known
  std::vector<uint32_t> keys;  // sorted keys of `pending`
  std::string pending;         // the source's records, first of each day
};

namespace {

// Keeps the record unless the source already gave its day.
void AddRecord(std::vector<uint32_t>& keys, std::string& pending, uint32_t key, float value) {
  // Inserting at the lower bound keeps `keys` sorted without a later sort; with dates that rise
  // through the source, the insertion is at the end and moves nothing.
  const auto at = std::lower_bound(keys.begin(), keys.end(), key);
  if (at != keys.end() && *at == key) return;
  keys.insert(at, key);
  AppendRecord(pending, key, value);
}

// Reads the 4-byte key at the front of a record, lowest byte first: bytes 01 02 00 00 give 0x0201,
// which is 513. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into
// the higher ones.
uint32_t KeyAt(std::string_view records, size_t at) {
  uint32_t key = 0;
  for (int i = 3; i >= 0; --i) key = (key << 8) | static_cast<unsigned char>(records[at + i]);
  return key;
}

// The pending records whose days `content`, a record file, does not hold;
// `keys` are theirs, sorted. `fresh` holds them when only some are new.
std::string_view NewRecords(const std::string& path, std::string_view content,
                            const std::string& pending, const std::vector<uint32_t>& keys,
                            std::string& fresh) {
  if (content.size() % 8 != 0) throw BenchError("floor: broken record file " + path);
  if (content.empty()) return pending;
  std::vector<uint32_t> existing;
  existing.reserve(content.size() / 8);
  for (size_t at = 0; at < content.size(); at += 8) existing.push_back(KeyAt(content, at));
  // std::includes and binary_search below need sorted keys, but a file's records may stand in any
  // order. The check is linear, so a file already in order costs no sort.
  if (!std::is_sorted(existing.begin(), existing.end())) {
    std::sort(existing.begin(), existing.end());
  }
  // An empty view means that nothing is appended, the usual end of a repeated install.
  if (std::includes(existing.begin(), existing.end(), keys.begin(), keys.end())) return {};
  fresh.clear();
  for (size_t at = 0; at < pending.size(); at += 8) {
    if (!std::binary_search(existing.begin(), existing.end(), KeyAt(pending, at))) {
      fresh.append(pending, at, 8);
    }
  }
  return fresh;
}

// Positions count from 1, so `position` must not be 0. A field that starts past the end of the
// line is empty, and one that runs over the end is cut short.
std::string_view Slice(std::string_view line, size_t position, size_t count) {
  if (position > line.size()) return std::string_view();
  return line.substr(position - 1, count);
}

std::string_view LastTwo(std::string_view field) {
  return field.size() < 2 ? field : field.substr(field.size() - 2);
}

// The whole field must be a number: an empty field or trailing characters throw.
uint32_t ParseDate(std::string_view field) {
  int32_t date = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), date);
  if (result.ec != std::errc() || result.ptr != field.data() + field.size()) {
    throw BenchError("floor: not a date: " + std::string(field));
  }
  return static_cast<uint32_t>(date);
}

float ParseValue(std::string_view field) {
  if (field.empty()) return 0.0f;
  double value = 0.0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  if (result.ec != std::errc() || result.ptr != field.data() + field.size()) {
    throw BenchError("floor: not a value: " + std::string(field));
  }
  // Parsed as double and then narrowed, since parsing straight to float can round differently in
  // rare cases.
  return static_cast<float>(value);
}

}  // namespace

FloorInstall::FloorInstall(InstallFolders folders, std::string source_name)
    : folders_(std::move(folders)), source_name_(std::move(source_name)) {}

FloorInstall::~FloorInstall() = default;

std::string FloorInstall::UserFolder() const {
  size_t digits = 0;
  while (digits < source_name_.size() && source_name_[digits] >= '0' &&
         source_name_[digits] <= '9') {
    ++digits;
  }
  return folders_.orvane + "/t0002/signals/signals_user_" + source_name_.substr(0, digits);
}

uint32_t FloorInstall::OrvaneTarget(const std::string& user_folder, std::string_view market,
                                    std::string_view code) {
  std::string name(market);
  name += code;
  // The market is at most one character, so market and code joined without a separator still name
  // one stock.
  if (const auto found = orvane_index_.find(name); found != orvane_index_.end()) {
    return found->second;
  }
  const uint32_t index = static_cast<uint32_t>(orvane_.size());
  orvane_index_.emplace(std::move(name), index);
  auto target = std::make_unique<Target>();
  target->path = user_folder + "/" + std::string(market) + "_" + std::string(code) + ".dat";
  target->prefixed_code = (market == "0" ? "sz" : "sh") + std::string(code);
  orvane_.push_back(std::move(target));
  return index;
}

void FloorInstall::UpdateTargets(const std::vector<std::unique_ptr<Target>>& targets) {
  for (const auto& target : targets) {
    // Declared outside the callback because the view it returns may point into this string and is
    // written after the callback has ended.
    std::string fresh;
    const size_t appended = UpdateRecordFile(target->path, [&](std::string_view content) {
      return NewRecords(target->path, content, target->pending, target->keys, fresh);
    });
    new_records_ += appended / 8;
  }
}

void FloorInstall::InstallOrvane() {
  const std::string source = ReadFloorFile(folders_.source + source_name_);
  const std::string user_folder = UserFolder();
  CreateFolders(user_folder);

  std::string copy;
  copy.reserve(source.size() + source.size() / 8);
  size_t begin = 0;
  while (begin < source.size()) {
    size_t end = source.find('\n', begin);
    if (end == std::string::npos) end = source.size();
    std::string_view line(source.data() + begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The length is tested first, so line[2] exists. Headings, blank lines and other short lines
    // are skipped without an error.
    if (line.size() < 8 || line[2] < '0' || line[2] > '9') continue;

    // The fields stand at fixed columns, and the characters at 2, 9 and 18 are ignored.
    // "0,000001,20260102,1.5" gives market "0", code "000001", date "20260102" and value "1.5",
    // and its copy line holds sz000001, 2026-01-02 and 1.5 with tabs between.
    const std::string_view market = Slice(line, 1, 1);
    const std::string_view code = Slice(line, 3, 6);
    const std::string_view date = Slice(line, 10, 8);
    const std::string_view value = Slice(line, 19, 18);
    const uint32_t index = OrvaneTarget(user_folder, market, code);
    Target& target = *orvane_[index];
    copy += target.prefixed_code;
    copy += '\t';
    copy.append(Slice(date, 1, 4)).append("-").append(Slice(date, 5, 2)).append("-");
    copy.append(LastTwo(date)).append("\t").append(value).append("\r\n");

    // An empty value stays empty in the copy above but becomes 0 in the record. A bad date or
    // value throws here, before the copy or a record file is written.
    const Line parsed{index, ParseDate(date), ParseValue(value)};
    lines_.push_back(parsed);
    AddRecord(target.keys, target.pending, parsed.date, parsed.value);
  }
  WriteFloorFile(folders_.source + "DZH_" + source_name_, copy);
  UpdateTargets(orvane_);
}

void FloorInstall::InstallDzh() {
  const std::string copy_name = "DZH_" + source_name_;
  const std::string series =
      folders_.dzh + "/userdata/selfdata/" + copy_name.substr(0, copy_name.size() - 4) + "/";
  CreateFolders(series);
  std::unordered_map<std::string, uint32_t> index;  // prefixed code -> dzh_
  for (const Line& line : lines_) {
    Target& orvane = *orvane_[line.target];
    if (orvane.dzh < 0) {
      // Each market other than "0" gets the prefix "sh", so two Orvane targets can share one DZH
      // file. The map joins them, and the first line of a day wins across both. The index is then
      // kept in `dzh`, so later lines of the stock skip the lookup.
      const auto [found, added] =
          index.emplace(orvane.prefixed_code, static_cast<uint32_t>(dzh_.size()));
      if (added) {
        auto target = std::make_unique<Target>();
        target->path = series + orvane.prefixed_code + ".dat";
        dzh_.push_back(std::move(target));
      }
      orvane.dzh = found->second;
    }
    Target& dzh = *dzh_[static_cast<size_t>(orvane.dzh)];
    // The packed date is split by division: 20260102 gives 2026, 1 and 2.
    const int64_t days =
        DaysFromCivil(static_cast<int>(line.date / 10000), static_cast<int>(line.date / 100 % 100),
                      static_cast<int>(line.date % 100));
    const uint32_t key = static_cast<uint32_t>(static_cast<uint64_t>(days) * 86400u);
    AddRecord(dzh.keys, dzh.pending, key, line.value);
  }
  UpdateTargets(dzh_);
}

}  // namespace velmora::bench
