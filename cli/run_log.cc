/*
 * Passes console output through unchanged while appending it to a log file one finished line at a
 * time. Open prepares the file, Write collects characters in line_ until a line ends, and the
 * destructor saves an unfinished last line. Both streams share line_, so the log keeps the order
 * of the calls. The wrapped console is held by reference and must outlive this object.
 */
#include "cli/run_log.h"

#include <utility>

#include "base/unicode.h"

namespace velmora::cli {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

}  // namespace

Result<std::unique_ptr<LoggedConsole>> LoggedConsole::Open(Os& os, const std::u16string& path,
                                                           Console& console) {
  const auto refused = [&](const Error& error) {
    return Failed<std::unique_ptr<LoggedConsole>>(
        Error{error.code, u"打不开日志文件 " + Quoted(path) + u"：" + error.message});
  };
  Result<OpenedOrCreatedRecordFile> opened = os.OpenOrCreateRecordFile(path);
  if (!opened.ok()) return refused(opened.error);
  RecordFile& file = *opened.value.file;
  const Result<uint64_t> size = file.Size();
  if (!size.ok()) return refused(size.error);
  // Only an empty file gets the mark; a later run appends after the existing text, where a mark
  // would land mid-file. sizeof counts the closing zero, hence 4 - 1 = 3 bytes.
  if (size.value == 0) {
    const Result<size_t> marked = file.Append(kByteOrderMark, sizeof kByteOrderMark - 1);
    if (!marked.ok()) return refused(marked.error);
  }
  return Succeeded(std::unique_ptr<LoggedConsole>(
      new LoggedConsole(console, std::move(opened.value.file), path)));
}

LoggedConsole::LoggedConsole(Console& console, std::unique_ptr<RecordFile> file,
                             std::u16string path)
    : console_(console), file_(std::move(file)), path_(std::move(path)) {}

LoggedConsole::~LoggedConsole() {
  if (!line_.empty()) Append(line_ + std::u16string(console_.FileLineEnd()));
}

void LoggedConsole::Write(Stream stream, std::u16string_view text) {
  console_.Write(stream, text);
  std::u16string ended;  // the lines this text ends, in one append
  for (const char16_t c : text) {
    if (c == u'\n') {
      ended += line_;
      ended += console_.FileLineEnd();
      line_.clear();
    } else if (c == u'\r') {
      // A \r drops what was collected, so redrawn progress lines stay out of the log: "1/2\r2/2\n"
      // logs just "2/2". Lines must therefore end in a bare \n.
      line_.clear();
    } else {
      line_ += c;
    }
  }
  if (!ended.empty()) Append(ended);
}

// A log that cannot be written to any more is said once, on stderr; the
// run goes on, and its exit status stays the command's.
void LoggedConsole::Append(const std::u16string& lines) {
  if (!file_) return;
  const std::string bytes = Utf16ToUtf8(lines);
  const Result<size_t> appended = file_->Append(bytes.data(), bytes.size());
  if (appended.ok()) return;
  // With file_ empty, later calls return at the top.
  file_.reset();
  console_.Write(Stream::kErr, u"写日志文件 " + Quoted(path_) + u" 失败：" +
                                   appended.error.message + u"；这次运行其余的输出没有写进日志\n");
}

}  // namespace velmora::cli
