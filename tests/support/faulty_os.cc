/*
 * Puts a counting and failing layer between the engine and a real `Os`. Each faultable call first
 * goes through `FaultyOs::Enter`, which logs it, applies the crash state, looks for a matching
 * rule and otherwise runs the hooks; only a null result lets the call pass on untouched. Files
 * that open well are wrapped, and the wrappers report their own calls back to the same `Enter`, so
 * the counts, rules and crash state are shared by all files of one `FaultyOs`. The wrappers keep a
 * reference to it, so it must outlive them, as the real `Os` must outlive it.
 */
#include "tests/support/faulty_os.h"

#include <algorithm>
#include <utility>

namespace velmora::testing {
namespace {

// A crash fault keeps its default `call`, so its error needs a code other than 0; otherwise the
// fallback here would report the usual open error for it.
Error ErrorOf(const Fault& fault) {
  return fault.error.code != 0 ? fault.error : DefaultError(fault.call);
}

// Keeps the layer's count of open files right for the wrapper's lifetime.
class OpenFileToken {
 public:
  // Counts from construction to destruction, not to `Close`: a file that was closed but whose
  // object still lives is still in `open_files()`. Copying is deleted because a copy would lower
  // the count twice for one rise.
  explicit OpenFileToken(FaultyOs& os) : os_(os) { os_.FileOpened(); }
  ~OpenFileToken() { os_.FileDestroyed(); }
  OpenFileToken(const OpenFileToken&) = delete;
  OpenFileToken& operator=(const OpenFileToken&) = delete;

 private:
  FaultyOs& os_;
};

class FaultyReadableFile : public ReadableFile {
 public:
  FaultyReadableFile(FaultyOs& os, std::u16string path, std::unique_ptr<ReadableFile> inner)
      : os_(os), token_(os), path_(std::move(path)), inner_(std::move(inner)) {}

  // A struck read reports 0 bytes, leaves the buffer alone and does not reach the real file,
  // whatever the fault's effect. `Read` and `ReadAt` share the `kRead` count, so the 2nd `kRead`
  // may be either of them.
  Result<size_t> Read(void* buffer, size_t size) override {
    if (const Fault* fault = os_.Enter(OsCall::kRead, path_, false)) return {0, ErrorOf(*fault)};
    return inner_->Read(buffer, size);
  }
  Result<size_t> ReadAt(uint64_t offset, void* buffer, size_t size) override {
    if (const Fault* fault = os_.Enter(OsCall::kRead, path_, false)) return {0, ErrorOf(*fault)};
    return inner_->ReadAt(offset, buffer, size);
  }

 private:
  FaultyOs& os_;
  // Declared before `inner_`, and members are destroyed in reverse order, so the count falls only
  // after the real file object is gone. The other two wrappers rely on the same order.
  OpenFileToken token_;
  std::u16string path_;
  std::unique_ptr<ReadableFile> inner_;
};

class FaultyWritableFile : public WritableFile {
 public:
  FaultyWritableFile(FaultyOs& os, std::u16string path, std::unique_ptr<WritableFile> inner)
      : os_(os), token_(os), path_(std::move(path)), inner_(std::move(inner)) {}

  Error Write(const void* data, size_t size) override {
    const Fault* fault = os_.Enter(OsCall::kWrite, path_, false);
    if (fault == nullptr) return inner_->Write(data, size);
    if (fault->effect == FaultEffect::kFail) return ErrorOf(*fault);
    // Only the torn part goes in, for example 53 of 100 bytes, and the real write's own result is
    // dropped: what the caller hears depends on the fault alone.
    inner_->Write(data, TornPart(size));
    // A text file's write tells no count, so a short write told as success
    // is simply success.
    return fault->effect == FaultEffect::kFailAfterPart ? ErrorOf(*fault) : Error{};
  }

  Error Close() override {
    // A failed close leaves the real handle to the destructor.
    if (const Fault* fault = os_.Enter(OsCall::kFlush, path_, false)) return ErrorOf(*fault);
    return inner_->Close();
  }

  Error Flush() override {
    if (const Fault* fault = os_.Enter(OsCall::kFlush, path_, false)) return ErrorOf(*fault);
    return inner_->Flush();
  }

