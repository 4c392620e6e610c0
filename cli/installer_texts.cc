/*
 * Builds the two longer texts of the console installer, each returned as a new UTF-16 string: the
 * usage, which is one fixed literal, and the progress line, which is put together from the
 * caller's words and counts. Neither function writes anything or keeps state, so showing the text
 * is left to the caller.
 */
#include "cli/installer_texts.h"

#include "base/unicode.h"

namespace velmora::cli {

// The pieces join into one literal, so each line carries its own \n, the last one too.
// Descriptions start after 12 columns, a Chinese character counting as two: "  undo 编号 " is
// 2+4+1+4+1. A name too long for that, such as --move-sources, stands alone with its description
// below. The exit codes at the end are typed in by hand; a change to kExitDone, kExitFailed or
// kExitUsage must be made here as well.
std::u16string UsageText() {
  return u"用法：\n"
         u"  velmora-install orvane | dzh | all [--location 文件] [--verbose]\n"
         u"  velmora-install check [--location 文件] [--verbose]\n"
         u"  velmora-install show 记录文件.dat [--csv]\n"
         u"  velmora-install show 股票代码 [--csv] [--location 文件]\n"
         u"  velmora-install undo [编号] [--dry-run | --move-sources] [--location 文件]\n"
         u"  velmora-install history [--location 文件]\n"
         u"  velmora-install correct orvane | dzh | all [--dry-run] [--location 文件]\n"
         u"  velmora-install table 表格文件 [--dry-run] [--replace] [--location 文件]\n"
         u"  velmora-install remove-series 系列名或路径 [--dry-run] [--location 文件]\n"
         u"  velmora-install --help | --version\n"
         u"\n"
         u"  orvane    安装名字以数字开头的源文件到 Orvane，并写出 \"DZH_\" 文本副本\n"
         u"  dzh       安装其余的源文件到大智慧\n"
         u"  all       一键安装：先 orvane，再 dzh\n"
         u"  check     按两种导入的方式读每个源文件，逐行报告问题（文件:行: 说明），\n"
         u"            不创建也不写入任何文件\n"
         u"  show      逐条列出一个记录文件（.dat）：日期和数值，按文件中的顺序，\n"
         u"            最后一行是条数、日期范围、重复或顺序颠倒的日期；只读不写\n"
         u"  show 股票代码\n"
         u"            代码写作 600000、sh600000 或 1_600000：在 Orvane 的每个 signals_user_N\n"
         u"            文件夹和大智慧的每个数据系列里找这只股票的记录文件，列出每个文件的\n"
         u"            条数和最后日期，再逐个列出；6 位代码两个市场都找\n"
         u"  --csv     show 输出 CSV（record,key,date,value,note），摘要写到 stderr\n"
         u"  undo      撤销最近一次还没有撤销的安装（再运行一次撤销再前一次）；\n"
         u"            --dry-run 只说明会做什么，不改动任何文件\n"
         u"  undo 编号 撤销 history 列出的那一次安装；较晚的安装又改动过同样的记录文件时，\n"
         u"            先撤销较晚的那一次\n"
         u"  --move-sources\n"
         u"            撤销后把这次安装仍在数据文件夹里的源文件（连同 DZH_ 副本）移到数据\n"
         u"            文件夹的“已撤销”文件夹里，名字前加上日期，下次安装就不会再装入；\n"
         u"            对已撤销的那一次（undo 编号 --move-sources）只移动文件\n"
         u"  history   列出安装记录，最新的在前\n"
         u"  correct   和安装一样，但已有日期的数值与源文件不同时，用源文件的数值改写；\n"
         u"            可以用 undo 撤销；--dry-run 只说明会做什么，不改动任何文件\n"
         u"  table     把表格程序存的表格（.csv，或不合源文件格式的 .txt）整理成源文件：\n"
         u"            写到数据文件夹（名字相同，扩展名 .txt），表格移到数据文件夹的“表格”\n"
         u"            文件夹里；先列出选用的列、前几行和留下未写的行。--dry-run 只列出，\n"
         u"            不写也不移动；已有同名源文件时要加 --replace 才替换\n"
         u"  remove-series\n"
         u"            删除 Velmora 安装时新建的一个系列文件夹：大智慧的系列（如 sh600000，\n"
         u"            由 sh600000.txt 这样的文件名装成）或 Orvane 的 signals_user_N，连同其中\n"
         u"            的记录文件；只有安装记录证明其中每个文件、每个字节都是 Velmora 写入的\n"
         u"            才删除，否则说明哪个文件、哪里不同，什么也不改。删除先记入安装记录，\n"
         u"            之后撤销写入它的安装时不再管这些文件；--dry-run 只列出会删除什么\n"
         u"  --location 文件\n"
         u"            使用这个位置文件，默认是程序旁边的 股软位置.ini\n"
         u"  --verbose 逐个列出待导入的文件（默认只显示个数）\n"
         u"  --log 文件\n"
         u"            把这次运行的输出也追加到这个文件（UTF-8，记事本可以打开），用于计划任务\n"
         u"  --help    也可以写成 -h、/? 或 help\n"
         u"\n"
         u"退出码：0 安装完毕、没有要安装的文件或已列出记录文件，1 导入失败、检查发现问题\n"
         u"或记录文件读不了，2 用法错误或日志文件打不开\n";
}

// Returns the line without \r or \n, so the caller places it. The length varies with the digits:
// when the rate falls from 65536 to 900 the line is two columns shorter, and a caller redrawing in
// place has to clear the rest. The counts are shown as passed, with no check that files_done stays
// within files_total.
std::u16string ProgressLineText(const std::u16string& doing, size_t files_done, size_t files_total,
                                uint64_t lines_per_second) {
  return doing + u"：文件 " + NumberToUtf16(files_done) + u"/" + NumberToUtf16(files_total) +
         u"，每秒 " + NumberToUtf16(lines_per_second) + u" 行";
}

}  // namespace velmora::cli
