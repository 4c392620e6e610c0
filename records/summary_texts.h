// The texts of an install's counts: the summary the completion box, the
// console and each journal entry give, the days added and skipped, the
// values corrected, a dry run's outcome. The texts are the system's own and
// stay exactly as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_texts.h"
#include "records/day_record_text.h"
#include "records/install_summary.h"

namespace velmora {

// The names the summary and the journal give the two imports.
inline constexpr const auto& kOrvaneImportLabel = kOrvaneName;
inline constexpr const auto& kDzhImportLabel = kDzhName;

// One paragraph for `label` (a program's name or a source file's):
// "Orvane：新增 2,500 条记录（1,000 个文件）；已有日期跳过 12 条，其中 3 条数值不同",
// saying plainly when nothing new went in; `failed`: the command stopped at
// a failure, so nothing new is not "every day is there already".
std::u16string SummaryText(std::u16string_view label, const InstallCounts& counts,
                           bool failed = false);

// The counts of the summary's source file `index`; `failed`: the command
// stopped at a failure, in its last source file.
std::u16string SourceFileSummaryText(const InstallSummary& summary, size_t index, bool failed);

// How many dates of the records added a summary names one by one; with
// more, the first and the last.
inline constexpr size_t kDaysNamedOneByOne = 5;

// The days of the records added, or nothing when none was:
// "Orvane：新增 2024-02-05 的记录（50 只股票）",
// "Orvane：新增 3 个日期的记录：2024-02-05（50 只股票）、…",
// "Orvane：新增 25 个日期的记录，从 2024-01-02 到 2024-02-05".
std::u16string DaysAddedText(const InstallSummary& summary);

// The days skipped with another value than the record file held, by name
// (source file, stock, date, both values), then how many more; nothing
// when there was none.
std::u16string DifferentDaysText(const InstallSummary& summary);
// The days a source file gave twice for one stock, the same way.
std::u16string RepeatedDaysText(const InstallSummary& summary);
// The lines installed with a code that is not six digits or a market digit
// that is not 0 or 1: the first few by source file, line and record file,
// then how many more.
std::u16string OddCodesText(const InstallSummary& summary);

// The whole summary, one line each: the days added, the counts, the days
// skipped with another value, the days given twice.
std::u16string InstallSummaryText(const InstallSummary& summary, bool failed = false);

// One value `correct` overwrote: "改正 D:\…\1_600000.dat 2017-08-07：12.5 → 1.25".
std::u16string CorrectedValueLine(const NamedDay& day, RecordKeyKind keys);
// After the first kNamedCorrections of them.
std::u16string MoreCorrectedText(uint64_t more);

// A dry run of an install or `correct`: before its outcomes, and in place of
// each command's completion text, which it never shows.
inline constexpr char16_t kDryRunHeading[] =
    u"试运行：下面是这次会装入和改正的内容，没有改动任何文件";
// "试运行：Orvane 将会新增 2 条记录（1 个文件），改正 1 个数值；没有改动任何文件"
std::u16string DryRunOutcomeText(std::u16string_view label, const InstallCounts& counts);

}  // namespace velmora
