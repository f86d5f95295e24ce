#include "shell/qt/skip_taskbar.h"

#include "shell/qt/xcb_util.h"

#include <QGuiApplication>
#include <QList>
#include <QWindow>
#include <cstdint>
#include <xcb/xcb.h>

namespace tevrin {

void skipTaskbar(QWindow* window, QWindow* mainWindow)
{
    if (window == nullptr || window->isVisible())
        return;
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        // Qt names the parent (xdg_toplevel.set_parent) only when the window
        // gets its surface, and only a parent on the screen has one to name.
        window->setTransientParent(mainWindow != nullptr && mainWindow->isVisible() ? mainWindow
                                                                                    : nullptr);
        return;
    }
    xcb_connection_t* connection = qtXcbConnection();
    if (connection == nullptr)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    // Keep whatever states are already set; Qt adds its own (above, for a
    // window that stays on top) to this list when it maps the window.
    QList<xcb_atom_t> atoms;
    const XcbReply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (current && current->type == XCB_ATOM_ATOM && current->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
        const int count = xcb_get_property_value_length(current.get()) / 4;
        atoms = QList<xcb_atom_t>(values, values + count);
    }
    if (atoms.contains(skip))
        return;
    atoms.append(skip);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.constData());
    xcb_flush(connection);
}

} // namespace tevrin
