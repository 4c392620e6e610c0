/*
 * Builds the Chinese text of the install questions, the correction offer, its result and its
 * preview from plain values; nothing here touches a file or keeps state between calls. Each
 * builder starts or grows one string, and the multi-line ones join their lines through the same
 * helper. Counts come from a summary's totals while the single values come from its named lists,
 * which may be shorter, so a closing line tells the difference. The preview also hands back a flag
 * saying whether a correction would change a value.
 */
#include "check/install_look_texts.h"

#include <string_view>

#include "base/text_helpers.h"
#include "base/unicode.h"
#include "install/install_texts.h"
#include "os/os_texts.h"
#include "records/day_record_text.h"
#include "records/day_records.h"
#include "records/summary_texts.h"

namespace velmora {
namespace {

// The bits are those of a 32-bit float: 0x3FA00000 reads as 1.25.
std::u16string ValueOfBits(uint32_t bits) { return ShortestValueText(FloatFromBits(bits)); }

// The stock a record file is of: its name without the folder and ".dat".
std::u16string StockOfRecordFile(std::u16string_view path) {
  // Either slash ends the folder part; a path without one is taken whole.
  const size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  // The suffix must match in case, and a name that is just ".dat" is kept, so the result does not
  // become empty.
  if (name.size() > 4 && name.substr(name.size() - 4) == u".dat") name.remove_suffix(4);
  return std::u16string(name);
}

// "  “5abc.txt” 1_600000 2024-02-05：125 → 1.25"
std::u16string HeldValueLine(const NamedDay& day, RecordKeyKind keys) {
  return u"  “" + day.source_file + u"” " + StockOfRecordFile(day.record_file) + u" " +
         KeyText(day.key, keys) + u"：" + ValueOfBits(day.kept_bits) + u" → " +
         ValueOfBits(day.other_bits);
}

// `unit` brings its own leading space, since nothing is put between the number and it.
std::u16string MoreLine(uint64_t more, std::u16string_view unit) {
  return u"  另有 " + GroupedNumber(more) + std::u16string(unit);
}

// The break goes before a line, not after it, so the text has no trailing newline; an empty line
// is dropped, which lets callers pass a text that may have nothing to tell.
void AddLine(std::u16string& text, const std::u16string& line) {
  if (line.empty()) return;
  if (!text.empty()) text += u"\n";
  text += line;
}

// The values `correct` overwrote (or would), the first `named` of them:
// by the record file's path (`by_path`), or, in a box, by source file and
// stock.
void AddCorrectedLines(std::u16string& text, const InstallSummary& summary, size_t named,
                       bool by_path) {
  const std::vector<NamedDay>& corrected = summary.named.corrected;
  // Declared outside the loop because the remainder needs it: with 12 values corrected, 8 in the
  // list and `named` 5, it ends at 5 and the last line tells 7 more.
  size_t shown = 0;
  for (; shown < corrected.size() && shown < named; ++shown) {
    AddLine(text, by_path ? u"  " + CorrectedValueLine(corrected[shown], summary.keys)
                          : HeldValueLine(corrected[shown], summary.keys));
  }
  // The comparison also keeps the unsigned subtraction from wrapping.
  if (summary.total.values_corrected > shown) {
    AddLine(text, MoreLine(summary.total.values_corrected - shown, u" 个数值"));
  }
}

std::u16string RecordsAddedText(const InstallCounts& counts) {
  return GroupedNumber(counts.records_added) + u" 条记录（" + GroupedNumber(counts.files_added_to) +
         u" 个文件）";
}

}  // namespace

std::u16string UnexpectedFilesQuestion(const std::vector<FolderFinding>& unexpected) {
  std::u16string text = u"以下文件不会按预期安装：";
  for (const FolderFinding& finding : unexpected) text += u"\n\n" + finding.text;
  return text +
         u"\n\n仍然安装这些文件吗？选“是”照样安装它们；选“否”只安装其余的文件，这些文件改好名字后再安装。";
}

std::u16string FailingLinesQuestion(const FailingLines& lines) {
  std::u16string text = u"检查源文件发现 " + GroupedNumber(lines.count) +
                        u" 处会使安装中途停下的问题：\n";
  for (const CheckProblem& problem : lines.first) {
    text += u"\n“" + problem.source_file + u"”";
    if (problem.line_number > 0) {
      text += u"第 " + GroupedNumber(static_cast<uint64_t>(problem.line_number)) + u" 行";
    }
    text += u"：" + problem.message;
  }
  // `count` covers every problem while `first` is capped: 8 found and 5 named leaves 3.
  if (lines.count > lines.first.size()) {
    text += u"\n另有 " + GroupedNumber(lines.count - lines.first.size()) + u" 处";
  }
  return text +
         u"\n\n仍然安装吗？选“是”：出问题的行之前的数据会装入，安装在第一个出问题的行停下；"
         u"选“否”：不安装任何数据，打开“检查源文件”窗口查看每个问题，改好源文件后再安装。";
}

std::u16string SummaryBeforeCorrectionOffer(const InstallSummary& summary) {
  std::u16string text;
  AddLine(text, DaysAddedText(summary));
  AddLine(text, SummaryText(summary.label, summary.total));
  AddLine(text, RepeatedDaysText(summary));
  AddLine(text, OddCodesText(summary));
  return text;
}

std::u16string CorrectionOfferText(const InstallSummary& summary) {
  std::u16string text = summary.label + u"：" + GroupedNumber(summary.total.days_different) +
                        u" 个已有日期的数值和源文件不同，按“同一日期下导入第一个数据”保留了原数值"
                        u"（原数值 → 源文件的数值）：";
  const std::vector<NamedDay>& days = summary.named.different;
  for (const NamedDay& day : days) AddLine(text, HeldValueLine(day, summary.keys));
  // The list is shown in full, so the remainder is counted from its size.
  if (summary.total.days_different > days.size()) {
    AddLine(text, MoreLine(summary.total.days_different - days.size(), u" 个"));
  }
  return text +
         u"\n\n要用源文件的数值改正这些数值吗？选“是”改正它们（记入安装记录，可以撤销）；"
         u"选“否”保留原数值。";
}

std::u16string CorrectionComingText(const InstallSummary& summary) {
  return summary.label + u"：" + GroupedNumber(summary.total.days_different) +
         u" 个已有日期的数值和源文件不同，安装结束后和上面的一起改正。";
}

std::u16string CorrectionResultText(const InstallSummary& summary) {
  std::u16string text = summary.label + u"：";
  if (summary.total.values_corrected == 0) {
    text += u"没有需要改正的数值";
  } else {
    text += u"改正了 " + GroupedNumber(summary.total.values_corrected) + u" 个数值";
  }
  // Told also when no value was corrected, as a correction may just add records.
  if (summary.total.records_added > 0) text += u"，新增 " + RecordsAddedText(summary.total);
  AddCorrectedLines(text, summary, kNamedValuesInBox, false);
  return text;
}

std::u16string CorrectPreviewText(const std::vector<CommandResult>& outcomes, bool& any_change) {
  // Reset first, so a caller's earlier value cannot leak through.
  any_change = false;
  std::u16string text;
  for (const CommandResult& outcome : outcomes) {
    const InstallSummary& summary = outcome.summary;
    switch (outcome.outcome) {
      case CommandOutcome::kNoSourceFiles:
        AddLine(text, outcome.notice);
        // Goes on to the next outcome, whereas the `break`s below lead to the summary lines.
        continue;
      case CommandOutcome::kFailed: {
        std::u16string where;
        if (!outcome.source_file.empty()) {
          where = u"停在“" + outcome.source_file + u"”";
          if (outcome.line_number > 0) {
            where += u"第 " + GroupedNumber(static_cast<uint64_t>(outcome.line_number)) + u" 行";
          }
        }
        // A failed import may have no label; the colon is then dropped with it.
        AddLine(text, (summary.label.empty() ? std::u16string() : summary.label + u"：") +
                          u"没有查看完，" + where + u"（改正时也会停在这里）：" + outcome.error.message);
        // A correction would stop there too: what comes before is still told.
        break;
      }
      case CommandOutcome::kInstalled:
        break;
    }
    // Without a label the counts could not be tied to an import.
    if (summary.label.empty()) continue;
    if (summary.total.values_corrected == 0) {
      AddLine(text, summary.label + u"：没有需要改正的数值");
    } else {
      any_change = true;
      AddLine(text, summary.label + u"：将改正 " + GroupedNumber(summary.total.values_corrected) +
                        u" 个数值（原数值 → 源文件的数值）：");
      AddCorrectedLines(text, summary, kNamedCorrections, true);
    }
    // Added records are told apart and leave `any_change` as it is.
    if (summary.total.records_added > 0) {
      AddLine(text, summary.label + u"：另外将新增 " + RecordsAddedText(summary.total));
    }
  }
  return text;
}

}  // namespace velmora
