#pragma once

#include <windows.h>

namespace tevrin::win {

// A window's dots per inch: the monitor's where the system says (Windows
// 10), else the system's.
int dpiOf(HWND hwnd);

// The shell's font at a density: 8 points, 11 pixels at 96 dots per inch.
// The caller owns it (DeleteObject).
HFONT createShellFont(int dpi);

// A window's frame moved, its size kept, so that it lies on the work area of
// the monitor nearest to it: a place from another screen layout must not
// leave the title bar out of the user's reach.
RECT onNearestWorkArea(const RECT& frame);

} // namespace tevrin::win
