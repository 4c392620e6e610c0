// What a failure means to the user, in Chinese: the paragraph that follows
// the error's own message in the window's error box and on the console.
//
// It says where the install stopped (source file and line), what was
// already installed and what was not, what to do, and, where the offending
// text shows one, the likely cause: a column too many or too few, a comma
// as the decimal sign, a percent sign, a spreadsheet error value, full-width
// digits, a stock code that lost its leading zeros, a date in the wrong
// form, a record file held by a charting program, a source file held by
// another program, a full disk, a denied file or folder. A cause of the
// system's (the OS code of the failure) gets its own next step: free the
// disk, close the program, check the rights. Pure: everything comes in as
// plain values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/location_file.h"
#include "install/import_commands.h"
#include "undo/undo.h"

namespace velmora {

// Who reads the explanation. The window reads the location file only at
// start-up, so a mended setting needs a restart there; the console
// installer reads it on every run.
enum class Audience { kWindow, kConsole };

// The paragraph for a failed command (`result.outcome` is kFailed).
// `decimal_separator` is the user's setting the values were read with.
std::u16string ExplainFailure(const CommandResult& result, char16_t decimal_separator,
                              Audience audience);

// The paragraph for a failed undo (`result.status` is kFailed): what was
// changed, the likely cause when the system refused a file (held by a
// charting program, denied, a full disk, a folder gone), and how running
// it again completes it. Empty for any other outcome.
std::u16string ExplainUndoFailure(const UndoResult& result, Audience audience);

// An undo's outcome as the window's box and the console give it: its
// message, then, for a failure, the explanation as its own paragraph.
std::u16string UndoOutcomeText(const UndoResult& result, Audience audience);

// The paragraph for a location file that is missing (console only: the
// window's box for it is the system's own) or could not be read.
std::u16string ExplainLocationFailure(const LocationFile& location, Audience audience);

// The likely causes the offending text of a failed source line shows, one
// sentence each, most telling first; empty when none is recognised.
std::vector<std::u16string> KnownCauses(const CommandResult& result, char16_t decimal_separator);

// The check's one line after a problem it found at `result` (a failure the
// install would meet there): the likely causes, or what the field has to
// look like, in the same words as the failure's paragraph; without what an
// install did, as the check installs nothing, and without the copy's
// sentence, as the check tells a copy's problems at its numbered file (a
// copy it reads itself has lost that file). Empty when the problem's own
// message is all there is to say.
std::u16string ExplainCheckProblem(const CommandResult& result, char16_t decimal_separator);

}  // namespace velmora
