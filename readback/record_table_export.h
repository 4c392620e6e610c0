// A stock's record table as it leaves the 查看股票 window: the CSV file the
// window saves (the columns as the table shows them, with their Chinese
// headings) and the name it proposes for it, after the stock and the
// indicator. `velmora-install show --csv` keeps its own fixed format
// (record_rows.h); this one is for the trader's spreadsheet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "os/os.h"
#include "os/result.h"
#include "readback/record_lookup.h"
#include "readback/record_pages.h"
#include "readback/record_rows.h"

namespace velmora {

// The 最近安装 cell of record `number`: kNewestInstallMark, kCorrectedMark
// or nothing.
using RecordMark = std::function<std::u16string(uint64_t number)>;

// The table's CSV: a heading line of kRecordColumnHeadings, then a line per
// record (number, day, value, the marks in words, `mark`'s cell), CR LF
// after each line; a field holding a comma, a quote or a line end is put in
// quotes with its quotes doubled. The bytes are UTF-8 after a byte-order
// mark: a spreadsheet on a Chinese system reads a file without one in the
// ANSI code page (GBK), but reads one with it as UTF-8 on any system, and
// UTF-8 holds every character a series or path may have.
std::string RecordTableCsvBytes(const RecordRows& table, const RecordMark& mark);

// The same table as text for the clipboard: tab-separated, a line ("\n")
// per record after the headings, as RecordRowsText but with `mark`'s cell.
std::u16string RecordTableText(const RecordRows& table, const RecordMark& mark);

// The CSV's first bytes, before the UTF-8 of its text.
inline constexpr char kCsvByteOrderMark[] = "\xEF\xBB\xBF";

enum class TableForm {
  kCsv,   // RecordTableCsvBytes' lines, as UTF-16: the file is kCsvByteOrderMark, then their UTF-8
  kText,  // RecordTableText's
};

// The same table of a surveyed file of any size, read once more a stretch
// at a time and handed to `sink` in pieces of whole lines, never held
// whole. Fails as RecordPages::Rows does (kRecordFileChangedText), or with
// kPassCancelledText; `control`'s progress counts the records written.
Error WriteRecordTable(Os& os, const std::shared_ptr<const RecordFileSurvey>& survey,
                       TableForm form, const RecordMark& mark,
                       const std::function<void(std::u16string_view)>& sink,
                       const PassControl& control = {});

// The file name proposed for the CSV of `file`: the stock as the charting
// programs prefix it, then the indicator (the signals_user_N folder or the
// series), ".csv": "sh600000_signals_user_7.csv", "sz000001_DZH_5abc.csv".
std::u16string StockCsvFileName(const StockRecordFile& file);

}  // namespace velmora
