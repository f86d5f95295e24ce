#include "tray/tray_icon.h"

#include "tray/map_normal.h"
#include "tray/tray_host.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

namespace tevrin {

TrayIcon::TrayIcon(QWidget* mainWindow, const QIcon& designIcon, const QString& designHint,
                   QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), host_(new TrayHost(this)), grace_(new QTimer(this)),
      icon_(designIcon), hint_(designHint)
{
    grace_->setSingleShot(true);
    grace_->setInterval(BothKindsGraceMs);
    connect(grace_, &QTimer::timeout, this, [this] {
        if (tray_ == nullptr)
            create(host_->statusNotifierHostNow());
    });
    connect(host_, &TrayHost::statusNotifierHostChanged, this, [this](bool present) {
        if (!present)
            return;
        if (tray_ == nullptr)
            create(true);
        else if (statusNotifier_)
            emit trayArrived();
    });
    connect(host_, &TrayHost::xembedTrayAppeared, this, &TrayIcon::onXembedTray);

    // Asking the bus makes the icon through the signal above when a host is there.
    if (!host_->statusNotifierHostNow() && host_->xembedTray())
        create(false);
}

TrayIcon::~TrayIcon()
{
    if (tray_)
        tray_->hide();
}

void TrayIcon::onXembedTray()
{
    if (tray_ != nullptr) {
        // Qt docks an XEmbed icon in a new tray by itself.
        if (!statusNotifier_)
            emit trayArrived();
        return;
    }
    if (host_->busConnected())
        grace_->start();
    else
        create(false);
}

void TrayIcon::create(bool statusNotifier)
{
    grace_->stop();
    if (tray_ != nullptr)
        return;
    statusNotifier_ = statusNotifier;
    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The middle button does nothing, nor does a left single click
                // on an XEmbed tray, where it comes before each double-click.
                if (reason == QSystemTrayIcon::DoubleClick ||
                    (reason == QSystemTrayIcon::Trigger && statusNotifier_))
                    emit defaultItemRequested();
                else if (reason == QSystemTrayIcon::Context && statusNotifier_ && menu_)
                    // Hosts that do not show the exported menu ask for it this way.
                    menu_->popup(QCursor::pos());
            });
    if (menu_)
        tray_->setContextMenu(menu_);
    refresh();
    tray_->show();
    emit trayArrived();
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

QString TrayIcon::trayToolTip() const
{
    // Markup from a server or an exception is shown, never interpreted.
    return statusNotifier_ ? shownTip()
                           : Qt::convertFromPlainText(shownTip(), Qt::WhiteSpaceNormal);
}

void TrayIcon::refresh()
{
    if (tray_ == nullptr)
        return;
    tray_->setIcon(icon_);
    tray_->setToolTip(trayToolTip());
}

void TrayIcon::setPopupMenu(QMenu* menu)
{
    menu_ = menu;
    if (tray_)
        tray_->setContextMenu(menu);
}

bool TrayIcon::trayAvailable() const
{
    if (tray_ == nullptr)
        return false;
    // Qt's own answer for XEmbed; for a bus icon it would also count an X tray
    // the icon cannot use.
    return statusNotifier_ ? host_->statusNotifierHost() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::showMainWindow()
{
    if (!mainWindow_)
        return;
    if (mainWindow_->isMinimized() || !mainWindow_->isVisible()) {
        mapNormal(mainWindow_->windowHandle());
        mainWindow_->showNormal();
    }
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

} // namespace tevrin
