/*
 * Maps the conversion's enum values and the separator character to fixed Chinese wording. The
 * switches over enums have no default, so a compiler that warns of unhandled enumerators can point
 * out a newly added one; a value outside the enum gets an empty text. Only TableRefusalText builds
 * a string, since one refusal lists the table's own headers.
 */
#include "tables/table_texts.h"

namespace velmora {

const char16_t* LeftOutReasonText(LeftOutReason reason) {
  switch (reason) {
    case LeftOutReason::kEmptyValue: return u"数值是空单元格";
    case LeftOutReason::kErrorValue: return u"数值是公式错误（#N/A、#DIV/0!、#VALUE! 等），不当作 0 写出";
    case LeftOutReason::kTextValue: return u"数值不是数字";
    case LeftOutReason::kPercentValue:
      return u"数值带百分号，而这一列其他数值不带：不知道是否要去掉百分号，请统一这一列的格式";
    case LeftOutReason::kValueOutOfRange: return u"数值超出单精度浮点数的范围";
    case LeftOutReason::kNotACode: return u"不是股票代码（1 到 6 位数字，可带 sh、sz 或 .SH、.SZ）";
    // These digits repeat the rule of MarketOfFirstDigit and kMarketRuleText, so change all three
    // together.
    case LeftOutReason::kUnknownMarket:
      return u"代码没有写明市场，首位数字也判断不出（上海 6、9、5；深圳 0、2、3、1）";
    case LeftOutReason::kBadMarket: return u"市场不是上海或深圳，或与代码写明的市场不同";
    case LeftOutReason::kNotADate:
      return u"不是日期（可写作 2024/1/5、2024-1-5、2024年1月5日 或 20240105）";
  }
  return u"";
}

const char16_t* ColumnKindText(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kCode: return u"代码";
    case ColumnKind::kDate: return u"日期";
    case ColumnKind::kValue: return u"数值";
    case ColumnKind::kMarket: return u"市场";
  }
  return u"";
}

const char16_t* ColumnReasonText(ColumnReason reason) {
  switch (reason) {
    case ColumnReason::kHeader: return u"按表头";
    case ColumnReason::kOnlyOther: return u"表头以外只剩这一列";
    case ColumnReason::kContent: return u"按单元格的内容";
  }
  return u"";
}

std::u16string TableRefusalText(const TableLook& look) {
  switch (look.refusal) {
    case TableRefusal::kNone: return u"";
    case TableRefusal::kEmpty: return u"表格是空的";
    case TableRefusal::kNoColumns:
      return u"找不到代码、日期和数值三列：请给各列加上表头“代码”“日期”“数值”";
    case TableRefusal::kManyValues: {
      std::u16string names;
      for (const std::u16string& name : look.candidates) {
        // The mark goes only between names: headers A and B give “A”、“B”.
        if (!names.empty()) names += u"、";
        names += u"“" + name + u"”";
      }
      return u"有几列都可能是数值（" + names +
             u"），不知道写出哪一列：请把要安装的一列的表头改为“数值”，或删去其余的列";
    }
    // The text says the reasons stand above, so it has to be shown after the left-out cells.
    case TableRefusal::kNoRecords: return u"没有一行可以写出：每一行都留下未写（原因见上）";
  }
  return u"";
}

const char16_t* SeparatorText(char16_t separator) {
  switch (separator) {
    case u',': return u"逗号分隔";
    case u';': return u"分号分隔";
    // Any other character is told as a tab, which is also DetectSeparator's fallback.
    default: return u"制表符分隔";
  }
}

}  // namespace velmora
