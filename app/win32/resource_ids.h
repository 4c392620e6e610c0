// The resource ids that velmora.rc and the window code share. Plain macros,
// since the resource compiler reads only the preprocessor's language.
#pragma once

#define IDI_VELMORA 1        // the program and window icon
#define IDR_BACKGROUND 101   // the background JPEG, as RCDATA
