#include "tray/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QWidget>

namespace tevrin {

TrayIcon::TrayIcon(QWidget* mainWindow, const QIcon& designIcon, const QString& designHint,
                   QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), tray_(new QSystemTrayIcon(this)),
      icon_(designIcon), hint_(designHint)
{
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The left single click and the middle button do nothing.
                if (reason == QSystemTrayIcon::DoubleClick)
                    emit doubleClicked();
            });
    refresh();
    tray_->show();
}

TrayIcon::~TrayIcon()
{
    tray_->hide();
}

void TrayIcon::setHint(const QString& hint)
{
    hint_ = hint;
    refresh();
}

QString TrayIcon::shownTip() const
{
    return hint_.left(MaxTipLength);
}

void TrayIcon::refresh()
{
    tray_->setIcon(icon_);
    // The tip is plain text: markup from a server or an exception is shown, not interpreted.
    tray_->setToolTip(Qt::convertFromPlainText(shownTip(), Qt::WhiteSpaceNormal));
}

void TrayIcon::setPopupMenu(QMenu* menu)
{
    tray_->setContextMenu(menu);
}

bool TrayIcon::trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::showMainWindow()
{
    if (!mainWindow_)
        return;
    if (mainWindow_->isMinimized() || !mainWindow_->isVisible())
        mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

} // namespace tevrin
