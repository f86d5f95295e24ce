/*
 * Answers whether a tray icon has somewhere to go, from two sources. The bus side keeps one cached
 * answer, statusNotifierHost_, fed by a blocking question, a pending one and the bus signals; each
 * of these ends in setHost(), which emits only when the answer changes. The X11 side caches just
 * its two atoms: xembedTray() asks the X server on each call, and nativeEventFilter() reports a
 * tray that announces itself. The constructor arms both sides, and either one may be missing.
 */
#include "tray/tray_host.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace tevrin {
namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

QDBusMessage hostQuestion()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    // Get takes an interface and a property; the watcher's interface has the same name as its
    // service.
    question << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that is not running is not there: never have the bus start one.
    question.setAutoStartService(false);
    return question;
}

// An error reply, which is also what a timeout or an absent watcher gives, counts as no host. The
// argument count is checked before first(), which must not be called on an empty list.
bool hostAnswer(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

xcb_connection_t* xConnection()
{
    // Qt 6.4 hands out its X11 interface on every platform, offscreen too.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // The 0 makes the server create a missing atom, so the value is usable before any tray has
    // started.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

TrayHost::TrayHost(QObject* parent) : QObject(parent)
{
    if (xcb_connection_t* connection = xConnection()) {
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
    // Watching starts before askHost() puts its question, so a change in between is not missed.
    auto* watcher = new QDBusServiceWatcher(WatcherService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    setHost(false);
                } else {
                    // A watcher that has just started may have no host yet, so its presence alone
                    // is no answer.
                    askHost();
                }
            });
    bus.connect(WatcherService, WatcherPath, WatcherService,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(onHostRegistered()));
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

// setHost() runs before the return, so slots on statusNotifierHostChanged have already acted when
// the caller gets the answer; TrayIcon's constructor counts on that.
bool TrayHost::statusNotifierHostNow()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    setHost(hostAnswer(bus.call(hostQuestion(), QDBus::Block, BusTimeoutMs)));
    return statusNotifierHost_;
}

bool TrayHost::xembedTray() const
{
    xcb_connection_t* connection = x11_ ? xConnection() : nullptr;
    if (connection == nullptr || selectionAtom_ == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection,
                                      xcb_get_selection_owner(connection, selectionAtom_), nullptr),
        &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void TrayHost::onHostRegistered()
{
    setHost(true);
}

void TrayHost::askHost()
{
    // Only the newest question counts.
    delete pending_;
    pending_ = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostQuestion(), BusTimeoutMs), this);
    connect(pending_, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                // The watcher is the sender here, so it can only be deleted later; pending_ is
                // cleared before setHost() emits, so that no later askHost() deletes it again.
                call->deleteLater();
                pending_ = nullptr;
                setHost(hostAnswer(call->reply()));
            });
}

void TrayHost::setHost(bool present)
{
    if (present == statusNotifierHost_)
        return;
    // Stored before the signal, so a slot that reads statusNotifierHost() sees the new value.
    statusNotifierHost_ = present;
    emit statusNotifierHostChanged(present);
}

bool TrayHost::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as MANAGER is: a client message, 33, then
    // arrives as 161, and 161 & 0x7f is 33 again.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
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
