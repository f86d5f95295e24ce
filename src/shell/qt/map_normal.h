#pragma once

class QWindow;

namespace tevrin {

// Makes the hidden `window` ask the window manager for the normal state when
// it next maps (X11: the initial state of its WM_HINTS). Qt writes "iconic"
// there when the program minimises a window itself, and writes it back only
// on its own next state change: for a window hidden while minimised that
// comes after it has mapped the window again, and for one the user restored
// it never comes. The window manager reads the hint when the window maps, so
// such a window would come back iconic, and from there go into the tray
// again. Call it right before showing the window. Does nothing on other
// platforms, nor for a window that is shown.
void mapNormal(QWindow* window);

} // namespace tevrin
