// The fixed texts of the 删除系列 window beyond those of every tool window
// (tool_window_texts.h); what each folder holds and why it can or cannot
// go are the engine's (install/remove_series_texts.h), shared with
// `velmora-install remove-series`.
#pragma once

namespace velmora {

inline constexpr char16_t kSeriesCaption[] = u"删除系列";
inline constexpr char16_t kRemoveSeriesButtonText[] = u"删除";
inline constexpr char16_t kSeriesLookingText[] = u"正在查看安装新建的系列……";
inline constexpr char16_t kNoSeriesText[] =
    u"没有可以查看的系列：安装记录里还没撤销的安装都没有新建过系列文件夹（大智慧的系列或 Orvane 的 signals_user_N），或者它们已经不在了。";
inline constexpr char16_t kSeriesBusyText[] =
    u"正在安装或进行另一项工作，现在不能删除系列。结束后请再打开本窗口。";

}  // namespace velmora
