// The console installer's own texts: its usage, each usage error, and the
// progress line it keeps on a terminal. The texts are the program's own
// and stay exactly as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::cli {

// The text of --help, also shown after a usage error.
std::u16string UsageText();

// The usage errors; those that end in a space are followed by the word
// refused, in quotes.
inline constexpr char16_t kLocationTwiceText[] = u"--location 只能给一次";
inline constexpr char16_t kLocationPathMissingText[] = u"--location 后面缺少位置文件的路径";
inline constexpr char16_t kLogTwiceText[] = u"--log 只能给一次";
inline constexpr char16_t kLogPathMissingText[] = u"--log 后面缺少日志文件的路径";
inline constexpr char16_t kCommandMissingText[] = u"缺少命令（orvane、dzh、all、check、show、undo、history、correct 或 table）";
inline constexpr char16_t kCorrectTargetMissingText[] = u"correct 后面缺少 orvane、dzh 或 all";
inline constexpr char16_t kDryRunMisplacedText[] = u"--dry-run 只用于 undo、correct 和 table";
inline constexpr char16_t kTableFileMissingText[] = u"table 后面缺少表格文件（.csv 或 .txt）的路径";
inline constexpr char16_t kSeriesFolderMissingText[] =
    u"remove-series 后面缺少系列文件夹的名字或路径（大智慧的系列名，或 signals_user_N）";
inline constexpr char16_t kReplaceMisplacedText[] = u"--replace 只能和 table 一起用";
inline constexpr char16_t kShowFileMissingText[] = u"show 后面缺少记录文件（.dat）的路径";
inline constexpr char16_t kCsvMisplacedText[] = u"--csv 只能和 show 一起用";
inline constexpr char16_t kUnknownOptionText[] = u"未知的选项 ";
inline constexpr char16_t kSecondRecordFileText[] = u"show 只能列出一个记录文件，多余的是 ";
inline constexpr char16_t kUnknownCommandText[] = u"未知的命令 ";
inline constexpr char16_t kSecondCommandText[] = u"只能给一个命令，多余的是 ";

// What the command is doing while it runs, one line kept on a terminal:
// "正在安装：文件 3/10，每秒 65536 行".
inline constexpr char16_t kCheckingText[] = u"正在检查";
inline constexpr char16_t kInstallingText[] = u"正在安装";
std::u16string ProgressLineText(const std::u16string& doing, size_t files_done, size_t files_total,
                                uint64_t lines_per_second);

}  // namespace velmora::cli
