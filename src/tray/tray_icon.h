#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace tevrin {

class TrayHost;

// The program's tray entry: an icon, a tip and the popup menu, over
// QSystemTrayIcon. The icon is in the tray from construction to the end, as
// soon as there is a tray: one that starts later gets it when it comes.
//
// Qt picks the kind of tray (StatusNotifierItem on the session bus, or XEmbed
// on X11) once, when its first icon is made, and keeps that answer; so the
// icon is made only once a tray is there, and then stays of that kind.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxTipLength = 127;
    // A panel that serves both kinds often takes the X tray a moment before
    // its bus host is up; this long it may take before XEmbed is settled on.
    static constexpr int BothKindsGraceMs = 2000;

    TrayIcon(QWidget* mainWindow, const QIcon& designIcon, const QString& designHint,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    // Keeps the whole text and sends icon and tip (its first 127 characters) to the tray.
    void setHint(const QString& hint);
    QString Hint() const { return hint_; }
    // Replaces the icon; reaches the tray only with the next refresh().
    void setIcon(const QIcon& icon) { icon_ = icon; }
    QIcon icon() const { return icon_; }
    // Sends the current icon and tip to the tray.
    void refresh();
    // Visible, restored to its normal state when minimised, in the foreground.
    void showMainWindow();

    void setPopupMenu(QMenu* menu);
    // What the tray shows as the tip.
    QString shownTip() const;
    // The tip as it is handed to the tray: plain text to a bus host, which
    // shows markup literally or not at all; rich text kept plain to XEmbed.
    QString trayToolTip() const;
    // True when a tray host is there to show the icon.
    bool trayAvailable() const;
    // True when the icon is a StatusNotifierItem; false for XEmbed or no icon yet.
    bool onStatusNotifierHost() const { return statusNotifier_; }

signals:
    // The icon asked for the menu's default item: a double-click on an XEmbed
    // tray, a click (Activate) on a bus host, which knows no double-click.
    void defaultItemRequested();
    // A tray came where there was none.
    void trayArrived();
    // The tray the icon was shown in went, and no other of its kind is there.
    void trayGone();

private:
    void create(bool statusNotifier);
    void onXembedTray();

    QWidget* mainWindow_;
    TrayHost* host_;
    QTimer* grace_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* menu_ = nullptr;
    bool statusNotifier_ = false;
    QIcon icon_;
    QString hint_;
};

} // namespace tevrin
