// The fixed texts of the install history window (安装记录) beyond those of
// every tool window (tool_window_texts.h) and the list's headings
// (history/history_texts.h).
#pragma once

#include "history/history_texts.h"

namespace velmora {

inline constexpr char16_t kHistoryCaption[] = u"安装记录";
inline constexpr char16_t kUndoThisInstallButtonText[] = u"撤销此次安装…";
// The details pane before the list has been read, and with nothing chosen.
inline constexpr char16_t kHistoryReadingText[] = u"正在读取安装记录……";
inline constexpr char16_t kHistoryChooseText[] = u"在上面的列表中选一次安装，这里显示它安装了什么。";
inline constexpr const auto& kHistoryEmptyText = kNoInstallsYetText;

}  // namespace velmora
