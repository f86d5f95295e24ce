#pragma once

#include <windows.h>

namespace tevrin::win {

// The tray's four status pictures (0 keep-alive off, 1 on and idle, 2 a fetch
// under way, 3 an error), the Qt shell's drawing rendered into icons/ by
// scripts/make-icons at 16, 20, 24 and 32 pixels and linked into the program
// as icon resources StatusIconResource + index.
inline constexpr int StatusIconCount = 4;
inline constexpr int StatusIconResource = 201;

// Status picture `index` at size x size pixels (Windows picks the nearest of
// the drawn sizes), or nullptr for an index outside 0..3. The caller owns it
// (DestroyIcon).
HICON loadStatusIcon(HINSTANCE instance, int index, int size);

// The size the notification area shows its icons at on this display.
int trayIconSize();

} // namespace tevrin::win
