#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <optional>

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
    // Sends the current icon and tip to the tray: each only when it is not
    // what the tray has already.
    void refresh();
    // Visible, restored to its normal state when minimised, in the foreground.
    void showMainWindow();

    void setPopupMenu(QMenu* menu);
    // The tray's own message beside the icon; nothing where no icon is shown.
    void showMessage(const QString& title, const QString& text);
    // What the tray shows as the tip: the first 127 UTF-16 units, less the
    // start of a character (a surrogate pair, a letter with its accents) that
    // would not fit whole.
    QString shownTip() const;
    // The tip as it is handed to the tray: to a bus host a title that every
    // host shows literally; rich text kept plain to XEmbed.
    QString trayToolTip() const;
    // A bus host's tip title that shows text as it stands, on hosts that read
    // markup into it and on hosts that do not.
    static QString statusNotifierTitle(const QString& text);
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
    // What the tray was last given.
    struct Sent {
        qint64 iconKey;
        QString tip;
    };
    std::optional<Sent> sent_;
};

} // namespace tevrin
