// The program's message boxes: the information box of the start-up and of
// a finished import, and the standard error box that reports every failure.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

namespace velmora {

// The system's message box (MessageBoxW's `type` and answer) owned by
// `owner`. With an owner it is shown on a thread of its own while this
// thread keeps handling its messages, and its answer comes back as soon as
// a button is pressed: the window never waits for the box to be taken
// down (Wine, for one, may wait up to 2 s for the window manager to
// confirm that a closed box has gone). The owner is disabled meanwhile, as
// for any modal box. Without an owner it is MessageBoxW itself.
int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);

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
