#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QDBusPendingCallWatcher;

namespace tevrin {

// Desktop notifications through the session bus's notification service
// (org.freedesktop.Notifications), sent without waiting for an answer. Where
// no service answers, each goes to the fallback (the tray's own message).
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using Fallback = std::function<void(const QString& title, const QString& text)>;

    explicit DesktopNotifier(Fallback fallback, QObject* parent = nullptr);

    void notify(const QString& title, const QString& text);

    // The service's name on the bus and its object.
    static const QString Service;
    static const QString Path;

private:
    struct Message {
        QString title;
        QString text;
    };
    enum class State { Unknown, Asking, Known };

    // The service is asked once what it shows: a body it reads as markup
    // must have its text escaped, one it does not must not.
    void askCapabilities();
    void capabilitiesAnswered(QDBusPendingCallWatcher* call);
    void send(const Message& message);
    void sent(QDBusPendingCallWatcher* call, const Message& message);
    void unanswered(const Message& message);

    Fallback fallback_;
    State state_ = State::Unknown;
    bool bodyMarkup_ = false;
    std::vector<Message> waiting_;
};

} // namespace tevrin
