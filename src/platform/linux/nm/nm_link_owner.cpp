#include "platform/linux/nm/nm_link_owner.h"

#include "platform/linux/nm/nm_reply.h"
#include "qt/qt_utf8.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <algorithm>

namespace tevrin {

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ManagerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString ActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString DeviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// NMActiveConnectionState and NMActivationStateFlags.
constexpr uint StateActivating = 1;
constexpr uint StateDeactivating = 3;
constexpr uint StateDeactivated = 4;
constexpr uint FlagExternal = 0x80;

// A background call that takes longer is given up; the cache then forgets
// what it cannot confirm.
constexpr int CallTimeoutMs = 5000;
// Signals come in bursts; one read of the cache follows a burst.
constexpr int SyncDelayMs = 50;
// Bounds on what a misbehaving peer can make us ask for.
constexpr qsizetype MaxActiveConnections = 64;
constexpr qsizetype MaxDevicesPerConnection = 8;
constexpr int MaxVersionLength = 40;

QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(Service, path, interface, method);
    // Never start a NetworkManager that is not running.
    msg.setAutoStartService(false);
    return msg;
}

bool isGoneError(const QDBusMessage& reply)
{
    static const QString gone[] = {
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
    };
    return reply.type() == QDBusMessage::ErrorMessage &&
           std::find(std::begin(gone), std::end(gone), reply.errorName()) != std::end(gone);
}

} // namespace

// One reading of NetworkManager's connections, made of chained asynchronous
// calls; it replaces the cache only when every call has come back and no
// newer reading has begun meanwhile.
struct NmLinkOwner::Sync {
    unsigned generation = 0;
    int pending = 0;
    bool failed = false;
    QString version;
    QHash<QString, Link> activeByPath;
    QHash<QString, QStringList> connectionsOfDevice;
    QHash<QString, Link> byIpInterface;
    QHash<QString, Link> byInterface;
};

NmLinkOwner::NmLinkOwner(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus), watcher_(new QDBusServiceWatcher(
                                      Service, bus, QDBusServiceWatcher::WatchForOwnerChange, this))
{
    syncTimer_.setSingleShot(true);
    syncTimer_.setInterval(SyncDelayMs);
    connect(&syncTimer_, &QTimer::timeout, this, [this] {
        if (syncRunning_)
            syncAgain_ = true;
        else
            beginSync();
    });
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                setPresent(!newOwner.isEmpty());
            });
}

NmLinkOwner::~NmLinkOwner() = default;

void NmLinkOwner::start(int timeoutMs)
{
    if (!bus_.isConnected())
        return;
    bus_.connect(Service, QString(), PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(onBusSignal(QDBusMessage)));

    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << Service;
    const QDBusMessage reply = bus_.call(ask, QDBus::Block, timeoutMs);
    const bool running = reply.type() == QDBusMessage::ReplyMessage &&
                         reply.signature() == QLatin1String("b") &&
                         reply.arguments().constFirst().toBool();
    if (!running || present_)
        return;
    // The first reading before the first tick, so the banner names what runs
    // and the first hang-up knows the owner.
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(this, &NmLinkOwner::updated, &wait, &QEventLoop::quit);
    setPresent(true);
    if (syncRunning_) {
        limit.start(timeoutMs);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void NmLinkOwner::setPresent(bool present)
{
    // Whatever was being read belongs to the NetworkManager that was.
    ++generation_;
    syncRunning_ = false;
    syncAgain_ = false;
    syncTimer_.stop();
    links_.clear();
    ending_ = QDBusObjectPath();
    present_ = present;
    if (present) {
        beginSync();
    } else {
        version_.clear();
        emit updated();
    }
}

void NmLinkOwner::onBusSignal(const QDBusMessage& /*message*/)
{
    requestSync();
}

void NmLinkOwner::requestSync()
{
    if (present_ && !syncTimer_.isActive())
        syncTimer_.start();
}

void NmLinkOwner::beginSync()
{
    syncRunning_ = true;
    syncAgain_ = false;
    auto sync = std::make_shared<Sync>();
    sync->generation = ++generation_;
    getAll(sync, ManagerPath, ManagerInterface, &NmLinkOwner::onManager);
}

void NmLinkOwner::getAll(const SyncPtr& sync, const QString& path, const QString& interface,
                         ReplyHandler onReply)
{
    QDBusMessage msg = methodCall(path, PropertiesInterface, QStringLiteral("GetAll"));
    msg << interface;
    ++sync->pending;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, sync, path, onReply](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (sync->generation == generation_)
                    (this->*onReply)(sync, path, w->reply());
                finishCall(sync);
            });
}

void NmLinkOwner::onManager(const SyncPtr& sync, const QString& /*path*/, const QDBusMessage& reply)
{
    const auto props = nm::propertiesOf(reply);
    const auto active =
        props ? nm::pathListProperty(*props, QStringLiteral("ActiveConnections")) : std::nullopt;
    if (!active) {
        sync->failed = true;
        return;
    }
    sync->version =
        nm::printable(nm::stringProperty(*props, QStringLiteral("Version")).value_or(QString()),
                      MaxVersionLength);
    for (const QDBusObjectPath& p : active->mid(0, MaxActiveConnections))
        getAll(sync, p.path(), ActiveInterface, &NmLinkOwner::onActive);
}

