#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tevrin {

// The program's tray entry: an icon, a tip and the popup menu, over
// QSystemTrayIcon. The icon is in the tray from construction to the end;
// Qt adds it again when a tray host starts late or restarts.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxTipLength = 127;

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
    // True when a tray host is there to show the icon.
    static bool trayAvailable();

signals:
    // A double-click on the icon: the menu's default item is chosen.
    void doubleClicked();

private:
    QWidget* mainWindow_;
    QSystemTrayIcon* tray_;
    QIcon icon_;
    QString hint_;
};

} // namespace tevrin
