#include "bench/floor_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace velmora::bench {

struct FloorInstall::Target {
  std::string path;
  std::string prefixed_code;   // Orvane targets: "sz" or "sh" + code
  int64_t dzh = -1;            // Orvane targets: index into dzh_, once known
  std::vector<uint32_t> keys;  // sorted: the file's and the pending ones
  std::string pending;         // records still to write
};

namespace {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw BenchError("floor: " + what + " " + path + ": " + std::strerror(errno));
}

// The whole file, or nothing when it does not exist.
bool ReadIfExists(const std::string& path, std::string& bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return false;
    Fail("cannot open", path);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) Fail("cannot stat", path);
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail("cannot read", path);
    done += static_cast<size_t>(got);
  }
  return true;
}

std::vector<uint32_t> ExistingKeys(const std::string& path) {
  std::string bytes;
  std::vector<uint32_t> keys;
  if (!ReadIfExists(path, bytes)) return keys;
  if (bytes.size() % 8 != 0) throw BenchError("floor: broken record file " + path);
  keys.reserve(bytes.size() / 8);
  for (size_t at = 0; at < bytes.size(); at += 8) {
    uint32_t key = 0;
    for (int i = 3; i >= 0; --i) key = (key << 8) | static_cast<unsigned char>(bytes[at + i]);
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Keeps the record unless its day is already there; true when kept.
bool AddRecord(std::vector<uint32_t>& keys, std::string& pending, uint32_t key, float value) {
  const auto at = std::lower_bound(keys.begin(), keys.end(), key);
  if (at != keys.end() && *at == key) return false;
  keys.insert(at, key);
  AppendRecord(pending, key, value);
  return true;
}

void AppendToFile(const std::string& path, const std::string& bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd.get() < 0) Fail("cannot open", path);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail("cannot write", path);
    done += static_cast<size_t>(put);
  }
  if (::close(fd.release()) != 0) Fail("cannot close", path);
}

std::string_view Slice(std::string_view line, size_t position, size_t count) {
  if (position > line.size()) return std::string_view();
  return line.substr(position - 1, count);
}

std::string_view LastTwo(std::string_view field) {
  return field.size() < 2 ? field : field.substr(field.size() - 2);
}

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
  if (const auto found = orvane_index_.find(name); found != orvane_index_.end()) {
    return found->second;
  }
  const uint32_t index = static_cast<uint32_t>(orvane_.size());
  orvane_index_.emplace(std::move(name), index);
  auto target = std::make_unique<Target>();
  target->path = user_folder + "/" + std::string(market) + "_" + std::string(code) + ".dat";
  target->prefixed_code = (market == "0" ? "sz" : "sh") + std::string(code);
  target->keys = ExistingKeys(target->path);
  orvane_.push_back(std::move(target));
  return index;
}

void FloorInstall::WriteTargets(const std::vector<std::unique_ptr<Target>>& targets) {
  for (const auto& target : targets) {
    if (target->pending.empty()) continue;
    AppendToFile(target->path, target->pending);
    target->pending.clear();
  }
}

void FloorInstall::InstallOrvane() {
  std::string source;
  if (!ReadIfExists(folders_.source + source_name_, source)) {
    throw BenchError("floor: no source " + source_name_);
  }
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
    if (line.size() < 8 || line[2] < '0' || line[2] > '9') continue;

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

    const Line parsed{index, ParseDate(date), ParseValue(value)};
    lines_.push_back(parsed);
    if (AddRecord(target.keys, target.pending, parsed.date, parsed.value)) ++new_records_;
  }
  WriteWholeFile(folders_.source + "DZH_" + source_name_, copy);
  WriteTargets(orvane_);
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
      const auto [found, added] =
          index.emplace(orvane.prefixed_code, static_cast<uint32_t>(dzh_.size()));
      if (added) {
        auto target = std::make_unique<Target>();
        target->path = series + orvane.prefixed_code + ".dat";
        target->keys = ExistingKeys(target->path);
        dzh_.push_back(std::move(target));
      }
      orvane.dzh = found->second;
    }
    Target& dzh = *dzh_[static_cast<size_t>(orvane.dzh)];
    const int64_t days = DaysFromCivil(static_cast<int>(line.date / 10000),
                                       static_cast<int>(line.date / 100 % 100),
                                       static_cast<int>(line.date % 100));
    const uint32_t key = static_cast<uint32_t>(static_cast<uint64_t>(days) * 86400u);
    if (AddRecord(dzh.keys, dzh.pending, key, line.value)) ++new_records_;
  }
  WriteTargets(dzh_);
}

}  // namespace velmora::bench