 private:
  FaultyOs& os_;
  OpenFileToken token_;
  std::u16string path_;
  std::unique_ptr<WritableFile> inner_;
};

class FaultyRecordFile : public RecordFile {
 public:
  FaultyRecordFile(FaultyOs& os, std::u16string path, std::unique_ptr<RecordFile> inner)
      : os_(os), token_(os), path_(std::move(path)), inner_(std::move(inner)) {
    // Not counted: only for telling what "put back" means after a fault.
    const Result<uint64_t> size = inner_->Size();
    // Handed to `Enter` with each later call, so that a `FiredFault` tells the length the file had
    // before this handle changed it. A size that cannot be read is taken as 0.
    size_at_open_ = size.ok() ? size.value : 0;
  }

  Result<uint64_t> Size() override {
    if (const Fault* fault = os_.Enter(OsCall::kSize, path_, true, size_at_open_)) return {0, ErrorOf(*fault)};
    return inner_->Size();
  }

  Result<size_t> Read(void* buffer, size_t size) override {
    if (const Fault* fault = os_.Enter(OsCall::kRead, path_, true, size_at_open_)) return {0, ErrorOf(*fault)};
    return inner_->Read(buffer, size);
  }

  Result<size_t> Append(const void* data, size_t size) override {
    // Set before the fault is looked up, so an append that fails outright still makes the later
    // `Close` count as `kFlush`.
    appended_ = true;
    // The surplus belongs to one append only. Left over, it would shift the `LastAppendEnd` of a
    // later append that was written in full.
    claimed_beyond_ = 0;
    const Fault* fault = os_.Enter(OsCall::kWrite, path_, true, size_at_open_);
    if (fault == nullptr) return inner_->Append(data, size);
    switch (fault->effect) {
      case FaultEffect::kFail:
        return {0, ErrorOf(*fault)};
      case FaultEffect::kForeignAppendFirst:
      case FaultEffect::kForeignTruncateFirst:
        // The foreign change comes first, so the engine's bytes land behind a state it has not
        // seen. The append then runs whole and its real result is returned.
        ChangeAsAnotherProgram(fault->effect);
        return inner_->Append(data, size);
      default:
        break;
    }
    // With 16 bytes `TornPart` gives 11, so one whole 8-byte record and 3 bytes of the next are
    // offered to the file. The cases below differ only in what the caller is told about them.
    const Result<size_t> part = inner_->Append(data, TornPart(size));
    switch (fault->effect) {
      case FaultEffect::kFailAfterPart:
        return {part.value, ErrorOf(*fault)};
      case FaultEffect::kShortWriteOk:
        return {part.value, {}};
      default:
        // As Windows does: the handle's position moves by the count claimed.
        claimed_beyond_ = size - part.value;
        return {size, {}};
    }
  }

  // Adds what the last append claimed without writing. If 16 bytes were claimed and 11 written,
  // the surplus is 5, and a real end of 111 is told as 116.
  Result<uint64_t> LastAppendEnd() override {
    Result<uint64_t> end = inner_->LastAppendEnd();
    if (end.ok()) end.value += claimed_beyond_;
    return end;
  }

  Error Truncate(uint64_t size) override {
    if (const Fault* fault = os_.Enter(OsCall::kTruncate, path_, true, size_at_open_)) return ErrorOf(*fault);
    return inner_->Truncate(size);
  }

  Error Close() override {
    // A test that aims at the close of a written file must name `kFlush`; a rule for `kClose`
    // meets only handles with no `Append` or `WriteAt` call.
    const OsCall call = appended_ ? OsCall::kFlush : OsCall::kClose;
    // A struck close never reaches the real file, which stays open until this wrapper is
    // destroyed.
    if (const Fault* fault = os_.Enter(call, path_, true, size_at_open_)) return ErrorOf(*fault);
    return inner_->Close();
  }

  // Unlike `Append`, a struck `WriteAt` does not look at the effect: it fails and no part is
  // written.
  Error WriteAt(uint64_t offset, const void* data, size_t size) override {
    appended_ = true;
    if (const Fault* fault = os_.Enter(OsCall::kWrite, path_, true, size_at_open_)) return ErrorOf(*fault);
    return inner_->WriteAt(offset, data, size);
  }

  Result<std::u16string> FinalPath() override {
    // Does not pass through `Enter`, so it moves no rule's count and still works after a simulated
    // crash.
    os_.CountFinalPath();
    return inner_->FinalPath();
  }

  // Counted and faulted as a removal of the file by its path is.
  Error RemoveWhenClosed() override {
    if (const Fault* fault = os_.Enter(OsCall::kRemove, path_, true, size_at_open_)) return ErrorOf(*fault);
    return inner_->RemoveWhenClosed();
  }

