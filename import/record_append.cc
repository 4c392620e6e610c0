#include "import/record_append.h"

#include "import/system_texts.h"

namespace velmora {
namespace {

Error Refusal(std::u16string message) { return Error{0, std::move(message)}; }

// Cuts the file back to `size`, never longer than it is: a cut to a length
// beyond the end would add zero bytes.
Error CutBack(RecordFile& file, const std::u16string& path, uint64_t size, const Error& why) {
  const Result<uint64_t> now = file.Size();
  if (!now.ok()) return Refusal(TornRecordFileMessage(path, now.error));
  if (now.value < size) return Refusal(ChangedRecordFileMessage(path));
  const Error cut = file.Truncate(size);
  return Refusal(cut.failed() ? TornRecordFileMessage(path, cut) : IncompleteWriteMessage(path, why));
}

}  // namespace

Error AppendNewRecords(RecordFile& file, const std::u16string& path, uint64_t looked_size,
                       const std::string& records) {
  const Result<uint64_t> before = file.Size();
  if (!before.ok()) return FileError(FileVerb::kOpen, path, before.error);
  if (before.value != looked_size) return Refusal(ChangedRecordFileMessage(path));

  const Result<size_t> written = file.Append(records.data(), records.size());
  const Result<uint64_t> end = written.value > 0 ? file.LastAppendEnd() : Result<uint64_t>{};
  if (written.value > 0 && end.ok() && end.value != looked_size + written.value) {
    // Another program changed the file between the look and the write.
    const Result<uint64_t> now = file.Size();
    const bool ours_last_and_whole = written.ok() && written.value == records.size() &&
                                     now.ok() && now.value == end.value;
    if (!ours_last_and_whole) {
      return Refusal(ChangedRecordFileKeptMessage(
          path, now.ok() ? Error{kErrorDiskFull, kShortWriteText} : now.error));
    }
    const Error cut = file.Truncate(end.value - written.value);
    return Refusal(cut.failed() ? ChangedRecordFileKeptMessage(path, cut)
                                : ChangedRecordFileMessage(path));
  }

  const Result<uint64_t> grown = file.Size();
  if (!written.ok()) return CutBack(file, path, looked_size, written.error);
  if (!grown.ok()) return CutBack(file, path, looked_size, grown.error);
  if (written.value < records.size() || grown.value < looked_size + records.size()) {
    return CutBack(file, path, looked_size, Error{kErrorDiskFull, kShortWriteText});
  }
  // Longer still: another program appended after the whole write, which
  // leaves these records as they are.
  return Error{};
}

}  // namespace velmora
