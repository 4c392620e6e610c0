// The stock window's rows benchmark (velmora_bench --stock-rows): the
// record file of the show rows (10,000,000 records, 80 MB) opened as the
// 查看股票 window opens it, each way in a fresh process of its own: the
// whole table in memory (ReadRecordRows), and the survey with the rows read
// on demand (readback/record_pages.h). For each: the growth of the process's
// peak resident memory over its start, the time to the first screenful of
// rows, the longest single call the window makes on its own thread (a
// screenful of rows anywhere in the file), and the CSV and clipboard text
// written out. Targets: at most 64 MB, the first rows within 1 s, no call
// of the window's over 200 ms.
#pragma once

namespace velmora::bench {

inline constexpr char kStockRowsChildFlag[] = "--stock-rows-child";

// Runs the row and judges its targets; the benchmark's exit code (1 when a
// target is missed). `small`: a tenth of the records.
int RunStockRowsBench(bool small, bool keep);

// The child's side, called by main when argv[1] is kStockRowsChildFlag.
int StockRowsChildMain(int argc, char** argv);

}  // namespace velmora::bench
