/*
 * Imports a source file one line at a time, with no state kept between lines except the open
 * source and copy. Both imports gate each line, cut it by fixed columns and hand date and value to
 * AppendDayRecord, which opens, searches and closes the record file every time; a KeySource
 * function supplies the one step that differs, the key. The DZH import reads the text copy that
 * the Orvane import writes, so it has to come second.
 */
#include "bench/line_by_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

namespace velmora::bench {
namespace {

// Covers the paths that leave by an exception. Where a file was written, the code releases the
// pointer and calls fclose itself, because a result checked here could not be reported.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

using KeySource = uint32_t (*)(std::string_view field);

std::string_view Slice(std::string_view line, size_t position, size_t count) {
  if (position > line.size()) return std::string_view();
  return line.substr(position - 1, count);
}

std::string_view LastTwo(std::string_view field) {
  return field.size() < 2 ? field : field.substr(field.size() - 2);
}

// Fits both layouts: the third character is the first digit of the code in "0,000001" as well as
// in "sz000001".
bool PassesLineGate(std::string_view line) {
  return line.size() >= 8 && line[2] >= '0' && line[2] <= '9';
}

// strtol needs a terminated string, hence the copy of the view. It stops at the first character
// that is no digit, and text without a number gives 0 instead of an error.
uint32_t OrvaneKey(std::string_view date) {
  return static_cast<uint32_t>(std::strtol(std::string(date).c_str(), nullptr, 10));
}

// Cuts around the separators at positions 5 and 8: "2026-01-02" becomes "2026/01/02". The key is
// the day number times 86400, narrowed to 32 bits.
uint32_t DzhKey(std::string_view date) {
  const std::string day_text = std::string(Slice(date, 1, 4)) + "/" +
                               std::string(Slice(date, 6, 2)) + "/" + std::string(LastTwo(date));
  int year = 0, month = 0, day = 0;
  if (std::sscanf(day_text.c_str(), "%d/%d/%d", &year, &month, &day) != 3) {
    throw BenchError("reference: not a date: " + day_text);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(DaysFromCivil(year, month, day)) * 86400u);
}

std::string HexDump(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string dump;
  dump.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char shifted right would index outside kDigits.
  for (unsigned char byte : bytes) {
    dump += kDigits[byte >> 4];
    dump += kDigits[byte & 0x0F];
  }
  return dump;
}

// The rule's steps in their order: open or create, read and dump, go to
// the end, take the key, convert the value, search, append, close.
void AppendDayRecord(const std::string& path, KeySource key_source, std::string_view date,
                     std::string_view value_text) {
  std::error_code error;
  const bool exists = std::filesystem::is_regular_file(path, error);
  // "r+b" keeps the content but needs an existing file, while "w+b" creates one and would empty a
  // file that is there.
  FilePtr file(std::fopen(path.c_str(), exists ? "r+b" : "w+b"));
  if (!file) throw BenchError("reference: cannot open " + path + ": " + std::strerror(errno));
  std::string content;
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, got);
  const std::string dump = HexDump(content);
  // The write below must land at the end, and C asks for a positioning call when a stream turns
  // from reading to writing.
  std::fseek(file.get(), 0, SEEK_END);

  const uint32_t key = key_source(date);
  const float value = static_cast<float>(std::strtod(std::string(value_text).c_str(), nullptr));
  std::string record;
  AppendRecord(record, key, value);
  // The first 4 bytes of the record are its key, which makes 8 hex digits to look for. When they
  // are found the write is skipped, so the value already in the file stays.
  const bool present = dump.find(HexDump(record.substr(0, 4))) != std::string::npos;
  if (!present && std::fwrite(record.data(), 1, record.size(), file.get()) != record.size()) {
    throw BenchError("reference: cannot write " + path);
  }
  // fwrite may only have filled the buffer, so a full disk can first show up here.
  if (std::fclose(file.release()) != 0) throw BenchError("reference: cannot close " + path);
}

std::ifstream OpenSource(const std::string& path) {
  std::ifstream source(path, std::ios::binary);
  if (!source) throw BenchError("reference: cannot open " + path);
  return source;
}

// The line without its CR of CR LF.
std::string_view Chomp(const std::string& line) {
  std::string_view view(line);
  if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
  return view;
}

// Used for the record alone; the text copy keeps an empty value empty.
std::string_view ValueOrZero(std::string_view value) { return value.empty() ? "0" : value; }

std::string LeadingDigits(const std::string& name) {
  size_t end = 0;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  return name.substr(0, end);
}

}  // namespace

uint64_t LineByLineOrvaneImport(const InstallFolders& folders, const std::string& name) {
  const std::string user_folder =
      folders.orvane + "/t0002/signals/signals_user_" + LeadingDigits(name);
  CreateFolders(user_folder);
  std::ifstream source = OpenSource(folders.source + name);
  FilePtr copy(std::fopen((folders.source + "DZH_" + name).c_str(), "wb"));
  if (!copy) throw BenchError("reference: cannot create the text copy of " + name);

  uint64_t accepted = 0;
  std::string raw;
  // The source is opened in binary mode, so a CR before the LF arrives here on every platform and
  // Chomp takes it off. A last line without LF is still returned.
  while (std::getline(source, raw)) {
    const std::string_view line = Chomp(raw);
    if (!PassesLineGate(line)) continue;
    ++accepted;
    const std::string_view market = Slice(line, 1, 1);
    const std::string_view code = Slice(line, 3, 6);
    const std::string_view date = Slice(line, 10, 8);
    const std::string_view value = Slice(line, 19, 18);
    std::string copy_line = market == "0" ? "sz" : "sh";
    copy_line.append(code).append("\t").append(Slice(date, 1, 4)).append("-");
    copy_line.append(Slice(date, 5, 2)).append("-").append(LastTwo(date)).append("\t");
    copy_line.append(value).append("\r\n");
    std::fputs(copy_line.c_str(), copy.get());
    AppendDayRecord(user_folder + "/" + std::string(market) + "_" + std::string(code) + ".dat",
                    OrvaneKey, date, ValueOrZero(value));
  }
  // Closing flushes the copy; until then its last lines may exist only in the buffer.
  if (std::fclose(copy.release()) != 0) throw BenchError("reference: cannot write the copy");
  return accepted;
}

uint64_t LineByLineDzhImport(const InstallFolders& folders, const std::string& name) {
  const std::string series_folder =
      folders.dzh + "/userdata/selfdata/" + name.substr(0, name.size() - 4) + "/";
  CreateFolders(series_folder);
  std::ifstream source = OpenSource(folders.source + name);

  uint64_t accepted = 0;
  std::string raw;
  while (std::getline(source, raw)) {
    const std::string_view line = Chomp(raw);
    if (!PassesLineGate(line)) continue;
    ++accepted;
    // The copy's columns differ from the source's: the prefixed code fills 1 to 8, the date with
    // its dashes 10 to 19, and the value starts at 21.
    AppendDayRecord(series_folder + std::string(Slice(line, 1, 8)) + ".dat", DzhKey,
                    Slice(line, 10, 10), ValueOrZero(Slice(line, 21, 18)));
  }
  return accepted;
}

}  // namespace velmora::bench
