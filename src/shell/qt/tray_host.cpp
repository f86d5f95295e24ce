#include "shell/qt/tray_host.h"

#include "shell/qt/xcb_util.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

namespace tevrin {
namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

QDBusMessage hostQuestion()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    question << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that is not running is not there: never have the bus start one.
    question.setAutoStartService(false);
    return question;
}

bool hostAnswer(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace

TrayHost::TrayHost(QObject* parent) : QObject(parent)
{
    if (xcb_connection_t* connection = qtXcbConnection()) {
        x11_ = true;
        managerAtom_ = internAtom(connection, "MANAGER");
        // The tray of the first screen, which is the one Qt's icon docks in.
        selectionAtom_ = internAtom(connection, "_NET_SYSTEM_TRAY_S0");
        // Qt listens on the root window for these already; a filter sees them too.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* watcher = new QDBusServiceWatcher(WatcherService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    setHost(false);
                } else {
                    askHost();
                }
            });
    bus.connect(WatcherService, WatcherPath, WatcherService,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(onHostRegistered()));
    // A host can leave a watcher that stays (a desktop's tray switched off).
    bus.connect(WatcherService, WatcherPath, WatcherService,
                QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(onHostUnregistered()));
    askHost();
}

TrayHost::~TrayHost()
{
    if (x11_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayHost::busConnected() const
{
    return QDBusConnection::sessionBus().isConnected();
}

bool TrayHost::statusNotifierHostNow()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    setHost(hostAnswer(bus.call(hostQuestion(), QDBus::Block, BusTimeoutMs)));
    return statusNotifierHost_;
}

xcb_window_t TrayHost::xembedTrayOwner() const
{
    xcb_connection_t* connection = x11_ ? qtXcbConnection() : nullptr;
    if (connection == nullptr || selectionAtom_ == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selectionAtom_), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

bool TrayHost::xembedTray() const
{
    return xembedTrayOwner() != XCB_WINDOW_NONE;
}

void TrayHost::watchXembedTray()
{
    xcb_connection_t* connection = x11_ ? qtXcbConnection() : nullptr;
    watchedTray_ = xembedTrayOwner();
    if (connection == nullptr || watchedTray_ == XCB_WINDOW_NONE)
        return;
    // Told when the tray's window goes, with the tray; Qt may be watching it
    // as well, so its events are added to, not replaced.
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, watchedTray_), nullptr));
    if (!attributes) {
        watchedTray_ = XCB_WINDOW_NONE;
        return;
    }
    const std::uint32_t events = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, watchedTray_, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection);
}

void TrayHost::onHostRegistered()
{
    setHost(true);
}

void TrayHost::onHostUnregistered()
{
    askHost();
}

void TrayHost::askHost()
{
    // Only the newest question counts.
    delete pending_;
    pending_ = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostQuestion(), BusTimeoutMs), this);
    connect(pending_, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                pending_ = nullptr;
                setHost(hostAnswer(call->reply()));
            });
}

void TrayHost::setHost(bool present)
{
    if (present == statusNotifierHost_)
        return;
    statusNotifierHost_ = present;
    emit statusNotifierHostChanged(present);
}

bool TrayHost::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type == XCB_DESTROY_NOTIFY && watchedTray_ != XCB_WINDOW_NONE &&
        static_cast<const xcb_destroy_notify_event_t*>(message)->window == watchedTray_) {
        watchedTray_ = XCB_WINDOW_NONE;
        // After Qt has heard of it too, so that its answers agree.
        QTimer::singleShot(0, this, &TrayHost::xembedTrayGone);
        return false;
    }
    if (type != XCB_CLIENT_MESSAGE)
        return false;
    const auto* manager = static_cast<const xcb_client_message_event_t*>(message);
    if (manager->type == managerAtom_ && manager->format == 32 &&
        manager->data.data32[1] == selectionAtom_) {
        // Out of Qt's event handling before anything is built on it.
        QTimer::singleShot(0, this, &TrayHost::xembedTrayAppeared);
    }
    // Qt's own icon needs the message as well.
    return false;
}

} // namespace tevrin
