// The journal's format, read by its writer and its reader alike: where the
// entries lie and how their files are named, the labels that open the
// lines, the words of the fields, and the digest line that ends each step.
// docs/journal-format.md describes it for people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/location_file.h"
#include "os/os.h"

namespace velmora {

inline constexpr char16_t kJournalFolderName[] = u"安装记录";

// The journal folder beside the location file at `location_path`, with its
// trailing separator.
std::u16string JournalFolderFor(const std::u16string& location_path);

// The pieces of an entry's text, named as a log format's are (its own
// namespace keeps these short names to the journal).
namespace journal_format {

inline constexpr char16_t kTitle[] = u"Velmora 安装记录";

// The labels that open the lines; the reader knows them by these.
inline constexpr char16_t kNumberLabel[] = u"编号";
inline constexpr char16_t kTimeLabel[] = u"时间";
inline constexpr char16_t kCommandLabel[] = u"命令";
inline constexpr char16_t kUndoesLabel[] = u"撤销编号";
inline constexpr char16_t kSourceLabel[] = u"源文件";
inline constexpr char16_t kCopyLabel[] = u"文本副本";
inline constexpr char16_t kCopyLengthLabel[] = u"副本长度";
inline constexpr char16_t kNewFolderLabel[] = u"新建文件夹";
inline constexpr char16_t kRecordFileLabel[] = u"记录文件";
inline constexpr char16_t kOverwriteLabel[] = u"改写";
inline constexpr char16_t kDifferentLabel[] = u"数值不同";
inline constexpr char16_t kOutcomeLabel[] = u"结果";
inline constexpr char16_t kAddedLabel[] = u"新增记录";
inline constexpr char16_t kCorrectedLabel[] = u"改正数值";
inline constexpr char16_t kDaysAddedLabel[] = u"新增日期";
inline constexpr char16_t kEndLabel[] = u"结束";
inline constexpr char16_t kFormatLabel[] = u"格式";
inline constexpr char16_t kCheckLabel[] = u"校验";
inline constexpr char16_t kBlocksLabel[] = u"分块";
inline constexpr char16_t kCopyKeptLabel[] = u"副本未换";
inline constexpr char16_t kLocationLabel[] = u"位置文件";
// Around a source file's appends: the i-th record file of its step (from 1)
// is begun, each before it having ended whole; every one has ended.
inline constexpr char16_t kBegunLabel[] = u"开始";
inline constexpr char16_t kEndedLabel[] = u"写完";
// A record file the install is about to make, before it exists.
inline constexpr char16_t kMakingLabel[] = u"新建记录文件";
inline constexpr char16_t kOrvaneDirLabel[] = u"Orvane目录";
inline constexpr char16_t kDzhDirLabel[] = u"大智慧目录";
inline constexpr char16_t kSourceDirLabel[] = u"数据目录";
// The form with a digest after each step and escaped fields; the form 3
// keeps a digest per appended record and marks each append's beginning and
// end.
inline constexpr char16_t kCheckedFormat[] = u"2";
inline constexpr char16_t kMarkedFormat[] = u"3";
// The compact form 4: the marks and digests of form 3, each record file on a
// short line below a record-folder line, the digests in base64.
inline constexpr char16_t kCompactFormat[] = u"4";
// Form 4: the record folder the record-file lines after it lie in (the
// import's label, then the folder's name below the import's record root),
// and a record file of it (its lengths, the digests of its append, its name
// without ".dat").
inline constexpr char16_t kRecordFolderLabel[] = u"记录目录";
inline constexpr char16_t kCompactRecordFileLabel[] = u"文件";
// Before a form-4 record file's lengths: the command creates it.
inline constexpr char16_t kCreatedMark = u'*';
inline constexpr char16_t kNoWholeDigest[] = u"-";
inline constexpr char16_t kCreated[] = u"新建";
inline constexpr char16_t kExisting[] = u"已有";
inline constexpr char16_t kFailedWord[] = u"失败";
inline constexpr char16_t kDoneWord[] = u"完成";

// The notes of an undo's entry: the install it takes back, each record file
// removed or cut back to a length, each text copy removed.
inline constexpr char16_t kUndoNoteLabel[] = u"撤销";
inline constexpr char16_t kRemoveNoteLabel[] = u"删除";
inline constexpr char16_t kRestoreNoteLabel[] = u"恢复";
inline constexpr char16_t kRemoveCopyNoteLabel[] = u"删除副本";

// A field with its control characters and "%" as %XX (upper-case digits):
// nothing in it can end the field or the line. And back: a "%" not followed
// by two such digits stays as it is.
std::u16string Escaped(std::u16string_view field);
std::u16string Unescaped(std::u16string_view field);

}  // namespace journal_format

// The small entries beside the installs' and undoes': a taken-back
// install's source files moved out of the data folder (install/undone_sources.h),
// one line each, written with InstallJournal::Note; a record folder removed
// whole (install/remove_series.h), a line per file, then the folder.
inline constexpr char16_t kMovedSourceLabel[] = u"移走";
inline constexpr char16_t kMoveUndoneCommand[] = u"move undone";
inline constexpr char16_t kRemovedRecordFileLabel[] = u"删除记录文件";
inline constexpr char16_t kRemovedFolderLabel[] = u"删除文件夹";
inline constexpr char16_t kRemoveSeriesCommand[] = u"remove series";

namespace journal_format {

// The number an entry's file name begins with; 0 when it does not.
int EntryNumber(std::u16string_view name);

// The entries' file names in the folder, whatever their order.
std::vector<std::u16string> EntryNames(Os& os, const std::u16string& folder);

// The digest line that ends a step of `bytes`: its label, a tab, the first
// 16 hexadecimal digits of the SHA-256, the line end (forms 2 and 3).
std::string CheckLine(std::string_view bytes);
// The same in form 4: the first 8 bytes of the SHA-256 as 11 base64 digits.
std::string CompactCheckLine(std::string_view bytes);

// Base64 (A-Z a-z 0-9 + /, no padding) of `size` bytes, appended to `out`.
void AppendBase64(const unsigned char* bytes, size_t size, std::string& out);
// The record digests a form-4 field gives: 4 bytes each, the first byte the
// highest. False when the field is no base64 of whole digests.
bool DecodeRecordDigests(std::string_view field, std::vector<uint32_t>& digests);

// Where a record file lies as form 4 names it: below Orvane's t0002\signals
// or below DZH's userdata\selfdata, the folder there, and the name without
// ".dat".
struct RecordFilePlace {
  bool dzh = false;
  std::u16string folder;
  std::u16string name;
};
// False when `path` is not a ".dat" directly in a folder below one of the
// two record roots of `folders`.
bool SplitRecordFilePath(const FolderSettings& folders, std::u16string_view path,
                         RecordFilePlace& place);
// The path again. A folder or name that is not one plain part (a "..", a
// separator, a drive) gives the two as written, below no root: a path in no
// record folder, which undo's look at the paths refuses.
std::u16string JoinRecordFilePath(const FolderSettings& folders, const RecordFilePlace& place);

}  // namespace journal_format
}  // namespace velmora
