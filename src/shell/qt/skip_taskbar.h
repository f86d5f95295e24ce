#pragma once

class QWindow;

namespace tevrin {

// Asks the window manager to list `window` in no taskbar or task switcher.
// On X11 by _NET_WM_STATE_SKIP_TASKBAR, which Qt::Tool alone does not get.
// Wayland has no such request: there `window` becomes a transient of
// `mainWindow` while that is shown (taskbars leave transients out); with the
// main window hidden there is nothing to attach it to. Call it while
// `window` is hidden, right before showing it: both are read when the window
// is mapped. Does nothing on other platforms.
void skipTaskbar(QWindow* window, QWindow* mainWindow);

} // namespace tevrin
