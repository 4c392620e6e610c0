// The fixed texts of removing a record folder installs made
// (install/remove_series.h): why it cannot be removed, what goes, what
// went. Shared by the window and velmora-install.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Why a folder cannot be removed: each after the path it names and "：".
inline constexpr char16_t kSeriesNotThereReason[] = u"文件夹不存在";
inline constexpr char16_t kSeriesOutsideReason[] =
    u"不在大智慧的 userdata\\selfdata 或 Orvane 的 t0002\\signals 里，Velmora 只删除它安装时新建的系列文件夹";
inline constexpr char16_t kSeriesBothReason[] =
    u"大智慧和 Orvane 里都有这个名字的文件夹，请给出完整路径";
inline constexpr char16_t kSeriesNotMadeReason[] =
    u"不是 Velmora 安装时新建的文件夹（安装记录里没有还没撤销的安装新建过它），Velmora 不删除它";
inline constexpr char16_t kSeriesLinkReason[] =
    u"是链接（或连接点），Velmora 不跟着链接删除";
inline constexpr char16_t kSeriesSubfolderReason[] = u"是子文件夹，不是 Velmora 写的";
inline constexpr char16_t kSeriesForeignFileReason[] =
    u"不是记录文件（.dat），不是 Velmora 写的";
inline constexpr char16_t kSeriesNotJournaledReason[] =
    u"安装记录里没有哪次安装写过这个文件，不是 Velmora 写的";
inline constexpr char16_t kSeriesNotCreatedReason[] =
    u"这个文件在 Velmora 第一次写入之前就已经有了，不是 Velmora 新建的";
inline constexpr char16_t kSeriesValueChangedReason[] =
    u"安装改正过的数值又被改动了";
inline constexpr char16_t kSeriesBlocksChangedReason[] =
    u"内容与安装记录的校验值不同，已被其他程序改动";
// "有 16 字节不是安装写入的：文件长 56 字节，安装记录里的安装共写入 40 字节", or,
// shorter, that it was cut.
std::u16string SeriesLengthReason(uint64_t length, uint64_t journaled);
// "第 3 条记录（第 16 字节起）与安装记录不同，已被其他程序改动"
std::u16string SeriesRecordChangedReason(uint64_t record_index);
// "打不开：…"
std::u16string SeriesUnreadableReason(std::u16string_view message);
// More lines than are shown.
std::u16string SeriesMoreReasonsLine(uint64_t more);
inline constexpr size_t kSeriesReasonsShown = 20;

// "第 1、3 次安装"
std::u16string SeriesInstallsText(const std::vector<int>& installs);
// "2 个记录文件，共 10 条记录"
std::u16string SeriesAmountText(size_t files, uint64_t records);

// The outcome's first line, then the lines of the files.
std::u16string SeriesRefusedText(std::u16string_view name);
std::u16string SeriesDryRunText(std::u16string_view program, std::u16string_view name,
                                std::u16string_view amount);
std::u16string SeriesRemovedText(std::u16string_view program, std::u16string_view name,
                                 std::u16string_view amount);
std::u16string SeriesRemoveFileLine(std::u16string_view path, uint64_t length);
std::u16string SeriesRemoveFolderLine(std::u16string_view path);
std::u16string SeriesQuestionText(std::u16string_view program, std::u16string_view name,
                                  std::u16string_view folder, std::u16string_view amount);
// Before the installs that wrote into a folder (SeriesInstallsText).
inline constexpr char16_t kSeriesWrittenByLabel[] = u"写入它的安装：";
inline constexpr char16_t kSeriesCanRemoveText[] = u"可以删除";
inline constexpr char16_t kSeriesCannotRemoveText[] = u"不能删除";
// After a removal: what it means for undo.
inline constexpr char16_t kSeriesRemovedAfterText[] =
    u"这些记录已经不在了：撤销写入它们的安装时不再管它们；需要时重新安装源文件。";
// Stopped on the way.
std::u16string SeriesPartlyRemovedText(std::u16string_view name, size_t removed, size_t files);
std::u16string SeriesChangedSinceLine(std::u16string_view path);
std::u16string SeriesFileNotRemovedLine(std::u16string_view path, std::u16string_view message);
inline constexpr char16_t kSeriesRunAgainText[] =
    u"没有删完。关掉正在使用这些文件的程序后再删除一次，会接着删完。";

}  // namespace velmora
