// The program's message boxes, every one it shows: the information box of
// the start-up and of a finished import, the warning box, the yes-or-no
// question, and the standard error box that reports every failure.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora {

// Every box with an owner is shown on a thread of its own while this thread
// keeps handling its messages, and its answer comes back as soon as a
// button is pressed: the window never waits for the box to be taken down
// (Wine, for one, may wait up to 2 s for the window manager to confirm
// that a closed box has gone). The owner is disabled meanwhile, as for any
// modal box. A box without an owner belongs to no window.

// A modal box with the information icon and one OK button.
void ShowInformationBox(HWND owner, std::u16string_view text, std::u16string_view caption);

// A modal box with the warning icon and one OK button.
void ShowWarningBox(HWND owner, std::u16string_view text, std::u16string_view caption);

// The icon of a yes-or-no question.
enum class QuestionIcon { kQuestion, kWarning };
// A modal box with `icon` and the buttons 是 and 否, 否 the default. True
// when the user chose 是.
bool AskYesOrNo(HWND owner, std::u16string_view question, std::u16string_view caption,
                QuestionIcon icon);
// The same box with 是 the default: for a question whose 是 writes nothing.
bool AskYesOrNoDefaultYes(HWND owner, std::u16string_view question,
                          std::u16string_view caption, QuestionIcon icon);

// The standard error box: error icon, OK, owned by the thread's active
// window, captioned with ApplicationTitle(), the text from ErrorBoxText()
// (error_box_text.h). With no active window the box is task-modal, so that
// the program's other windows are disabled while it is shown all the same.
void ShowStandardErrorBox(std::u16string_view message, std::u16string_view explanation = {});
// The same box owned by `owner`, the window whose command failed: a box
// that comes while the user works in another program still belongs to it.
// `explanation`, when given, follows the message after a blank line.
void ShowStandardErrorBox(HWND owner, std::u16string_view message,
                          std::u16string_view explanation = {});

// The application's title: the executable's file name up to its first
// ".", the first character kept and the rest in lower case ("Velmora" for
// Velmora.exe).
std::u16string ApplicationTitle();

}  // namespace velmora
