#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

class QDBusPendingCallWatcher;

namespace tevrin {

// Tells where a tray icon can be shown and when that changes: a
// StatusNotifierItem host on the session bus (a watcher with a host
// registered), or, on X11, an XEmbed tray owning the screen's tray selection.
class TrayHost : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // How long a question to the bus may take before the answer counts as no.
    static constexpr int BusTimeoutMs = 2000;

    explicit TrayHost(QObject* parent = nullptr);
    ~TrayHost() override;

    bool busConnected() const;
    // Asks the bus now, and waits for the answer at most BusTimeoutMs.
    bool statusNotifierHostNow();
    // The last answer the bus gave; kept up to date from its signals.
    bool statusNotifierHost() const { return statusNotifierHost_; }
    // Whether an XEmbed tray owns the selection now (always false off X11).
    bool xembedTray() const;
    // From now on tells of the present XEmbed tray going (xembedTrayGone).
    void watchXembedTray();

signals:
    void statusNotifierHostChanged(bool present);
    // A tray manager announced itself (MANAGER on the root window).
    void xembedTrayAppeared();
    // The XEmbed tray that watchXembedTray() found went away.
    void xembedTrayGone();

private slots:
    // Named in a D-Bus match, which takes only a slot's signature.
    void onHostRegistered();
    void onHostUnregistered();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::uint32_t xembedTrayOwner() const;
    void askHost();
    void setHost(bool present);

    bool x11_ = false;
    std::uint32_t managerAtom_ = 0;
    std::uint32_t selectionAtom_ = 0;
    std::uint32_t watchedTray_ = 0;
    bool statusNotifierHost_ = false;
    QDBusPendingCallWatcher* pending_ = nullptr;
};

} // namespace tevrin
