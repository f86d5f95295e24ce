#pragma once

class QWindow;

namespace tevrin {

// Asks an X11 window manager to bring a mapped (shown or iconic) top-level
// window to the user: onto the desktop the user is on, raised and active.
// Qt's show() does nothing for a window it counts as shown, wherever it is,
// and its activation is a request the window manager may refuse for a window
// on another desktop; so the requests go out here, as a pager's would, since
// the user asked for the window. Does nothing on other platforms.
void presentOnX11(QWindow* window);

} // namespace tevrin
