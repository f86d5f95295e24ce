#include "shell/qt/desktop_notifier.h"

#include "shell/qt/tray_host.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tevrin {

const QString DesktopNotifier::Service = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::Path = QStringLiteral("/org/freedesktop/Notifications");

namespace {

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(DesktopNotifier::Service, DesktopNotifier::Path,
                                          DesktopNotifier::Service, method);
}

} // namespace

DesktopNotifier::DesktopNotifier(Fallback fallback, QObject* parent)
    : QObject(parent), fallback_(std::move(fallback))
{
}

void DesktopNotifier::notify(const QString& title, const QString& text)
{
    const Message message{title, text};
    switch (state_) {
    case State::Known:
        send(message);
        return;
    case State::Asking:
        waiting_.push_back(message);
        return;
    case State::Unknown:
        if (!QDBusConnection::sessionBus().isConnected()) {
            unanswered(message);
            return;
        }
        waiting_.push_back(message);
        askCapabilities();
        return;
    }
}

void DesktopNotifier::askCapabilities()
{
    state_ = State::Asking;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("GetCapabilities")),
                                                TrayHost::BusTimeoutMs),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            &DesktopNotifier::capabilitiesAnswered);
}

void DesktopNotifier::capabilitiesAnswered(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QStringList> reply = *call;
    std::vector<Message> waiting;
    waiting.swap(waiting_);
    if (reply.isError()) {
        // Asked again next time: a service may start later.
        state_ = State::Unknown;
        for (const Message& message : waiting)
            unanswered(message);
        return;
    }
    state_ = State::Known;
    bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
    for (const Message& message : waiting)
        send(message);
}

void DesktopNotifier::send(const Message& message)
{
    QDBusMessage notify = call(QStringLiteral("Notify"));
    // No sound of our own, no actions; the service's own expiry (-1).
    notify << QStringLiteral("Tevrin") << 0u << QString() << message.title
           << (bodyMarkup_ ? message.text.toHtmlEscaped() : message.text) << QStringList()
           << QVariantMap() << -1;
    // Bounded as the tray's questions are: a service that hangs would hold
    // the notice back for the bus's own 25 s before it went to the tray.
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(notify, TrayHost::BusTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, message](QDBusPendingCallWatcher* call) { sent(call, message); });
}

void DesktopNotifier::sent(QDBusPendingCallWatcher* call, const Message& message)
{
    call->deleteLater();
    if (!call->isError())
        return;
    // The service went: this one and the next go elsewhere until one is back.
    state_ = State::Unknown;
    unanswered(message);
}

void DesktopNotifier::unanswered(const Message& message)
{
    if (fallback_)
        fallback_(message.title, message.text);
}

} // namespace tevrin
