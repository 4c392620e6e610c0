// A push button whose text has a colour of its own. A themed push button
// draws its text in the theme's colour whatever the DC says, so such a
// button is made owner-drawn (BS_OWNERDRAW) and its owner hands every
// WM_DRAWITEM of it here: the theme's face (or the classic one without a
// theme), then the text in its own colour, grey while it is disabled.
#pragma once

#include <windows.h>

namespace velmora {

// Paints the owner-drawn push button of `item`, focus and press included,
// with its text in `text_colour` and in the font the button was given.
void DrawColouredPushButton(const DRAWITEMSTRUCT& item, COLORREF text_colour);

}  // namespace velmora
