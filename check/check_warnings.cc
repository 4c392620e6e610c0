#include "check/check_warnings.h"

#include <algorithm>
#include <cstring>

#include "check/check_texts.h"
#include "records/day_records.h"
#include "source/line_layouts.h"
#include "source/source_files.h"

namespace velmora {
namespace {

// Values count as the same only with the same bytes: the file keeps bytes.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void CheckWarnings::LookAtList(const std::vector<std::u16string>& names,
                               const std::u16string& orvane_dir) {
  // Number -> the names that install into its user folder, in list order.
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> folders;
  for (const auto& name : names) {
    const std::u16string number = LeadingDigits(name);
    if (number.empty()) continue;
    auto folder = std::find_if(folders.begin(), folders.end(),
                               [&](const auto& entry) { return entry.first == number; });
    if (folder == folders.end()) {
      folders.push_back({number, {}});
      folder = folders.end() - 1;
    }
    folder->second.push_back(name);
  }
  for (const auto& [number, sharing] : folders) {
    if (sharing.size() < 2) continue;
    Tell({}, 0, SharedUserFolderWarning(sharing, OrvaneUserFolder(orvane_dir, number)));
  }
}

void CheckWarnings::KeepRecordFile(const std::u16string& file_key, std::string_view content) {
  KeptRecords records;
  records.reserve(content.size() / kDayRecordSize);
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
  for (size_t at = 0; at + kDayRecordSize <= content.size(); at += kDayRecordSize) {
    const DayRecord record = DecodeDayRecord(bytes + at);
    records.push_back({record.key, record.value});
  }
  // The install finds a day by its first record, so that value is the one kept.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  records.erase(std::unique(records.begin(), records.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                records.end());
  if (!records.empty()) kept_[file_key] = std::move(records);
}

void CheckWarnings::LookAtRecord(const std::u16string& source_file, int line_number,
                                 const std::u16string& file_key, const std::u16string& path,
                                 RecordKeyKind kind, uint32_t key, float value) {
  const auto file = kept_.find(file_key);
  if (file == kept_.end()) return;
  const KeptRecords& records = file->second;
  const auto found =
      std::lower_bound(records.begin(), records.end(), key,
                       [](const auto& record, uint32_t k) { return record.first < k; });
  if (found == records.end() || found->first != key) return;
  if (SameBits(found->second, value)) return;
  // Past the told ones only counted, so a big re-run does not build millions of texts.
  if (!CountLine(skipped_values_)) return;
  Tell(source_file, line_number,
       DifferentValueWarning(path, KeyText(key, kind), found->second, value));
}

void CheckWarnings::LookAtEmptyValue(const std::u16string& source_file, int line_number) {
  if (CountLine(empty_values_)) Tell(source_file, line_number, kEmptyValueWarning);
}

void CheckWarnings::EndSourceFile(const std::u16string& source_file, uint64_t lines,
                                  uint64_t accepted) {
  if (lines > 0 && accepted == 0) Tell(source_file, 0, NoAcceptedLineWarning(lines));
  const std::pair<LineKind*, const char16_t*> kinds[] = {
      {&skipped_values_, kDifferentValueKind}, {&empty_values_, kEmptyValueKind}};
  for (const auto& [kind, what] : kinds) {
    if (kind->seen > kToldPerFile) {
      sink_(source_file, 0, UntoldWarningsLine(kind->seen - kToldPerFile, what));
    }
    kind->seen = 0;
  }
}

bool CheckWarnings::CountLine(LineKind& kind) {
  if (++kind.seen <= kToldPerFile) return true;
  ++count_;
  return false;
}

void CheckWarnings::Tell(const std::u16string& source_file, int line_number,
                         std::u16string message) {
  ++count_;
  sink_(source_file, line_number, std::move(message));
}

}  // namespace velmora
