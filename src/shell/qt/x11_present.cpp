#include "shell/qt/x11_present.h"

#include "shell/qt/xcb_util.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWindow>
#include <array>
#include <cstring>

namespace tevrin {
namespace {

// _NET_WM_DESKTOP of a window on every desktop.
constexpr std::uint32_t AllDesktops = 0xFFFFFFFF;
// The source of a request: a pager, or another client acting for the user.
constexpr std::uint32_t SourceUser = 2;

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return tree ? tree->root : xcb_window_t{XCB_WINDOW_NONE};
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

// Puts the server's time on the activation request: window managers compare
// it with their last focus change and ignore a request older than that. Qt
// keeps its own clock to itself, so a change to a property of the window's
// own tells the time, in the PropertyNotify that Qt's connection gets for it.
// Listens only while an answer is due.
class ActivationStamp final : public QAbstractNativeEventFilter {
public:
    void request(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
    {
        connection_ = connection;
        root_ = root;
        window_ = window;
        if (stamp_ == XCB_ATOM_NONE) {
            stamp_ = internAtom(connection, "_TEVRIN_ACTIVATION_TIME");
            activeWindow_ = internAtom(connection, "_NET_ACTIVE_WINDOW");
        }
        if (!listening_)
            QCoreApplication::instance()->installNativeEventFilter(this);
        listening_ = true;
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, stamp_, XCB_ATOM_STRING, 8, 0,
                            nullptr);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" ||
            (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) !=
                XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window != window_ || change->atom != stamp_)
            return false;
        listening_ = false;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        sendToRoot(connection_, root_, window_, activeWindow_, {SourceUser, change->time, 0, 0, 0});
        xcb_flush(connection_);
        // Qt keeps its clock by the same event.
        return false;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t stamp_ = XCB_ATOM_NONE;
    xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
    bool listening_ = false;
};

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

    const auto userOn = cardinalProperty(connection, root, currentDesktop, XCB_ATOM_CARDINAL);
    const auto windowOn = cardinalProperty(connection, id, windowDesktop, XCB_ATOM_CARDINAL);
    if (userOn && windowOn && *windowOn != *userOn && *windowOn != AllDesktops)
        sendToRoot(connection, root, id, windowDesktop, {*userOn, SourceUser, 0, 0, 0});
    static ActivationStamp stamp;
    stamp.request(connection, root, id);
    xcb_flush(connection);
}

} // namespace tevrin
