#pragma once

#include <xcb/xcb.h>

namespace tevrin {

// Qt's connection to the X server, or nullptr when the program does not run
// on X11 (Qt 6.4 hands out its X11 interface on every platform, offscreen
// too, so the platform's name decides).
xcb_connection_t* x11Connection();

} // namespace tevrin
