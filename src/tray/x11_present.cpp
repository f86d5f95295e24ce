/*
 * Brings a window in front of the user on X11 by sending client messages to the root window, where
 * the window manager picks them up: a move to the current desktop if the window is on another,
 * then activation. Qt's connection carries the queries and the messages, while a short-lived
 * second one supplies the activation's timestamp. The messages are flushed but not waited for, so
 * on return the window manager may not have acted yet.
 */
#include "tray/x11_present.h"

#include "tray/xcb_util.h"

#include <QWindow>
#include <array>
#include <cstring>

namespace tevrin {
namespace {

// _NET_WM_DESKTOP of a window on every desktop.
constexpr std::uint32_t AllDesktops = 0xFFFFFFFF;
// The source of a request: a pager, or another client acting for the user.
constexpr std::uint32_t SourceUser = 2;

// The root of the window's own screen, as the server reports it; XCB_WINDOW_NONE when the query
// fails, on which presentOnX11 gives up.
xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return tree ? tree->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The server's time now, which window managers compare with their last focus
// change. Qt's connection keeps its own to itself, so a connection of our own
// reads it from a property change on a window of its own: one round trip.
xcb_timestamp_t serverTime()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // Stays the answer if connecting fails or the connection breaks before the event comes.
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The event mask is set at creation, so the property change that follows is already
        // reported. The window is never mapped.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        // Appending nothing leaves the property's contents alone but still raises a
        // PropertyNotify, which carries the server's time.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, 0, nullptr);
        // Without the flush the requests could stay in xcb's buffer and the wait below would never
        // end.
        xcb_flush(connection);
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            const XcbReply<xcb_generic_event_t> owned(event);
            // The top bit only marks events sent by another client, so it is masked off.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
                break;
            }
        }
    }
    // Needed after a failed connect too, and takes the window with it.
    xcb_disconnect(connection);
    return time;
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                xcb_atom_t type, const std::array<std::uint32_t, 5>& data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::memcpy(message.data.data32, data.data(), sizeof message.data.data32);
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

} // namespace

void presentOnX11(QWindow* window)
{
    xcb_connection_t* connection = qtXcbConnection();
    if (connection == nullptr || window == nullptr)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    if (root == XCB_WINDOW_NONE)
        return;
    const xcb_atom_t currentDesktop = internAtom(connection, "_NET_CURRENT_DESKTOP");
    const xcb_atom_t windowDesktop = internAtom(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");

    const auto userOn = cardinalProperty(connection, root, currentDesktop, XCB_ATOM_CARDINAL);
    const auto windowOn = cardinalProperty(connection, id, windowDesktop, XCB_ATOM_CARDINAL);
    // An unknown desktop on either side means no move. With the user on 2 and the window on 0, the
    // message carries {2, 2, 0, 0, 0}: desktop, then source.
    if (userOn && windowOn && *windowOn != *userOn && *windowOn != AllDesktops)
        sendToRoot(connection, root, id, windowDesktop, {*userOn, SourceUser, 0, 0, 0});
    // Sent after the move, and here the source comes before the time.
    sendToRoot(connection, root, id, activeWindow, {SourceUser, serverTime(), 0, 0, 0});
    xcb_flush(connection);
}

} // namespace tevrin
