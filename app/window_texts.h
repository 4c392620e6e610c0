// The fixed texts only the window shows: its lower memo with no file
// waiting, the note when it is closed during an install, and the reason it
// gives Windows for holding off a shutdown. The texts are the system's own
// and stay exactly as they are.
#pragma once

namespace velmora {

// The window's lower memo at start-up when no file waits: 19 blanks and 35
// hyphens, then the notice with 5 blanks before it and 1 after.
inline constexpr char16_t kNoWaitingFilesRule[] = u"                   -----------------------------------";
inline constexpr char16_t kNoWaitingFilesNotice[] = u"     没有待导入的文件，请制作自定义数据 ";

// Added to the lower memo when the window is closed during an install, which
// is not broken off: the window closes by itself once the install has ended.
inline constexpr char16_t kClosingNote[] = u"正在完成本次安装，安装结束后窗口自动关闭……";

// Shown by Windows when it is shut down or the user logs off during an
// install.
inline constexpr char16_t kShutdownBlockReason[] = u"正在安装数据，请等安装结束后再关机。";

}  // namespace velmora
