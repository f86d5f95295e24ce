#pragma once

class QWindow;

namespace tevrin {

// Asks the window manager to list `window` in no taskbar or task switcher
// (_NET_WM_STATE_SKIP_TASKBAR). Qt::Tool alone does not get this on X11.
// Call it while the window is hidden, right before showing it: the state is
// read when the window is mapped and dropped again when it is unmapped. Does
// nothing on platforms other than X11.
void SkipTaskbar(QWindow* window);

} // namespace tevrin
