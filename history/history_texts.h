// The fixed texts of the install history: the names of the buttons an
// install was run by, the states an install can be in, and the details of
// one install.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_texts.h"

namespace velmora {

// The buttons (and velmora-install's words for them), as the trader knows
// them.
inline constexpr char16_t kOneClickButtonName[] = u"一键安装";
inline constexpr const auto& kDzhButtonName = kDzhName;
inline constexpr const auto& kOrvaneButtonName = kOrvaneName;
inline constexpr char16_t kCorrectName[] = u"改正";
inline constexpr char16_t kUndoName[] = u"撤销";
inline constexpr char16_t kRemoveSeriesName[] = u"删除系列";

// The history with no entry yet, in the window and on the console.
inline constexpr char16_t kNoInstallsYetText[] = u"还没有安装记录";

// The states of an install.
inline constexpr char16_t kTakenBackState[] = u"已撤销";
inline constexpr char16_t kFailedState[] = u"失败";
inline constexpr char16_t kChangedNothingState[] = u"无改动";
inline constexpr char16_t kDamagedState[] = u"记录损坏";
inline constexpr char16_t kUnfinishedState[] = u"未完成";

// Days that are no longer to be read: the install's records are taken back
// (or not in their files any more).
inline constexpr char16_t kNoDaysShown[] = u"—";

// The list's column headings, in the order of HistoryItemFields.
inline constexpr char16_t kNumberHeading[] = u"编号";
inline constexpr char16_t kTimeHeading[] = u"时间";
inline constexpr char16_t kButtonHeading[] = u"按钮或命令";
inline constexpr char16_t kDaysHeading[] = u"新增日期";
inline constexpr char16_t kRecordsHeading[] = u"新增记录";
inline constexpr char16_t kRecordFilesHeading[] = u"记录文件";
inline constexpr char16_t kStateHeading[] = u"状态";

// "撤销第 3 次安装"
std::u16string UndoesInstallText(int number);

// The details of one install.
std::u16string DetailsTitleText(int number, std::u16string_view time, std::u16string_view button);
inline constexpr char16_t kDetailsSourceFilesHeading[] = u"源文件：";
inline constexpr char16_t kDetailsWhatWentInHeading[] = u"安装了什么：";
inline constexpr char16_t kDetailsFailureHeading[] = u"出错：";
inline constexpr char16_t kDetailsMovedHeading[] = u"撤销后移出数据文件夹的源文件：";
// The record folders a later removal took away with files of this install.
inline constexpr char16_t kDetailsRemovedSeriesHeading[] = u"后来删除的系列（其中的记录文件已不在）：";
// A removal's own item: "删除 …\sh600000（2 个记录文件）"
std::u16string RemovedSeriesText(std::u16string_view folders, uint64_t record_files);
// "第 7 次记录删除"
std::u16string RemovedByText(int removal);
inline constexpr char16_t kDetailsCorrectedHeading[] = u"改正的数值（原值 → 新值）：";
std::u16string DetailsRecordFilesHeading(uint64_t count);
std::u16string DetailsMoreFilesText(uint64_t more);
std::u16string DetailsMoreValuesText(uint64_t more);
inline constexpr char16_t kDetailsNoneText[] = u"无";
// "…\\1_600000.dat：新增 2 条记录，改正 1 个数值"
std::u16string DetailsRecordFileLine(std::u16string_view path, bool created, uint64_t records,
                                     uint64_t corrected);

// What one install of the history's list put in: "新增 4 条记录，改正 1 个数值
// （2 个记录文件）", the values only when there are some; then its days and
// its source files after these labels.
std::u16string HistoryAmountText(uint64_t records, uint64_t values, uint64_t record_files);
inline constexpr char16_t kHistoryDaysLabel[] = u"日期：";
inline constexpr char16_t kHistorySourcesLabel[] = u"源文件：";

}  // namespace velmora
