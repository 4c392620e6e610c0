// The wording of the look before an install and of the offer after it
// (check/install_look.h): the question about the files that will not
// install as their names suggest, the question about the lines that would
// stop the install, the offer to correct the values an install kept, what
// a `correct` changed, and what its dry run would change. Shown by the
// window; plain text, so that it is tested natively.
#pragma once

#include <string>
#include <vector>

#include "check/folder_findings.h"
#include "check/install_look.h"
#include "install/import_commands.h"
#include "records/install_summary.h"

namespace velmora {

// The caption of the look's questions, the one the program-folder question
// has too.
inline constexpr char16_t kLookCaption[] = u"安装前检查";

// Each finding's line, then whether to install those files all the same; 否
// (the default) installs the others only.
std::u16string UnexpectedFilesQuestion(const std::vector<FolderFinding>& unexpected);

// The first failing lines, each with its file and line, how many there are
// in all, and what 是 and 否 do.
std::u16string FailingLinesQuestion(const FailingLines& lines);

// One summary's lines as the completion box shows them, without the named
// days held with another value: the offer below names those itself.
std::u16string SummaryBeforeCorrectionOffer(const InstallSummary& summary);

// How many of the values held the offer and the results name one by one.
inline constexpr size_t kNamedValuesInBox = 5;

// The offer after an install that kept other values than its source files':
// the first of them old → new, how many in all, and what 是 and 否 do.
std::u16string CorrectionOfferText(const InstallSummary& summary);

// Below an outcome whose values will be corrected with the earlier one's.
std::u16string CorrectionComingText(const InstallSummary& summary);

// The caption of the correction's boxes and window.
inline constexpr char16_t kCorrectCaption[] = u"改正数值";

// What one import of a `correct` changed: how many values (and records
// added), the first values old → new, how many more.
std::u16string CorrectionResultText(const InstallSummary& summary);
// After the results: how to take the correction back.
inline constexpr char16_t kCorrectionUndoHint[] =
    u"改正记在安装记录里，可以用系统菜单的“撤销上次安装…”撤销。";

// What a dry run of `correct` found, for the 改正数值 window: for each
// import the values that would change, old → new (its first
// kNamedCorrections), and the records it would add; a failed import's
// message with its file and line. `any_change` is set when the dry run
// would change a value.
std::u16string CorrectPreviewText(const std::vector<CommandResult>& outcomes, bool& any_change);

}  // namespace velmora
