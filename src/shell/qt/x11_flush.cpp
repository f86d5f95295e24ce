#include "shell/qt/x11_flush.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace tevrin {

void flushX11Requests()
{
    // Qt 6.4 hands out its X11 interface on every platform, offscreen too.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    // A request of xcb's own takes the socket back from Xlib, which first
    // writes out what it holds; the no-op itself costs the server nothing.
    xcb_no_operation(x11->connection());
    xcb_flush(x11->connection());
}

} // namespace tevrin
