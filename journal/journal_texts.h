// The journal's fixed texts: the comment at the head of every entry, and
// the messages of a journal that cannot be begun or continued. The texts
// are the system's own and stay exactly as they are.
#pragma once

#include <string>
#include <string_view>

#include "os/result.h"

namespace velmora {

// The comment at the head of every journal entry, for the person reading it.
inline constexpr char16_t kJournalExplanation[] =
    u"# 这是 Velmora 的安装记录，每次安装（和每次撤销）一个文件，供 velmora-install undo 和 history 使用，请勿修改。\n"
    u"# 记录目录 行：Orvane 或 大智慧、下面的 文件 行所在的文件夹（在 t0002\\signals 或 userdata\\selfdata 里）。"
    u"文件 行：安装前长度+追加的字节数（前面有 * 是新建的文件）、追加的每条记录的摘要（每条 4 字节，base64）、文件名（不含 .dat）。\n"
    u"# 改写 行（correct）：位置、日期、原数值、新数值（单精度位模式）。数值不同 行：日期、保留的数值、跳过的数值、路径。\n";

// How the journal keeps its steps whole, after the lines above.
inline constexpr char16_t kJournalStepsExplanation[] =
    u"# 开始 行：这个源文件的第几个记录文件开始写入（它前面的都已写完）；写完 行：这个源文件的记录文件都已写完。新建记录文件 行：安装马上要新建的记录文件。"
    u"校验 行：它前面这一段的摘要（base64），用来发现没有写完或被改动的记录。字段里的控制字符和 % 写成 %XX。\n";

// The journal cannot be begun: the install does not start.
std::u16string JournalNotStartedMessage(std::u16string_view path, const Error& error);

// The journal cannot be continued: the install stops before the next change.
std::u16string JournalStoppedMessage(std::u16string_view path, std::u16string_view reason);

}  // namespace velmora
