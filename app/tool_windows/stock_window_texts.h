// The fixed texts of the 查看股票 window and its chart. The texts of the
// table, the lookup and the files found are the engine's
// (readback/lookup_texts.h), shared with `velmora-install show`.
#pragma once

namespace velmora {

inline constexpr char16_t kStockWindowCaption[] = u"查看股票";
inline constexpr char16_t kStockCodeLabel[] = u"股票代码：";
inline constexpr char16_t kFindButtonText[] = u"查找";
inline constexpr char16_t kSaveCsvButtonText[] = u"另存为 CSV…";
// Shown while the lookup or the reading of a file runs on the worker.
inline constexpr char16_t kLookingUpText[] = u"正在查找…";
inline constexpr char16_t kReadingFileText[] = u"正在读取记录文件…";
// The main window is installing, or running another job.
inline constexpr char16_t kStockBusyText[] = u"正在安装或进行其他操作，请等它结束后再试一次。";
// The files list's columns.
inline constexpr const char16_t* kStockFileColumnHeadings[] = {u"程序", u"文件夹或数据系列",
                                                               u"记录数", u"最后日期", u"文件"};
// The chart.
inline constexpr char16_t kChartNothingText[] = u"没有可以画出的记录";
inline constexpr char16_t kChartValueLegend[] = u"数值";
// "最近一次安装（第 3 次，2026-12-25 18:30:00）的日期"
inline constexpr char16_t kChartMarkedLegendBefore[] = u"最近一次安装（第 ";
inline constexpr char16_t kChartMarkedLegendAfter[] = u"）装入的日期";
// When that install corrected values too, or only corrected them.
inline constexpr char16_t kChartMarkedCorrectedLegendAfter[] = u"）装入或改正的日期";
inline constexpr char16_t kChartCorrectedLegendAfter[] = u"）改正的日期";
// 复制 found no memory for the whole table.
inline constexpr char16_t kCopyNoMemoryText[] =
    u"无法复制：表格太大，没有足够的内存。可以用“另存为 CSV…”把它保存成文件。";
// The save failed: the path and the system's reason follow.
inline constexpr char16_t kSaveCsvFailedText[] = u"没有保存 CSV 文件：";
inline constexpr char16_t kSaveCsvSavedText[] = u"已保存 CSV 文件：";

}  // namespace velmora