void NmLinkOwner::onActive(const SyncPtr& sync, const QString& path, const QDBusMessage& reply)
{
    // A connection whose answer is not whole is left out: its link then has
    // no owner here, and is ended the way any other is.
    const auto props = nm::propertiesOf(reply);
    if (!props)
        return;
    const auto state = nm::uintProperty(*props, QStringLiteral("State"));
    const auto flags = nm::uintProperty(*props, QStringLiteral("StateFlags"));
    const auto devices = nm::pathListProperty(*props, QStringLiteral("Devices"));
    if (!state || !flags || !devices)
        return;
    sync->activeByPath.insert(path, Link{QDBusObjectPath(path), *state, *flags});
    for (const QDBusObjectPath& d : devices->mid(0, MaxDevicesPerConnection)) {
        QStringList& owners = sync->connectionsOfDevice[d.path()];
        owners.append(path);
        if (owners.size() == 1)
            getAll(sync, d.path(), DeviceInterface, &NmLinkOwner::onDevice);
    }
}

void NmLinkOwner::onDevice(const SyncPtr& sync, const QString& path, const QDBusMessage& reply)
{
    const auto props = nm::propertiesOf(reply);
    if (!props)
        return;
    // A PPP or modem device is the tty or the Ethernet card (Interface); the
    // link the traffic takes is its IpInterface.
    const QString ipInterface =
        nm::stringProperty(*props, QStringLiteral("IpInterface")).value_or(QString());
    const QString interface =
        nm::stringProperty(*props, QStringLiteral("Interface")).value_or(QString());
    for (const QString& active : sync->connectionsOfDevice.value(path)) {
        const Link link = sync->activeByPath.value(active);
        if (!ipInterface.isEmpty())
            sync->byIpInterface.insert(ipInterface, link);
        if (!interface.isEmpty())
            sync->byInterface.insert(interface, link);
    }
}

void NmLinkOwner::finishCall(const SyncPtr& sync)
{
    if (--sync->pending > 0 || sync->generation != generation_)
        return;
    links_.clear();
    if (!sync->failed) {
        links_ = sync->byInterface;
        for (auto it = sync->byIpInterface.cbegin(); it != sync->byIpInterface.cend(); ++it)
            links_.insert(it.key(), it.value());
        version_ = sync->version;
    }
    syncRunning_ = false;
    emit updated();
    if (syncAgain_)
        requestSync();
}

const NmLinkOwner::Link* NmLinkOwner::find(const QString& interfaceName) const
{
    const auto it = links_.constFind(interfaceName);
    return it == links_.constEnd() ? nullptr : &it.value();
}

std::string NmLinkOwner::description() const
{
    if (!present_)
        return {};
    return version_.isEmpty() ? std::string("NetworkManager")
                              : "NetworkManager " + toUtf8String(version_);
}

LinkOwner::Claim NmLinkOwner::claim(const char* interfaceName) const
{
    const Link* link = present_ ? find(QString::fromLocal8Bit(interfaceName)) : nullptr;
    if (link == nullptr)
        return Claim::None;
    if ((link->stateFlags & FlagExternal) != 0)
        return Claim::External;
    return link->state >= StateActivating && link->state <= StateDeactivating ? Claim::Owned
                                                                              : Claim::None;
}

QString NmLinkOwner::activeConnectionOf(const QString& interfaceName) const
{
    const Link* link = find(interfaceName);
    return link == nullptr ? QString() : link->activeConnection.path();
}

bool NmLinkOwner::endLink(const char* interfaceName, int timeoutMs)
{
    ending_ = QDBusObjectPath();
    const Link* link = present_ ? find(QString::fromLocal8Bit(interfaceName)) : nullptr;
    if (link == nullptr)
        return false;
    QDBusMessage msg =
        methodCall(ManagerPath, ManagerInterface, QStringLiteral("DeactivateConnection"));
    msg << QVariant::fromValue(link->activeConnection);
    const QDBusMessage reply = bus_.call(msg, QDBus::Block, std::max(timeoutMs, 1));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    ending_ = link->activeConnection;
    return true;
}

bool NmLinkOwner::linkEnded(int timeoutMs)
{
    if (ending_.path().isEmpty())
        return false;
    QDBusMessage msg = methodCall(ending_.path(), PropertiesInterface, QStringLiteral("Get"));
    msg << ActiveInterface << QStringLiteral("State");
    const QDBusMessage reply = bus_.call(msg, QDBus::Block, std::max(timeoutMs, 1));
    // Once deactivated, the connection's object soon leaves the bus.
    if (isGoneError(reply))
        return true;
    const auto value = nm::propertyOf(reply);
    return value && nm::uintValue(*value) == StateDeactivated;
}

} // namespace tevrin
