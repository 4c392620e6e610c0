// How a running command tells its caller how far it has come, what it is
// doing, and that it waits for another install: the console installer shows
// the count and the wait on stderr, the window the wait in its lower memo
// and the step above its progress bar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// The step a command is at.
enum class InstallStep {
  kReadingSourceFile,   // reading the source file's lines (and writing its text copy)
  kWritingTextCopy,     // putting the source file's "DZH_" text copy in place
  kWritingRecordFiles,  // appending the source file's records to its record files
};

// What a command is doing now. Every field is a copy, so the report can be
// handed to another thread as it is.
struct InstallActivity {
  InstallStep step = InstallStep::kReadingSourceFile;
  std::u16string label;        // the import's name: "Orvane" or "大智慧"
  std::u16string source_file;  // the source file, as ShownName gives it
  size_t file_number = 0;      // its number in the command's list, from 1
  size_t files_total = 0;
  uint64_t lines_read = 0;     // lines of this source file read so far
  uint64_t records_added = 0;  // records the command has added so far
};

class ImportProgress {
 public:
  virtual ~ImportProgress() = default;
  // After each source file, and every so many lines within a long one.
  virtual void OnProgress(size_t files_done, size_t files_total,
                          uint64_t lines_done) = 0;
  // At each step of each source file, and with the count of lines every so
  // many lines (kProgressEveryLines) while it is read. ActivityText
  // (install/install_texts.h) words it.
  virtual void OnActivity(const InstallActivity& /*activity*/) {}
  // Another install holds the install lock (install/install_lock.h): this
  // one waits for it to end, showing kWaitingForInstallText meanwhile.
  virtual void OnWaitingForInstall() {}
  // The wait has ended: the lock is taken, or the install gave up.
  virtual void OnWaitOver() {}
};

}  // namespace velmora
