#include "shell/qt/tray_icon.h"

#include "shell/qt/map_normal.h"
#include "shell/qt/tray_host.h"
#include "shell/qt/x11_present.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextBoundaryFinder>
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
        if (!present) {
            if (tray_ != nullptr && statusNotifier_)
                emit trayGone();
            return;
        }
        if (tray_ == nullptr)
            create(true);
        else if (statusNotifier_)
            emit trayArrived();
    });
    connect(host_, &TrayHost::xembedTrayAppeared, this, &TrayIcon::onXembedTray);
    connect(host_, &TrayHost::xembedTrayGone, this, [this] {
        if (tray_ != nullptr && !statusNotifier_)
            emit trayGone();
    });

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
        if (!statusNotifier_) {
            host_->watchXembedTray();
            emit trayArrived();
        }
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
    sent_.reset();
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
    if (!statusNotifier)
        host_->watchXembedTray();
    emit trayArrived();
}

void TrayIcon::setHint(const QString& hint)
{
    hint_ = hint;
    refresh();
}

QString TrayIcon::shownTip() const
{
    if (hint_.size() <= MaxTipLength)
        return hint_;
    // Cut where a character as the user sees it ends: half a surrogate pair
    // would show as a replacement mark, a lone accent on the wrong letter.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, hint_);
    graphemes.setPosition(MaxTipLength);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    if (graphemes.position() > 0)
        return hint_.left(graphemes.position());
    // One character longer than the whole tip: at least no half pair.
    return hint_.left(hint_.at(MaxTipLength - 1).isHighSurrogate() ? MaxTipLength - 1
                                                                   : MaxTipLength);
}

QString TrayIcon::statusNotifierTitle(const QString& text)
{
    // lxqt-panel shows the title as a Qt tooltip, rich text whenever its first
    // tag looks like HTML; xfce4-panel and Plasma show it as it is, so
    // entities would show there as "&lt;". A word joiner after each "<" and
    // "&" is drawn as nothing and makes no tag or entity of what follows.
    QString title;
    title.reserve(text.size() + 8);
    for (const QChar c : text) {
        title.append(c);
        if (c == QLatin1Char('<') || c == QLatin1Char('&'))
            title.append(QChar(0x2060));
    }
    return title;
}

QString TrayIcon::trayToolTip() const
{
    // Markup from a server or an exception is shown, never interpreted.
    return statusNotifier_ ? statusNotifierTitle(shownTip())
                           : Qt::convertFromPlainText(shownTip(), Qt::WhiteSpaceNormal);
}

void TrayIcon::refresh()
{
    if (tray_ == nullptr)
        return;
    // A bus host hears of each setting Qt is given (NewIcon, NewToolTip) and
    // reads the item again; a change of state sets the tip and then the icon,
    // so only what differs from what the tray has is handed on.
    const QString tip = trayToolTip();
    if (!sent_ || sent_->iconKey != icon_.cacheKey())
        tray_->setIcon(icon_);
    if (!sent_ || sent_->tip != tip)
        tray_->setToolTip(tip);
    sent_ = Sent{icon_.cacheKey(), tip};
}

void TrayIcon::showMessage(const QString& title, const QString& text)
{
    if (tray_ != nullptr && trayAvailable())
        tray_->showMessage(title, text, QSystemTrayIcon::Information);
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
    // Mapped already (shown, perhaps on another desktop, or iconic): the
    // window manager is asked to bring it to the user.
    const bool mapped = mainWindow_->isVisible();
    if (mainWindow_->isMinimized() || !mapped) {
        mapNormal(mainWindow_->windowHandle());
        mainWindow_->showNormal();
    }
    mainWindow_->raise();
    mainWindow_->activateWindow();
    if (mapped)
        presentOnX11(mainWindow_->windowHandle());
}

} // namespace tevrin
