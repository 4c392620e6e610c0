// The fixed texts of a table's look: why a cell is left out, which column
// was taken and why, the market rule, and why a table gives no source
// file. Chinese in the window's own wording, for the console and the
// window alike.
#pragma once

#include <string>
#include <string_view>

#include "tables/table_convert.h"

namespace velmora {

// "空单元格", "公式错误（#N/A 等），不当作 0", ...
const char16_t* LeftOutReasonText(LeftOutReason reason);
// "代码", "日期", "数值", "市场".
const char16_t* ColumnKindText(ColumnKind kind);
// "按表头", "表头以外只剩这一列", "按单元格的内容".
const char16_t* ColumnReasonText(ColumnReason reason);
// The rule for a code without a market.
inline constexpr char16_t kMarketRuleText[] =
    u"没有写明市场的代码按首位数字判断：6、9、5 开头是上海（sh），0、2、3、1 开头是深圳（sz），"
    u"其他数字开头的不写出";
// Why the table gives no source file; `look` names the columns where it
// matters.
std::u16string TableRefusalText(const TableLook& look);
// "逗号", "制表符", "分号".
const char16_t* SeparatorText(char16_t separator);

}  // namespace velmora
