#pragma once

#include "core/dialup/link_owner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

class QDBusServiceWatcher;

namespace tevrin {

// NetworkManager as the owner of links, seen over the system bus. Which
// interface belongs to which active connection is kept in a cache that its
// signals bring up to date in the background (every call there is
// asynchronous), so the tick's questions cost nothing and a hung or hostile
// NetworkManager cannot stop it. Only the hang-up, which blocks anyway, calls
// it and waits, within its own time limit.
class NmLinkOwner final : public QObject, public LinkOwner {
    Q_OBJECT
public:
    explicit NmLinkOwner(const QDBusConnection& bus, QObject* parent = nullptr);
    ~NmLinkOwner() override;

    // Looks for NetworkManager and reads its connections, waiting at most
    // timeoutMs for it; from then on the cache follows its signals.
    void start(int timeoutMs);

    bool present() const override { return present_; }
    std::string description() const override;
    Claim claim(const char* interfaceName) const override;
    bool endLink(const char* interfaceName, int timeoutMs) override;
    bool linkEnded(int timeoutMs) override;

    // The active connection the cache has for an interface; empty when none.
    QString activeConnectionOf(const QString& interfaceName) const;

signals:
    // The cache was read anew (or emptied because NetworkManager went away).
    void updated();

private slots:
    // QtDBus routes a bus signal only to a slot it is given by name.
    void onBusSignal(const QDBusMessage& message);

private:
    struct Link {
        QDBusObjectPath activeConnection;
        uint state = 0;
        uint stateFlags = 0;
    };
    struct Sync;

    void setPresent(bool present);
    void requestSync();
    void beginSync();
    using SyncPtr = std::shared_ptr<Sync>;
    using ReplyHandler = void (NmLinkOwner::*)(const SyncPtr& sync, const QString& path,
                                               const QDBusMessage& reply);
    void getAll(const SyncPtr& sync, const QString& path, const QString& interface,
                ReplyHandler onReply);
    void onManager(const SyncPtr& sync, const QString& path, const QDBusMessage& reply);
    void onActive(const SyncPtr& sync, const QString& path, const QDBusMessage& reply);
    void onDevice(const SyncPtr& sync, const QString& path, const QDBusMessage& reply);
    void finishCall(const SyncPtr& sync);
    const Link* find(const QString& interfaceName) const;

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    QTimer syncTimer_;
    bool present_ = false;
    QString version_;
    QHash<QString, Link> links_; // interface name -> its active connection
    unsigned generation_ = 0;
    bool syncRunning_ = false;
    bool syncAgain_ = false;
    QDBusObjectPath ending_;
};

} // namespace tevrin
