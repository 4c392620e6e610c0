#include "readback/record_lookup.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/folder_checks.h"
#include "config/record_folders.h"
#include "os/file_kinds.h"
#include "os/os_texts.h"
#include "os/whole_file.h"
#include "readback/lookup_texts.h"
#include "readback/record_file_view.h"
#include "records/day_record_text.h"
#include "records/day_records.h"
#include "source/line_layouts.h"
#include "source/source_files.h"

namespace velmora {
namespace {

constexpr size_t kCodeLength = 6;

bool IsCode(std::u16string_view text) {
  return text.size() == kCodeLength && AllAsciiDigits(text);
}

StockCode CodeWith(std::u16string_view code, const std::vector<std::u16string_view>& markets,
                   const std::vector<std::u16string_view>& prefixes) {
  StockCode stock;
  stock.code = std::u16string(code);
  for (const auto market : markets) {
    stock.orvane_names.push_back(std::u16string(market) + u"_" + stock.code + u".dat");
  }
  for (const auto prefix : prefixes) {
    stock.dzh_names.push_back(std::u16string(prefix) + stock.code + u".dat");
  }
  return stock;
}

// The N of a folder named signals_user_N (any letter case), or empty.
std::u16string UserFolderNumberFolded(std::u16string name) {
  FoldAsciiCase(name);
  return std::u16string(UserFolderNumber(name));
}

// The folders below `folder`, each with what to sort it by.
struct Subfolder {
  std::u16string name;
  std::u16string order;
};

// Why what lies at `path`, where a stock's record file can be, is none: a
// folder of that name, or the system's reason it cannot be reached (a link
// that loops). Empty when nothing is there, as for most names asked for.
std::u16string WhyNoRecordFile(Os& os, const std::u16string& path) {
  if (os.FolderExists(path)) return NotRegularFileError(FileKind::kFolder).message;
  const Error error = os.OpenForReading(path).error;
  if (!error.failed() || error.code == kErrorFileNotFound || error.code == kErrorPathNotFound) {
    return {};
  }
  return CannotReachText(error);
}

// Why the listed entry at `path`, named as a folder of the lookup, is none:
// a file, or the system's reason it cannot be reached (a link that loops or
// leads nowhere).
std::u16string WhyNoFolder(Os& os, const std::u16string& path) {
  if (os.FolderExists(path)) return {};
  if (os.FileExists(path)) return kNotAFolderText;
  const Error error = os.OpenForReading(path).error;
  return error.failed() ? CannotReachText(error) : std::u16string();
}

void PassOver(StockProgram program, const std::u16string& folder, const std::u16string& path,
              std::u16string reason, StockLookup& lookup) {
  if (reason.empty()) return;
  lookup.passed_over.push_back(PassedOverEntry{program, folder, path, std::move(reason)});
}

// The folders below `folder`, each with what to sort it by; in `others`,
// the names of the other entries.
std::vector<Subfolder> Subfolders(Os& os, const std::u16string& folder,
                                  std::vector<std::u16string>* others = nullptr) {
  std::vector<Subfolder> found;
  for (const DirEntry& entry : os.ListFolder(folder)) {
    if (entry.is_directory) {
      found.push_back(Subfolder{entry.name, entry.name});
    } else if (others) {
      others->push_back(entry.name);
    }
  }
  return found;
}

// The count and the latest day of a record file found, read a piece at a
// time, so that a file of any size is never held whole.
void ReadCountAndLastDay(Os& os, StockRecordFile& file) {
  auto opened = os.OpenForReading(file.path);
  if (!opened.ok()) {
    file.error = FileError(FileVerb::kOpen, file.path, opened.error);
    return;
  }
  const RecordKeyKind kind = KeyKindOfPlace(file.path);
  std::optional<uint32_t> latest;
  uint64_t bytes_read = 0;
  unsigned char buffer[1 << 16];
  size_t held = 0;  // the bytes of a record not yet whole, at the buffer's start
  for (;;) {
    const Result<size_t> read = opened.value->Read(buffer + held, sizeof buffer - held);
    if (!read.ok()) {
      file.error = FileError(FileVerb::kRead, file.path, read.error);
      return;
    }
    if (read.value == 0) break;
    bytes_read += read.value;
    const size_t have = held + read.value;
    const size_t whole = have / kDayRecordSize * kDayRecordSize;
    for (size_t at = 0; at < whole; at += kDayRecordSize) {
      const uint32_t key = DecodeDayRecord(buffer + at).key;
      // Both encodings grow with the day, so the highest key is the latest day.
      if (DateOfKey(key, kind) && (!latest || key > *latest)) latest = key;
    }
    held = have - whole;
    std::memmove(buffer, buffer + whole, held);
  }
  file.records = bytes_read / kDayRecordSize;
  if (latest) file.last_day = DateOfKey(*latest, kind);
}

// Asks `folder` for each of `names`; adds the files there to `lookup`.
void Probe(Os& os, StockProgram program, const std::u16string& folder_name,
           const std::u16string& folder_path, const std::vector<std::u16string>& names,
           StockLookup& lookup) {
  for (const std::u16string& name : names) {
    const std::u16string path = folder_path + name;
    if (!os.FileExists(path)) {
      PassOver(program, folder_name, path, WhyNoRecordFile(os, path), lookup);
      continue;
    }
    StockRecordFile file;
    file.program = program;
    file.folder = folder_name;
    file.path = path;
    ReadCountAndLastDay(os, file);
    lookup.files.push_back(std::move(file));
  }
}

void LookInOrvane(Os& os, const std::u16string& orvane_dir, const StockCode& code,
                  StockLookup& lookup) {
  // The folders an import makes: OrvaneDir + "\t0002\signals\signals_user_" + N.
  const std::u16string signals = OrvaneSignalsFolder(orvane_dir);
  std::vector<std::u16string> others;
  std::vector<Subfolder> folders;
  for (Subfolder& folder : Subfolders(os, signals, &others)) {
    const std::u16string number = UserFolderNumberFolded(folder.name);
    if (number.empty()) continue;
    // By the number's value: signals_user_2 before signals_user_10.
    folder.order = std::u16string(std::max<size_t>(number.size(), 16) - number.size(), u'0') + number;
    folders.push_back(std::move(folder));
  }
  std::sort(folders.begin(), folders.end(),
            [](const Subfolder& a, const Subfolder& b) { return a.order < b.order; });
  std::sort(others.begin(), others.end());
  for (const std::u16string& name : others) {
    if (UserFolderNumberFolded(name).empty()) continue;
    std::u16string path = signals + u"\\";
    path += name;
    PassOver(StockProgram::kOrvane, u"", path, WhyNoFolder(os, path), lookup);
  }
  for (const Subfolder& folder : folders) {
    Probe(os, StockProgram::kOrvane, folder.name, signals + u"\\" + folder.name + u"\\",
          code.orvane_names, lookup);
  }
  lookup.orvane_folders = folders.size();
}

void LookInDzh(Os& os, const std::u16string& dzh_dir, const StockCode& code,
               StockLookup& lookup) {
  const std::u16string self_data = DzhSelfDataFolder(dzh_dir);
  std::vector<std::u16string> others;
  std::vector<Subfolder> series = Subfolders(os, self_data, &others);
  std::sort(series.begin(), series.end(),
            [](const Subfolder& a, const Subfolder& b) { return a.order < b.order; });
  // The files there are the records of the series "" or none of ours; an
  // entry that is neither file nor folder may be a series that cannot be
  // reached.
  std::sort(others.begin(), others.end());
  for (const std::u16string& name : others) {
    const std::u16string path = self_data + name;
    const bool probed = std::find(code.dzh_names.begin(), code.dzh_names.end(), name) !=
                        code.dzh_names.end();  // named below as a record file
    if (!probed && !os.FileExists(path)) {
      PassOver(StockProgram::kDzh, u"", path, WhyNoFolder(os, path), lookup);
    }
  }
  // A source file named ".txt" gives the empty series name: its records lie
  // in the self-data folder itself.
  Probe(os, StockProgram::kDzh, u"", self_data, code.dzh_names, lookup);
  for (const Subfolder& folder : series) {
    Probe(os, StockProgram::kDzh, folder.name, self_data + folder.name + u"\\", code.dzh_names,
          lookup);
  }
  lookup.dzh_series = series.size();
}

}  // namespace

std::optional<StockCode> ParseStockCode(std::u16string_view text) {
  text = TrimBlanks(text);
  if (IsCode(text)) return CodeWith(text, {u"1", u"0"}, {u"sh", u"sz"});
  if (text.size() == kCodeLength + 2 && IsCode(text.substr(2))) {
    std::u16string prefix(text.substr(0, 2));
    FoldAsciiCase(prefix);
    if (prefix == u"sh") return CodeWith(text.substr(2), {u"1"}, {u"sh"});
    if (prefix == u"sz") return CodeWith(text.substr(2), {u"0"}, {u"sz"});
    if (IsAsciiDigit(text[0]) && text[1] == u'_') {
      return CodeWith(text.substr(2), {text.substr(0, 1)}, {text[0] == u'0' ? u"sz" : u"sh"});
    }
  }
  return std::nullopt;
}

StockLookup FindStockRecordFiles(Os& os, const FolderSettings& folders, const StockCode& code) {
  StockLookup lookup;
  const Error orvane = FolderSettingProblem(folders, FolderSetting::kOrvaneDir, os);
  if (orvane.failed()) {
    lookup.setting_problems.push_back(orvane);
  } else {
    LookInOrvane(os, folders.OrvaneDir, code, lookup);
  }
  const Error dzh = FolderSettingProblem(folders, FolderSetting::kDzhDir, os);
  if (dzh.failed()) {
    lookup.setting_problems.push_back(dzh);
  } else {
    LookInDzh(os, folders.DzhDir, code, lookup);
  }
  return lookup;
}

}  // namespace velmora
