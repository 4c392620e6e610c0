#include "records/record_append.h"

#include "os/os_texts.h"
#include "records/record_texts.h"

namespace velmora {
namespace {

// A refusal whose message gives `cause` as its reason keeps the cause's
// code, so that the explanation tells a full disk as a full disk.
Error CausedBy(const Error& cause, std::u16string message) {
  return Error{cause.code, std::move(message)};
}

// Another program changed the file: the system's own refusal, with no OS
// cause.
Error ChangedByAnother(const std::u16string& path) {
  return Error{0, ChangedRecordFileMessage(path)};
}

// A write that took fewer bytes than it was given, with no error of the
// system's: a full disk, as Windows reports one.
Error ShortWrite() { return Error{kErrorDiskFull, kShortWriteText}; }

// Cuts the file back to `size`, never longer than it is: a cut to a length
// beyond the end would add zero bytes.
Error CutBack(RecordFile& file, const std::u16string& path, uint64_t size, const Error& why) {
  const Result<uint64_t> now = file.Size();
  if (!now.ok()) return CausedBy(now.error, TornRecordFileMessage(path, now.error));
  if (now.value < size) return ChangedByAnother(path);
  const Error cut = file.Truncate(size);
  if (cut.failed()) return CausedBy(cut, TornRecordFileMessage(path, cut));
  return CausedBy(why, IncompleteWriteMessage(path, why));
}

}  // namespace

Error AppendNewRecords(RecordFile& file, const std::u16string& path, uint64_t looked_size,
                       const std::string& records) {
  const Result<uint64_t> before = file.Size();
  if (!before.ok()) return FileError(FileVerb::kOpen, path, before.error);
  if (before.value != looked_size) return ChangedByAnother(path);

  const Result<size_t> written = file.Append(records.data(), records.size());
  const Result<uint64_t> end = written.value > 0 ? file.LastAppendEnd() : Result<uint64_t>{};
  if (written.value > 0 && end.ok() && end.value != looked_size + written.value) {
    // Another program changed the file between the look and the write.
    const Result<uint64_t> now = file.Size();
    const bool ours_last_and_whole = written.ok() && written.value == records.size() &&
                                     now.ok() && now.value == end.value;
    if (!ours_last_and_whole) {
      const Error why = !now.ok() ? now.error : !written.ok() ? written.error : ShortWrite();
      return CausedBy(why, ChangedRecordFileKeptMessage(path, why));
    }
    const Error cut = file.Truncate(end.value - written.value);
    if (cut.failed()) return CausedBy(cut, ChangedRecordFileKeptMessage(path, cut));
    return ChangedByAnother(path);
  }

  const Result<uint64_t> grown = file.Size();
  if (!written.ok()) return CutBack(file, path, looked_size, written.error);
  if (!grown.ok()) return CutBack(file, path, looked_size, grown.error);
  if (written.value < records.size() || grown.value < looked_size + records.size()) {
    return CutBack(file, path, looked_size, ShortWrite());
  }
  // Longer still: another program appended after the whole write, which
  // leaves these records as they are.
  return Error{};
}

}  // namespace velmora
