// The fixed texts of an install: the completion box and the notices, the
// wait for another install and the lock, what a running command is doing.
// The texts are the system's own and stay exactly as they are.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/location_file.h"
#include "os/result.h"
#include "records/install_summary.h"
#include "install/import_progress.h"

namespace velmora {

inline constexpr char16_t kInstalledText[] =
    u"数据安装完毕。注意，同一日期下导入第一个数据！";
inline constexpr char16_t kInstalledCaption[] = u"重要提示";
inline constexpr char16_t kNoOrvaneFilesNotice[] =
    u"没有导入的文件，请先制作Orvane自定义数据";
inline constexpr char16_t kNoDzhFilesNotice[] =
    u"没有导入的文件，请先制作DZH自定义数据";

// Shown on the console and in the window while an install waits.
inline constexpr char16_t kWaitingForInstallText[] = u"另一个安装正在进行，等待中…";

// Printed by the check when an install runs beside it.
inline constexpr char16_t kInstallRunningNotice[] =
    u"注意：另一个安装正在进行，检查的结果可能随之改变";

// The refusal after waiting `limit` in vain.
std::u16string AnotherInstallRunningMessage(std::chrono::milliseconds limit);

// The system refused the install lock for a reason other than another
// install holding it: `error` is the OS layer's, which names the lock folder
// or file and why (os/lock_texts.h).
std::u16string InstallLockFailedMessage(const Error& error);

// What a running command is doing, as one line above the progress bar:
// "Orvane：正在读取源文件“5abc.txt”（第 1 个，共 3 个），已读 65,536 行；已新增 2,500 条记录".
std::u16string ActivityText(const InstallActivity& activity);

}  // namespace velmora
