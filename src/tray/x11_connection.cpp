/*
 * Checks the platform's name before asking Qt for its native X11 interface, and hands on a
 * connection Qt keeps owning.
 */
#include "tray/x11_connection.h"

#include <QGuiApplication>

namespace tevrin {

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace tevrin
