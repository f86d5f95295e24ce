#pragma once

namespace tevrin {

// Sends what Qt has left waiting for the X server. Qt writes a window's title
// twice, _NET_WM_NAME through xcb and WM_NAME through Xlib, and the Xlib half
// waits in Xlib's buffer until xcb next sends a request: the window manager
// then sees two changes at two moments and answers each. Does nothing on
// platforms other than X11.
void flushX11Requests();

} // namespace tevrin
