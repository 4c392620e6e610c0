/*
 * Imports text files from the source folder into record files, carrying no state from one line to
 * the next but the line number. Both imports check their settings, list the source files, then
 * split each line that passes the gate and hand AppendOne a record path, a converted key and the
 * value text. AppendOne alone touches record files. The first failure ends the import and names
 * the source file, with the line number once lines are being read; records appended before it
 * stay, as nothing is rolled back.
 */
#include "tests/support/reference_install.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_texts.h"
#include "install/install_texts.h"
#include "os/os_texts.h"
#include "records/day_record_files.h"
#include "records/day_records.h"
#include "records/record_texts.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_texts.h"

namespace velmora::testing {
namespace {

// The file and line keep their defaults, empty and 0, for a failure that belongs to no source
// file, such as an empty setting.
CommandResult Failed(std::u16string message, std::u16string file = {}, int line = 0) {
  return CommandResult{CommandOutcome::kFailed, Error{0, std::move(message)}, std::move(file), line};
}

// An empty source list has its own outcome and carries a notice in place of an error.
CommandResult NoSourceFiles(std::u16string notice) {
  CommandResult result{CommandOutcome::kNoSourceFiles};
  result.notice = std::move(notice);
  return result;
}

// The rule for one line, with nothing kept between lines.
bool AppendOne(Os& os, const std::u16string& path, const Result<uint32_t>& key,
               std::u16string_view value_text, const ConversionSettings& conversions,
               std::u16string& error) {
  // Asked once, so that the check before creation, the choice of open or create and the verb in
  // the error message all agree.
  const bool exists = os.FileExists(path);
  // A record file is made only for a record.
  const Result<float> converted = ConvertValue(value_text, conversions);
  // With both the key and the value bad, the key's message is the one reported.
  if (!exists && (!key.ok() || !converted.ok())) {
    error = !key.ok() ? key.error.message : converted.error.message;
    return false;
  }
  auto opened = exists ? os.OpenRecordFile(path) : os.CreateRecordFile(path);
  if (!opened.ok()) {
    error = FileError(exists ? FileVerb::kOpen : FileVerb::kCreate, path, opened.error).message;
    return false;
  }
  std::string content;
  char buffer[4096];
  for (;;) {
    auto read = opened.value->Read(buffer, sizeof(buffer));
    if (!read.ok() || read.value == 0) break;
    content.append(buffer, read.value);
  }
  // For a file that already exists, a broken length is reported ahead of a bad key or value in the
  // line, because the conversion results are looked at only below.
  if (content.size() % kDayRecordSize != 0) {
    error = BrokenRecordFileMessage(path, content.size());
    return false;
  }
  if (!key.ok()) {
    error = key.error.message;
    return false;
  }
  const Result<float> value = ConvertValue(value_text, conversions);
  if (!value.ok()) {
    error = value.error.message;
    return false;
  }
  const std::vector<uint32_t> keys = RecordKeys(content);
  // A day already in the file counts as success and the first value stays: if key 20240102 is
  // stored with 1.5, a later line giving 2.5 for that day writes nothing.
  if (std::find(keys.begin(), keys.end(), key.value) != keys.end()) return true;
  std::string record;
  AppendEncodedDayRecord(DayRecord{key.value, value.value}, record);
  opened.value->Append(record.data(), record.size());
  return true;
}

}  // namespace

// Takes the files whose names begin with digits; those digits choose the user folder. Each one
// also gets a copy named "DZH_" plus its name in the source folder. The list is read before the
// first copy is made, so copies made by this run are not visited by it.
CommandResult ReferenceOrvaneImport(const FolderSettings& folders,
                                    const ConversionSettings& conversions, Os& os) {
  if (folders.OrvaneDir.empty()) return Failed(EmptySettingMessage(FolderSetting::kOrvaneDir));
  if (folders.SourceDir.empty()) return Failed(EmptySettingMessage(FolderSetting::kSourceDir));
  const auto list = ListTextFiles(os, folders.SourceDir);
  if (list.empty()) return NoSourceFiles(kNoOrvaneFilesNotice);
  for (const auto& name : list) {
    const std::u16string number = LeadingDigits(name);
    if (number.empty()) continue;
    const std::u16string user_folder = OrvaneUserFolder(folders.OrvaneDir, number);
    // Made before the source file is opened, so the folder is there even if no line is accepted.
    os.CreateFolders(user_folder);
    TextReader reader(os, SourcePath(folders.SourceDir, name));
    if (!reader.is_open()) return Failed(InOutErrorMessage(reader.error().code), name);
    TextWriter copy(os, SourcePath(folders.SourceDir, u"DZH_" + name));
    if (!copy.is_open()) return Failed(InOutErrorMessage(copy.error().code), name);
    std::u16string line, error;
    int line_number = 0;
    while (reader.NextLine(line)) {
      ++line_number;
      if (!PassesLineGate(line)) continue;
      const OrvaneFields fields = SplitOrvaneLine(line);
      copy.WriteLine(OrvaneCopyLine(fields));
      // Market and code become parts of the record path, so both are checked before the path is
      // built. The copy has been given the line by then, even if the import now fails on it.
      if (!IsSafeFileNamePart(fields.market)) {
        return Failed(UnsafeFileNameMessage(name, line_number, kMarketFieldLabel, fields.market),
                      name, line_number);
      }
      if (!IsSafeFileNamePart(fields.code)) {
        return Failed(UnsafeFileNameMessage(name, line_number, kCodeFieldLabel, fields.code),
                      name, line_number);
      }
      if (!AppendOne(os, OrvaneRecordPath(user_folder, fields), ConvertIntegerKey(fields.date),
                     ValueOrZero(fields.value), conversions, error)) {
        return Failed(error, name, line_number);
      }
    }
  }
  // Also the result when the list held only files without leading digits: they are skipped, not
  // counted as missing.
  return CommandResult{CommandOutcome::kInstalled, {}, {}, 0};
}

// The counterpart for files whose names do not begin with digits. The whole file name chooses the
// series folder, no copy is written, and the code is the only field checked because it is the only
// one used in the path.
CommandResult ReferenceDzhImport(const FolderSettings& folders,
                                 const ConversionSettings& conversions, Os& os) {
  if (folders.DzhDir.empty()) return Failed(EmptySettingMessage(FolderSetting::kDzhDir));
  if (folders.SourceDir.empty()) return Failed(EmptySettingMessage(FolderSetting::kSourceDir));
  const auto list = ListTextFiles(os, folders.SourceDir);
  if (list.empty()) return NoSourceFiles(kNoDzhFilesNotice);
  for (const auto& name : list) {
    if (!LeadingDigits(name).empty()) continue;
    const std::u16string series_folder = DzhSeriesFolder(folders.DzhDir, name);
    os.CreateFolders(series_folder);
    TextReader reader(os, SourcePath(folders.SourceDir, name));
    if (!reader.is_open()) return Failed(InOutErrorMessage(reader.error().code), name);
    std::u16string line, error;
    int line_number = 0;
    while (reader.NextLine(line)) {
      ++line_number;
      if (!PassesLineGate(line)) continue;
      const DzhFields fields = SplitDzhLine(line);
      if (!IsSafeFileNamePart(fields.code)) {
        return Failed(UnsafeFileNameMessage(name, line_number, kCodeFieldLabel, fields.code),
                      name, line_number);
      }
      // The day key depends on the conversion settings here, unlike the integer key of the Orvane
      // import.
      if (!AppendOne(os, DzhRecordPath(series_folder, fields.code),
                     ConvertDzhDayKey(fields.date, conversions), ValueOrZero(fields.value),
                     conversions, error)) {
        return Failed(error, name, line_number);
      }
    }
  }
  return CommandResult{CommandOutcome::kInstalled, {}, {}, 0};
}

}  // namespace velmora::testing