 private:
  FaultyOs& os_;
  OpenFileToken token_;
  std::u16string path_;
  std::unique_ptr<RecordFile> inner_;
  uint64_t size_at_open_ = 0;
  bool appended_ = false;
  uint64_t claimed_beyond_ = 0;  // bytes the last Append claimed but did not write

  // What a program that takes no lock can do to the file right before the
  // engine's bytes go in: add a record of its own, or cut the last one off.
  void ChangeAsAnotherProgram(FaultEffect effect) {
    // Works on `inner_` directly, so the foreign change is neither counted nor faulted. If the
    // size cannot be read the file is left as it is, and the engine's append still follows.
    const Result<uint64_t> size = inner_->Size();
    if (!size.ok()) return;
    if (effect == FaultEffect::kForeignAppendFirst) {
      inner_->Append(kForeignRecord, sizeof(kForeignRecord));
    } else if (size.value >= 8) {
      inner_->Truncate(size.value - 8);
    }
  }
};

}  // namespace

const char* OsCallName(OsCall call) {
  switch (call) {
    case OsCall::kOpen: return "open";
    case OsCall::kCreate: return "create";
    case OsCall::kRead: return "read";
    case OsCall::kWrite: return "write";
    case OsCall::kSize: return "size";
    case OsCall::kTruncate: return "truncate";
    case OsCall::kClose: return "close";
    case OsCall::kFlush: return "flush";
    case OsCall::kCreateFolders: return "create folders";
    case OsCall::kList: return "list";
    case OsCall::kExists: return "exists";
    case OsCall::kRemove: return "remove";
    case OsCall::kReplace: return "replace";
  }
  // Reached only by a value outside the enum. A new kind needs a case above and a larger
  // `kOsCallKinds`.
  return "?";
}

Error DefaultError(OsCall call) {
  switch (call) {
    case OsCall::kOpen:
      return {kErrorSharingViolation, u"The process cannot access the file because it is being used by another process"};
    case OsCall::kCreate:
    case OsCall::kCreateFolders:
    case OsCall::kRemove:
    case OsCall::kReplace:
      return {kErrorAccessDenied, u"Access is denied"};
    case OsCall::kRead:
      return {23, u"Data error (cyclic redundancy check)"};
    case OsCall::kWrite:
      return {kErrorDiskFull, u"There is not enough space on the disk"};
    // Covers size, truncate, close and flush, and also list and exists, whose callers get no error
    // to look at.
    default:
      return {1117, u"The request could not be performed because of an I/O device error"};
  }
}

// Goes past `Enter`, so locks can still be taken after a simulated crash.
Result<std::unique_ptr<HeldLock>> FaultyOs::TryLock(const std::u16string& name) {
  return real_.TryLock(name);
}

Result<std::unique_ptr<HeldLock>> FaultyOs::TryLockFile(const std::u16string& path) {
  return real_.TryLockFile(path);
}

Result<std::u16string> FaultyOs::RealFolderPath(const std::u16string& folder) {
  ++real_folder_paths_;
  return real_.RealFolderPath(folder);
}

Error CrashError() { return {1067, u"The process terminated unexpectedly"}; }

// For a size that is a multiple of 8, half of it is a multiple of 4, and adding 3 leaves a
// remainder of 3 or 7, so the tear falls inside a record: 8 gives 7, 16 gives 11, 24 gives 15. The
// cap at `size - 1` matters for small sizes, as 2 gives 1; sizes 0 and 1 let nothing through.
size_t TornPart(size_t size) { return size < 2 ? 0 : std::min(size - 1, size / 2 + 3); }

// The crash fault keeps the default effect `kFail`, so writes after a crash put nothing on the
// disk.
FaultyOs::FaultyOs(Os& real) : real_(real) {
  crash_fault_.persistent = true;
  crash_fault_.error = CrashError();
}

FaultyOs::~FaultyOs() = default;

void FaultyOs::AddFault(const Fault& fault) {
  // `seen` starts at 0 here, so `nth` counts from the moment the rule is added: after two writes,
  // a new rule with `nth` 1 strikes the third.
  rules_.push_back(Rule{fault, 0});
  // Filled in now because `Enter` copies the rule's error into `fired_` as it stands.
  if (fault.error.code == 0) rules_.back().fault.error = DefaultError(fault.call);
}

// Compared with `total_`, which runs from construction. A number that has already been passed
// never matches, and then no crash comes.
void FaultyOs::CrashAfter(int total_calls) { crash_after_ = total_calls; }

void FaultyOs::RunBefore(OsCall call, Hook hook) {
  hooks_.push_back(PendingHook{call, std::move(hook)});
}

// The pointer leads into `rules_` or to `crash_fault_`. It must be used before the next
// `AddFault`, which may move the rules.
const Fault* FaultyOs::Enter(OsCall call, const std::u16string& path, bool record_file,
                             uint64_t size_at_open) {
  // The index is not checked, so `counts_` needs a slot for every kind.
  ++counts_[static_cast<size_t>(call)];
  ++total_;
  call_log_.push_back(LoggedCall{call, path, record_file});
  // Calls after the crash are still counted and logged, but they advance no rule, run no hook and
  // do not appear in `fired_`.
  if (crashed_) return &crash_fault_;
  // With `CrashAfter(3)` the third call sets the flag and carries on, and the fourth is the first
  // to get the crash error. A rule can still strike that third call.
  if (crash_after_ > 0 && total_ == crash_after_) crashed_ = true;  // this call still completes
  for (Rule& rule : rules_) {
    const Fault& fault = rule.fault;
    if (fault.call != call) continue;
    if (fault.files == FileScope::kRecordFiles && !record_file) continue;
    // Folder calls pass `record_file` as false, so `kTextFiles` takes them in as well.
    if (fault.files == FileScope::kTextFiles && record_file) continue;
    // Only calls of the right kind and scope get here. The first rule to strike ends the loop, so
    // rules added later do not count that call.
    const int count = ++rule.seen;
    if (count == fault.nth || (fault.persistent && count > fault.nth)) {
      const bool told_as_success =
          fault.effect != FaultEffect::kFail && fault.effect != FaultEffect::kFailAfterPart;
      fired_.push_back(FiredFault{call, fault.effect, path, record_file,
                                  told_as_success ? Error{} : fault.error, size_at_open});
      return &fault;
    }
  }
  for (PendingHook& pending : hooks_) {
    // Hooks run in the order they were added, each until it returns true. A hook must not call
    // `RunBefore`, because growing `hooks_` would break this loop.
    if (pending.call == call && !pending.done) pending.done = pending.hook(path);
  }
  return nullptr;
}

std::vector<DirEntry> FaultyOs::ListFolder(const std::u16string& folder) {
  // There is no way to return an error here, so a struck listing looks like an empty folder.
  if (Enter(OsCall::kList, folder, false)) return {};
  return real_.ListFolder(folder);
}

bool FaultyOs::FileExists(const std::u16string& path) {
  // Shares the `kExists` count with `FolderExists`; a struck call answers that nothing is there.
  if (Enter(OsCall::kExists, path, false)) return false;
  return real_.FileExists(path);
}

Error FaultyOs::CreateFolders(const std::u16string& path) {
  if (const Fault* fault = Enter(OsCall::kCreateFolders, path, false)) return ErrorOf(*fault);
  return real_.CreateFolders(path);
}

Result<std::unique_ptr<ReadableFile>> FaultyOs::OpenForReading(const std::u16string& path) {
  if (const Fault* fault = Enter(OsCall::kOpen, path, false)) return {nullptr, ErrorOf(*fault)};
  auto opened = real_.OpenForReading(path);
  // An error of the real layer is passed on as it is and is not listed in `fired()`. No wrapper is
  // made, so `open_files()` does not change.
  if (!opened.ok()) return {nullptr, opened.error};
  return {std::make_unique<FaultyReadableFile>(*this, path, std::move(opened.value)), {}};
}

Result<std::unique_ptr<WritableFile>> FaultyOs::CreateTextFile(const std::u16string& path) {
  if (const Fault* fault = Enter(OsCall::kCreate, path, false)) return {nullptr, ErrorOf(*fault)};
  auto created = real_.CreateTextFile(path);
  if (!created.ok()) return {nullptr, created.error};
  return {std::make_unique<FaultyWritableFile>(*this, path, std::move(created.value)), {}};
}

Result<std::unique_ptr<WritableFile>> FaultyOs::CreateNewTextFile(const std::u16string& path) {
  if (const Fault* fault = Enter(OsCall::kCreate, path, false)) return {nullptr, ErrorOf(*fault)};
  auto created = real_.CreateNewTextFile(path);
  if (!created.ok()) return {nullptr, created.error};
  return {std::make_unique<FaultyWritableFile>(*this, path, std::move(created.value)), {}};
}

Result<std::unique_ptr<RecordFile>> FaultyOs::OpenRecordFile(const std::u16string& path) {
  if (const Fault* fault = Enter(OsCall::kOpen, path, true)) return {nullptr, ErrorOf(*fault)};
  auto opened = real_.OpenRecordFile(path);
  if (!opened.ok()) return {nullptr, opened.error};
  return {std::make_unique<FaultyRecordFile>(*this, path, std::move(opened.value)), {}};
}

Result<std::unique_ptr<RecordFile>> FaultyOs::OpenRemovableRecordFile(const std::u16string& path) {
  if (const Fault* fault = Enter(OsCall::kOpen, path, true)) return {nullptr, ErrorOf(*fault)};
  auto opened = real_.OpenRemovableRecordFile(path);
  if (!opened.ok()) return {nullptr, opened.error};
  return {std::make_unique<FaultyRecordFile>(*this, path, std::move(opened.value)), {}};
}

Result<std::unique_ptr<RecordFile>> FaultyOs::CreateRecordFile(const std::u16string& path) {
  if (const Fault* fault = Enter(OsCall::kCreate, path, true)) return {nullptr, ErrorOf(*fault)};
  auto created = real_.CreateRecordFile(path);
  if (!created.ok()) return {nullptr, created.error};
  return {std::make_unique<FaultyRecordFile>(*this, path, std::move(created.value)), {}};
}

Result<OpenedOrCreatedRecordFile> FaultyOs::OpenOrCreateRecordFile(const std::u16string& path) {
  // Asks the real layer directly, so this check is not counted as `kExists`. It only chooses which
  // kind to count.
  const bool exists = real_.FileExists(path);
  if (const Fault* fault = Enter(exists ? OsCall::kOpen : OsCall::kCreate, path, true)) {
    return {OpenedOrCreatedRecordFile{nullptr, !exists}, ErrorOf(*fault)};
  }
  // A hook may have made or removed the file since the check, so `created` is taken from this call
  // and not from `exists`.
  auto opened = real_.OpenOrCreateRecordFile(path);
  if (!opened.ok()) return {OpenedOrCreatedRecordFile{nullptr, opened.value.created}, opened.error};
  return {OpenedOrCreatedRecordFile{
              std::make_unique<FaultyRecordFile>(*this, path, std::move(opened.value.file)),
              opened.value.created},
          {}};
}

std::u16string FaultyOs::DecodeAnsi(std::string_view bytes) { return real_.DecodeAnsi(bytes); }
std::string FaultyOs::EncodeAnsi(std::u16string_view text) { return real_.EncodeAnsi(text); }
char16_t FaultyOs::DecimalSeparator() { return real_.DecimalSeparator(); }
std::u16string FaultyOs::ExecutableFolder() { return real_.ExecutableFolder(); }
bool FaultyOs::PathsIgnoreLetterCase() { return real_.PathsIgnoreLetterCase(); }

bool FaultyOs::FolderExists(const std::u16string& path) {
  if (Enter(OsCall::kExists, path, false)) return false;
  return real_.FolderExists(path);
}

Error FaultyOs::RemoveFile(const std::u16string& path) {
  // A path carries no file type, so the ending decides, in lower case only: `a.dat` is a record
  // file, `a.DAT` is not. The length test comes first because `path.size() - 4` would wrap for a
  // shorter path and `compare` would throw.
  const bool record_file = path.size() >= 4 && path.compare(path.size() - 4, 4, u".dat") == 0;
  if (const Fault* fault = Enter(OsCall::kRemove, path, record_file)) return ErrorOf(*fault);
  return real_.RemoveFile(path);
}

Error FaultyOs::RemoveEmptyFolder(const std::u16string& path) {
  if (const Fault* fault = Enter(OsCall::kRemove, path, false)) return ErrorOf(*fault);
  return real_.RemoveEmptyFolder(path);
}

Error FaultyOs::ReplaceFile(const std::u16string& from, const std::u16string& to) {
  // Logs, rules and hooks see only the target path, and the call never counts as one on a record
  // file, so a rule with `kRecordFiles` cannot strike it.
  if (const Fault* fault = Enter(OsCall::kReplace, to, false)) return ErrorOf(*fault);
  return real_.ReplaceFile(from, to);
}

}  // namespace velmora::testing
