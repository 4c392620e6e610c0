// The program's message boxes: the information box of the start-up and of
// a finished import, and the standard error box that reports every failure.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

namespace velmora {

// A modal box with the information icon and one OK button. `owner` may be
// null: the box then belongs to no window.
void ShowInformationBox(HWND owner, std::u16string_view text,
                        std::u16string_view caption);

// The standard error box: error icon, OK, owned by the thread's active
// window, captioned with ApplicationTitle(), the text from ErrorBoxText().
// With no active window the box is task-modal, so that the program's other
// windows are disabled while it is shown all the same.
void ShowStandardErrorBox(std::u16string_view message, std::u16string_view explanation = {});
// The same box owned by `owner`, the window whose command failed: a box
// that comes while the user works in another program still belongs to it.
// `explanation`, when given, follows the message after a blank line.
void ShowStandardErrorBox(HWND owner, std::u16string_view message,
                          std::u16string_view explanation = {});

// The message of an exception that escaped a handler or an install, as the
// standard error box shows it.
std::u16string MessageOfException(const std::exception& error);

// The application's title: the executable's file name up to its first
// ".", the first character kept and the rest in lower case ("Velmora" for
// Velmora.exe).
std::u16string ApplicationTitle();

}  // namespace velmora
