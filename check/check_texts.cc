/*
 * Words what the check says, in Chinese, from values its callers have already worked out. The
 * functions keep no state and do not test whether a text applies; they only choose between
 * wordings by a flag, a zero count or an empty argument. Full paths go through PathForDisplay
 * before they are quoted. Some results are whole sentences, while the counts of warnings and of
 * findings are tails that begin with punctuation and are appended to the summary sentence.
 */
#include "check/check_texts.h"

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "config/config_texts.h"
#include "config/record_folders.h"
#include "os/os.h"
#include "records/day_record_text.h"
#include "source/source_names.h"

namespace velmora {
namespace {

// A file or folder name as the findings quote it.
std::u16string Named(std::u16string_view name) { return u"“" + std::u16string(name) + u"”"; }

}  // namespace

// The 8 is part of the sentence and is not taken from kDayRecordSize, so the two have to agree. A
// size of 20, for example, is two records and 4 bytes over.
std::u16string CheckBrokenRecordFileMessage(std::u16string_view path, uint64_t size) {
  return u"记录文件 \"" + PathForDisplay(path) + u"\" 的长度为 " + NumberToUtf16(size) +
         u" 字节，不是8的整数倍，文件可能已损坏，安装会在此文件停止";
}

std::u16string CheckUnsafeFileNameMessage(std::u16string_view field_label,
                                          std::u16string_view field) {
  // The characters listed here are wording only: the test that refuses a field is made elsewhere,
  // and a change there has to be repeated in this sentence.
  return std::u16string(field_label) + u" \"" + ShownField(field) +
         u"\" 含有文件名中不允许的字符（\\ / : * ? \" < > | 或控制字符），安装会在此行停止";
}

std::u16string CheckSummaryText(uint64_t files, uint64_t accepted_lines, uint64_t skipped_lines,
                                uint64_t problems, uint64_t header_lines) {
  std::u16string text = u"检查完毕：源文件 " + GroupedNumber(files) + u" 个，接受 " +
                        GroupedNumber(accepted_lines) + u" 行，跳过 " + GroupedNumber(skipped_lines) +
                        u" 行（不足8个字符或第3个字符不是数字）";
  // The header part goes in before the closing problem count, so the sentence still ends with the
  // problems. That count is given even when it is 0, while a header count of 0 leaves no trace.
  if (header_lines > 0) text += u"，表头 " + GroupedNumber(header_lines) + u" 行（列名，不是数据）";
  return text + u"，发现 " + GroupedNumber(problems) + u" 个问题";
}

std::u16string DifferentValueWarning(std::u16string_view path, std::u16string_view date,
                                     float kept, float skipped) {
  return u"记录文件 \"" + PathForDisplay(path) + u"\" 已有 " + std::u16string(date) + u" 的数值 " +
         ShortestValueText(kept) + u"，此行的数值 " + ShortestValueText(skipped) +
         u" 不会安装（同一日期只保留第一次导入的数值）";
}

std::u16string SharedUserFolderWarning(const std::vector<std::u16string>& names,
                                       std::u16string_view user_folder) {
  std::u16string listed;
  for (const auto& name : names) {
    // The separator goes before each name but the first, so two names read "a、b". The names must
    // come in list order, because the sentence says that the first one wins.
    if (!listed.empty()) listed += u"、";
    listed += name;
  }
  return listed + u" 都安装到 \"" + PathForDisplay(user_folder) +
         u"\"：同一只股票的同一日期，按此顺序先列出的文件的数值生效，后面文件的这一天被跳过";
}

std::u16string NoAcceptedLineWarning(uint64_t lines) {
  return u"有 " + NumberToUtf16(lines) +
         u" 行，但没有一行被接受（不足8个字符或第3个字符不是数字），不会安装任何数据";
}

std::u16string OddMarketWarning(std::u16string_view market, std::u16string_view record_name) {
  return u"市场代码" + Named(ShownField(market)) + u"不是 0（深圳）或 1（上海），仍会装进记录文件" +
         Named(record_name) + u"，看盘软件不会把它当作这只股票的数据：第 1 位请写 0 或 1";
}

std::u16string OddCodeWarning(std::u16string_view code, std::u16string_view record_name) {
  return u"股票代码" + Named(ShownField(code)) + u"不是 6 位数字，仍会装进记录文件" +
         Named(record_name) +
         u"，看盘软件不会把它当作一只股票的数据：代码一列请设为“文本”格式，保留前面的 0（000001 不能变成 1）";
}

std::u16string RepeatedDayWarning(int first_line, std::u16string_view record_name,
                                  std::u16string_view date, float first_value, float value,
                                  bool same) {
  std::u16string text = u"与第 " + NumberToUtf16(first_line) + u" 行是同一只股票的同一日期（" +
                        std::u16string(record_name) + u"，" + std::u16string(date) + u"）";
  if (same) return text + u"，数值也相同：只安装一次";
  return text + u"：只安装第 " + NumberToUtf16(first_line) + u" 行的数值 " +
         ShortestValueText(first_value) + u"，此行的数值 " + ShortestValueText(value) +
         u" 不会安装（同一日期只保留第一次导入的数值）";
}

std::u16string UntoldWarningsLine(uint64_t untold, std::u16string_view kind) {
  // `kind` follows the word for lines directly, so each kind text must read on from it as a
  // phrase. With 150 lines of a kind and 100 told, `untold` is 50.
  return u"另有 " + NumberToUtf16(untold) + u" 行" + std::u16string(kind) + u"，没有逐行列出";
}

std::u16string CheckWarningsCountText(uint64_t warnings) {
  return u"，另有 " + NumberToUtf16(warnings) + u" 个警告（不影响退出码）";
}

std::u16string ProgramFolderFindingText(std::u16string warning, FolderSetting setting,
                                        std::u16string_view made, std::u16string_view parent) {
  // Any setting other than kOrvaneDir is worded as the DZH folder, so a further folder setting
  // would need its own case here.
  const bool orvane = setting == FolderSetting::kOrvaneDir;
  const std::u16string line = NumberToUtf16(LocationLineNumber(setting));
  const std::u16string own = orvane ? kOrvaneOwnFolder : kDzhOwnFolder;
  std::u16string text = std::move(warning) + u"：安装会新建 \"" + PathForDisplay(made) + u"\"，" +
                        (orvane ? kOrvaneName : kDzhName) + u"不会读那里。";
  // A non-empty `parent` means the line goes one level too deep, and the folder to write instead
  // can be named outright. Without it the text can only describe the folder to look for.
  if (!parent.empty()) {
    return text + u"第 " + line + u" 行写的是 " + own + u" 文件夹本身，请改为它上一级的文件夹 \"" +
           PathForDisplay(parent) + u"\"";
  }
  return text + u"请把第 " + line + u" 行改为里面有 " + own + u" 文件夹的那个文件夹";
}

std::u16string NotReadFindingText(std::u16string_view name, bool spreadsheet) {
  const std::u16string not_read = Named(name) + u"不是 .txt 文件，不会安装：";
  // A spreadsheet holds data that can be saved again as text, so the steps in Excel are given. For
  // other files it is open whether they are data, so the text offers both ways out: save as .txt
  // or move the file away.
  if (spreadsheet) {
    return not_read +
           u"请在 Excel 里打开它，“文件”→“另存为”，保存类型选“文本文件(制表符分隔)(*.txt)”，"
           u"保存到数据文件夹";
  }
  return not_read + u"自定义数据要保存为 .txt 文本文件；不是数据的文件请移出数据文件夹";
}

std::u16string OddNumberFindingText(std::u16string_view name, std::u16string_view user_folder) {
  return Named(name) + u"会装入 Orvane 的 " + std::u16string(user_folder) +
         u"：文件名开头的数字是 Orvane 的指标编号，应是 1 到 999、不以 0 开头的数"
         u"（例如 5资金流向.txt 装入 signals_user_5）。请把文件改名，以一个没有用过的指标编号开头";
}

std::u16string StockCodeNameFindingText(std::u16string_view name, std::u16string_view made,
                                        bool numbered) {
  // `numbered` decides how `made` is read: as an Orvane user folder, put in as it stands, or as
  // the name of a DZH series, put in quotes.
  return Named(name) + u"的名字像一只股票的代码，但它会" +
         (numbered ? u"装入 Orvane 的 " + std::u16string(made)
                   : u"装成大智慧里名为" + Named(made) + u"的一项数据") +
         u"：一个数据文件是一个指标，每行一只股票一天。请把各只股票的数据放进同一个文件，"
         u"用指标的名字命名（例如 资金流向.txt，或装入 Orvane 的 5资金流向.txt）";
}

std::u16string DoubledExtensionFindingText(std::u16string_view name, std::u16string_view series,
                                           std::u16string_view mended) {
  // Two names are quoted besides the file's own: the series it would become now and the file name
  // to change to. For 资金流向.txt.txt the latter would be 资金流向.txt.
  return Named(name) + u"的名字多了一个扩展名，会装成大智慧里名为" + Named(series) +
         u"的一项数据：请把文件改名为" + Named(mended) +
         u"（资源管理器不显示扩展名时，改名容易多写一个 .txt）";
}

std::u16string StaleCopyFindingText(std::u16string_view name, std::u16string_view source) {
  return Named(name) + u"是" + Named(source) + u"的大智慧副本，但" + Named(source) +
         u"已不在数据文件夹里：每次安装大智慧都会再装一次这个副本。不再需要时请删除它"
         u"（已经装入的数据不受影响）";
}

std::u16string WaitingFilesCountText(size_t files, std::u16string_view source_dir) {
  return u"待导入的文件 " + NumberToUtf16(files) + u" 个（" + PathForDisplay(source_dir) + u"）";
}

std::u16string WaitingFilesHeading(std::u16string_view source_dir) {
  // Ends in a colon because the names follow, each as a line of its own.
  return u"待导入的文件（" + PathForDisplay(source_dir) + u"）：";
}

std::u16string CheckFindingsCountText(uint64_t findings) {
  // Says that the findings stand at the front, which holds only while WriteCheckReport gives them
  // out before the source problems.
  return u"；文件夹和文件的警告 " + NumberToUtf16(findings) + u" 个（列在最前面，不影响退出码）";
}

}  // namespace velmora
