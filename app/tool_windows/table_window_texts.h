// The fixed texts of the 整理表格 window beyond those of every tool window
// (tool_window_texts.h); the look itself is the engine's
// (TableResultLines), shared with `velmora-install table FILE --dry-run`.
#pragma once

namespace velmora {

inline constexpr char16_t kTableCaption[] = u"整理表格";
inline constexpr char16_t kTidyButtonText[] = u"整理";
inline constexpr char16_t kTableLookingText[] = u"正在查看表格……";
inline constexpr char16_t kNoTablesText[] =
    u"数据文件夹里没有等待整理的表格。\n把 .csv 表格拖到主窗口上，或放进数据文件夹后再打开本窗口。";
inline constexpr char16_t kTableBusyText[] =
    u"正在安装或进行另一项工作，现在不能整理表格。结束后请再打开本窗口。";
// Asked before 整理 replaces a source file of the same name.
inline constexpr char16_t kTableReplaceQuestionStart[] = u"数据文件夹里已有源文件 \"";
inline constexpr char16_t kTableReplaceQuestionEnd[] =
    u"\"。\n整理后用这个表格的数据替换它吗？\n\n选“否”什么也不写。";

}  // namespace velmora
