/*
 * Sorts dropped paths into files to copy and files refused with a reason, then copies one planned
 * file at a time. Planning compares text and opens nothing, and each entry leaves it with either a
 * target or a refusal. The copy relies on that target, so a refused entry must not be passed on to
 * it.
 */
#include "source/dropped_files.h"

#include <memory>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "os/os_texts.h"
#include "source/line_layouts.h"
#include "source/source_files.h"
#include "source/source_names.h"

namespace velmora {
namespace {

// Walks back from the end to the last separator. A path that ends in one gives an empty name,
// which the .txt test then refuses. The result points into `path`.
std::u16string_view NameOf(std::u16string_view path) {
  size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  return path.substr(start);
}

std::u16string Folded(std::u16string_view text) {
  std::u16string folded(text);
  FoldAsciiCase(folded);
  return folded;
}

// A bare ".txt" is refused, and the length test keeps the subtraction from wrapping on shorter
// names.
bool EndsWithTxt(std::u16string_view name) {
  return name.size() > 4 && Folded(name.substr(name.size() - 4)) == u".txt";
}

// "DZH_5abc.txt": the name the Orvane import writes its text copy under.
bool IsTextCopyName(std::u16string_view name) {
  return name.size() > 4 && name.substr(0, 4) == u"DZH_" && IsAsciiDigit(name[4]);
}

std::u16string Quoted(std::u16string_view name) { return u"“" + ShownName(name) + u"”"; }

}  // namespace

std::vector<DroppedFile> PlanDroppedFiles(const std::vector<std::u16string>& paths,
                                          const std::u16string& source_dir, bool ignore_case) {
  std::vector<DroppedFile> files;
  for (const std::u16string& path : paths) {
    DroppedFile file;
    file.from = path;
    file.name = std::u16string(NameOf(path));
    const std::u16string target = SourcePath(source_dir, file.name);
    // The first test that matches gives the reason. An empty folder comes first because the target
    // would then be the bare file name.
    if (source_dir.empty()) {
      file.refusal = Quoted(file.name) + u"没有复制：股软位置.ini 第 8 行（数据文件夹）是空的";
    } else if (!EndsWithTxt(file.name)) {
      file.refusal = Quoted(file.name) + u"没有复制：只能放入 .txt 文件";
    } else if (const std::u16string refused = SourceNameRefusal(file.name); !refused.empty()) {
      file.refusal = refused;
    } else if (IsTextCopyName(file.name)) {
      file.refusal = Quoted(file.name) +
                     u"没有复制：这是安装时生成的文本副本的名字，下次安装会覆盖它，请改个名字";
    } else if ((ignore_case ? Folded(target) == Folded(path) : target == path)) {
      file.refusal = Quoted(file.name) + u"已在数据文件夹里";
    } else {
      file.target = target;
    }
    files.push_back(std::move(file));
  }
  return files;
}

namespace {

Error CopyWhole(Os& os, const DroppedFile& file) {
  std::string bytes;
  {
    // The inner block closes the source before the target is touched.
    Result<std::unique_ptr<ReadableFile>> opened = os.OpenForReading(file.from);
    if (!opened.ok()) {
      return Error{opened.error.code, TextFileMessage(FileVerb::kOpen, file.from, opened.error)};
    }
    char buffer[65536];
    for (;;) {
      const Result<size_t> read = opened.value->Read(buffer, sizeof buffer);
      if (!read.ok()) return Error{read.error.code, InOutErrorMessage(read.error.code)};
      if (read.value == 0) break;
      bytes.append(buffer, read.value);
    }
  }
  const std::u16string part = file.target + u".part";
  Error error;
  {
    Result<std::unique_ptr<WritableFile>> created = os.CreateTextFile(part);
    if (!created.ok()) {
      return Error{created.error.code, TextFileMessage(FileVerb::kCreate, part, created.error)};
    }
    error = created.value->Write(bytes.data(), bytes.size());
    // Closes even after a failed write, and keeps the first error.
    const Error closed = created.value->Close();
    if (!error.failed()) error = closed;
  }
  if (!error.failed()) error = os.ReplaceFile(part, file.target);
  // The result of the removal is ignored, so the caller sees the error that stopped the copy.
  if (error.failed()) os.RemoveFile(part);
  return error;
}

}  // namespace

Error CopyDroppedFile(Os& os, const DroppedFile& file) {
  Error error = CopyWhole(os, file);
  if (error.failed()) {
    error.message = Quoted(file.name) + u"没有复制（" + file.from + u"）：" + error.message;
  }
  return error;
}

}  // namespace velmora
