// What a record file holds, as `velmora-install show` prints it: each whole
// record in file order with its day and value, which of the two key
// encodings the file uses and how that was told, the days that appear
// twice or out of order, and a torn tail. Reading only: the file is opened
// shared with other readers and never changed.
//
// The listing is written as it is made, a piece at a time, and the file is
// never held in memory whole: a first pass learns the key encoding, the
// count, the first and last day and the descents; a second prints record
// by record; a third, only when some day repeats, gathers the record
// numbers of the repeated days the summary names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "os/os.h"
#include "os/result.h"
#include "records/day_record_text.h"
#include "records/day_records.h"

namespace velmora {

// The key encoding the place of `path` gives: Orvane for a file whose
// folder is signals_user_N, DZH for one whose folder or the folder above it
// is selfdata (letter case ignored, "\" or "/" between parts).
RecordKeyKind KeyKindOfPlace(std::u16string_view path);

enum class ShowForm {
  kText,  // the key kind line, a line per record ("2017-08-07 1.25"), the summary
  kCsv,   // a header and a row per record; the key kind line and the summary apart
};

// Where the listing goes: one call per piece, in order. A piece holds whole
// characters (never half of a surrogate pair) but may end inside a line.
using ShowSink = std::function<void(std::u16string_view)>;

struct ShowSinks {
  ShowSink listing;  // the text form whole, or the CSV form's rows; in the
                     // CSV form none makes only the notes
  ShowSink notes;    // the CSV form's key kind line and summary
};

// The CSV form's header, and one of its rows:
// "3,20170807,2017-08-07,-3,duplicate of 1;earlier than 2", the date empty
// for a key that is no day of `kind`.
inline constexpr char16_t kCsvHeader[] = u"record,key,date,value,note\n";
void AppendCsvRecordRow(uint64_t number, const DayRecord& record, RecordKeyKind kind,
                        uint64_t same_day_as, bool earlier, std::u16string& text);

// How much memory a listing may take, whatever the size of the file; past
// each limit the file is read once more instead.
struct ShowLimits {
  // A file of at most this many bytes is kept from the first pass and
  // closed; a bigger one stays open (shared with readers, so that no
  // install changes it meanwhile) and is read again for each later pass.
  size_t kept_bytes = size_t{1} << 20;
  // The most distinct keys below an earlier key (an earlier day coming
  // back) that one stretch of records looks up, 12 bytes each. A file with
  // more is printed in stretches, each costing two more readings.
  size_t looked_up_keys = size_t{1} << 21;
  // The most record numbers, 8 bytes each, the summary keeps for repeated
  // days waiting behind the one it is writing; the days that do not fit
  // are gathered by one more reading each.
  size_t waiting_numbers = size_t{1} << 20;
  // Bytes asked for per read.
  size_t read_bytes = size_t{1} << 16;
};

// Lists the record file at `path` in `form`. A file that cannot be opened
// ("Cannot open file ...": missing, a folder, held with no sharing by an
// install or a charting program) or read ("Cannot read file ...") fails
// before anything is written; a failure of a later reading ends the
// listing where it is, with what was made so far written.
Error ShowRecordFile(Os& os, const std::u16string& path, ShowForm form, const ShowSinks& sinks,
                     const ShowLimits& limits = {});

// What ShowRecordFile writes for a file at `path` that holds `bytes`: the
// listing and, in the CSV form, the notes. Pure.
struct ShownRecordFile {
  std::u16string listing;
  std::u16string notes;
};
ShownRecordFile ShowRecordBytes(std::u16string_view path, std::string_view bytes, ShowForm form,
                                const ShowLimits& limits = {});

// The CSV form's notes, the key kind line and the summary, made in one pass
// over the records by a reader that knows for each record the first one
// before it with the same key (an index of the keys): the text
// ShowRecordFile writes for them, without reading the file again.
class RecordSummaryPass {
 public:
  // Each repeated day the summary lists names its first `listed_numbers`
  // records (at least two), then how many it has, when it has more; by
  // default every one, as ShowRecordFile does.
  explicit RecordSummaryPass(std::u16string path, size_t listed_numbers = SIZE_MAX);
  ~RecordSummaryPass();
  RecordSummaryPass(const RecordSummaryPass&) = delete;
  RecordSummaryPass& operator=(const RecordSummaryPass&) = delete;

  // Record `number` (from 1, in file order) with `key`: `same_day_as` is
  // the first record before it with the key, 0 for none; `first_repeat`
  // says that no record between the two had it.
  void Add(uint64_t number, uint32_t key, uint64_t same_day_as, bool first_repeat);
  // The key encoding the listing goes by, once every record is added.
  RecordKeyKind Kind() const;
  // Once every record is added: the notes of a file of `size` bytes that
  // ends in `torn_tail`, the bytes short of a record. The listed days'
  // numbers are kept as they come, up to `listed_numbers` a day.
  std::u16string Notes(uint64_t size, std::string_view torn_tail) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmora
