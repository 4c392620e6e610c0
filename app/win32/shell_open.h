// Opening a folder or a file the way the user's own shell would (a folder
// in the file manager, a text file in the editor), for the main window's
// system menu. When the environment variable VELMORA_SHELL_LOG names a
// file, nothing is opened: the request is written there instead, a line
// "open<Tab>path" in UTF-8, so that the window tests see what was asked
// without a file manager to start.
#pragma once

#include <windows.h>

#include <string>

namespace velmora {

// Asks the shell to "open" `path`. False when it could not (nothing there,
// no program for it); the window says so.
bool OpenInShell(HWND owner, const std::u16string& path);

}  // namespace velmora
