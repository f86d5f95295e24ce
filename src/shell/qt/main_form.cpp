#include "shell/qt/main_form.h"

#include "core/base/errors.h"
#include "core/base/exception_hook.h"
#include "qt/qt_locale_formats.h"
#include "qt/qt_utf8.h"
#include "qt/shown_text.h"
#include "qt/timestamp.h"
#include "shell/qt/about_form.h"
#include "shell/qt/desktop_notifier.h"
#include "shell/qt/mark_change_hold.h"
#include "shell/qt/program_icon.h"
#include "shell/qt/status_icons.h"
#include "shell/qt/status_log.h"
#include "shell/qt/traffic_picture.h"
#include "shell/qt/tray_icon.h"
#include "shell/qt/window_font.h"
#include "shell/qt/window_placement.h"
#include "shell/qt/x11_flush.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

namespace tevrin {

namespace {

QList<QRect> availableScreens()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    return screens;
}

} // namespace

MainFormParts TMainForm::partsOf(const Platform& platform, const LocaleFormats& formats)
{
    return {*platform.registry,
            *platform.autostart,
            *platform.connection,
            *platform.statistics,
            *platform.http,
            *platform.windowMemory,
            formats,
            platform.clock,
            toUtf8String(Banner)};
}

TMainForm::TMainForm(const Platform& platform, ExceptionHook& hook)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      platform_(platform), hook_(hook), placesWindow_(programPlacesWindow(platform.windowSystem)),
      controller_(*this, partsOf(platform, QtLocaleFormats(QLocale::system())), hook)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(title());

    // The tray entry is there while the window is being created, with the
    // design icon (the picture of status icon 1) and tip. It comes first, so
    // that the icon is in the tray as early as can be.
    for (int i = 0; i < static_cast<int>(ImageList.size()); ++i)
        ImageList[i] = drawStatusIcon(i);
    Tray = new TrayIcon(this, ImageList[StatusIconIdle], QStringLiteral("Tevrin"), this);

    setWindowIcon(programIcon());
    setFont(mainWindowFont());
    setFixedSize(515, 396);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    buildMenu();

    TimerStatus = new QTimer(this);
    TimerStatus->setInterval(1000);
    TimerStatus->setTimerType(Qt::PreciseTimer);
    HTTP1 = platform.http;

    Tray->setPopupMenu(PopupMenu);
    setContextMenuPolicy(Qt::CustomContextMenu);

    connectHandlers();
}

TMainForm::~TMainForm()
{
    // The log's control goes before the lines it shows, which are a member:
    // holding the focus, it reads them as the window goes.
    delete DataLog;
}

QLineEdit* TMainForm::editControl(SettingsView::Edit edit) const
{
    const std::array boxes{EditWeb, EditByteCheck, EditInterval, EditHangUp};
    return boxes.at(static_cast<std::size_t>(edit));
}

QAction* TMainForm::markItem(SettingsView::Mark mark) const
{
    const std::array items{MenuStartMinimized, MenuLoadOnStartup, MenuHangUp, MenuTevrin};
    return items.at(static_cast<std::size_t>(mark));
}

void TMainForm::setVisible(bool visible)
{
    // A window in the tray is given the figures of the ticks when it shows.
    if (visible)
        controller_.windowShowing();
    // A window that starts in the tray lays out no text, and loads no face,
    // until the user first asks for it.
    if (visible && !DataLog)
        makeControls();
    QWidget::setVisible(visible);
}

void TMainForm::makeControls()
{
    buildControls();
    // Where a control that had logged every line would have its caret.
    DataLog->moveCursor(QTextCursor::End);
    DataWeb->setPlainText(toQString(controller_.texts().page));
    cbHangUp->setChecked(controller_.texts().mark(SettingsView::Mark::HangUp));
    connectControls();
}

template <typename Sender, typename Signal, typename Handler>
void TMainForm::on(Sender* sender, Signal signal, Handler handler)
{
    connect(sender, signal, this, hook_.guard(handler));
}

void TMainForm::connectControls()
{
    MainFormController& c = controller_;
    on(EditWeb, &QLineEdit::textChanged,
       [&c](const QString& text) { c.EditWebChange(toUtf8String(text)); });
    on(EditByteCheck, &QLineEdit::textChanged,
       [&c](const QString& text) { c.EditByteCheckChange(toUtf8String(text)); });
    on(EditInterval, &QLineEdit::textChanged,
       [&c](const QString& text) { c.EditIntervalChange(toUtf8String(text)); });
    on(EditHangUp, &QLineEdit::textChanged,
       [&c](const QString& text) { c.EditHangUpChange(toUtf8String(text)); });
    on(cbHangUp, &QCheckBox::clicked, [this](bool checked) { cbHangUpClick(checked); });
    on(GroupBox, &FiguresBox::doubleClicked, [this] { MenuTrafficClick(); });
    on(ButtonTest, &QPushButton::clicked, [&c] { c.ButtonTestClick(); });
    on(ButtonEnable, &QPushButton::clicked, [&c] { c.ButtonEnableClick(); });
}

void TMainForm::connectHandlers()
{
    // Check items flip their own marks in their handlers, so undo Qt's flip first.
    const auto onCheckItem = [this](QAction* item, auto handler) {
        connect(item, &QAction::triggered, this, hook_.guard([item, handler](bool checked) {
            const MarkChangeHold once(item);
            item->setChecked(!checked);
            handler();
        }));
    };

    on(TimerStatus, &QTimer::timeout, [this] { TimerStatusTimer(); });

    on(MenuShowWindow, &QAction::triggered, [this] { MenuShowWindowClick(); });
    on(MenuTraffic, &QAction::triggered, [this] { MenuTrafficClick(); });
    onCheckItem(MenuStartMinimized, [this] { MenuStartMinimizedClick(); });
    onCheckItem(MenuLoadOnStartup, [this] { MenuLoadOnStartupClick(); });
    onCheckItem(MenuHangUp, [this] { MenuHangUpClick(); });
    onCheckItem(MenuTevrin, [this] { controller_.MenuTevrinClick(); });
    onCheckItem(MenuNotify, [this] { controller_.MenuNotifyClick(); });
    on(MenuAboutQuillon, &QAction::triggered, [this] { MenuAboutQuillonClick(); });
    on(MenuExit, &QAction::triggered, [this] { MenuExitClick(); });

    on(Tray, &TrayIcon::defaultItemRequested, [this] { PopupMenu->defaultAction()->trigger(); });
    on(Tray, &TrayIcon::trayArrived, [this] { moveIntoArrivedTray(); });
    on(Tray, &TrayIcon::trayGone, [this] { leaveGoneTray(); });
    on(this, &QWidget::customContextMenuRequested,
       [this](const QPoint& pos) { PopupMenu->popup(mapToGlobal(pos)); });

    // xdg-shell never reports a window as minimised: Qt sends the request and
    // takes the state back at once, and the widget hears nothing of a minimise
    // from Qt's own title bar. So there the request itself goes into the tray.
    if (platform_.windowSystem.startsWith(QLatin1String("wayland"))) {
        create();
        on(windowHandle(), &QWindow::windowStateChanged, [this](Qt::WindowState state) {
            if (state != Qt::WindowMinimized || !isVisible() || !Tray->trayAvailable())
                return;
            // Later: showMinimized() shows the window once more after the change.
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && Tray->trayAvailable())
                    hide();
            });
        });
    }
}

// --- closing -------------------------------------------------------------

void TMainForm::showWindow()
{
    show();
}

void TMainForm::startMinimized()
{
    // In the tray: hidden until "Show Window" restores it. Marking the hidden
    // window iconic would make the window manager see it as minimised when it
    // maps, and send it straight back to the tray. With no tray to come back
    // from, it starts iconified instead.
    minimizeApplication();
}

void TMainForm::minimizeApplication()
{
    if (Tray->trayAvailable()) {
        hide();
    } else {
        iconifiedForNoTray_ = true;
        showMinimized();
    }
}

void TMainForm::moveIntoArrivedTray()
{
    // Only where the tray's absence alone kept the window out of it; what the
    // user iconified or restored stays as it is.
    if (iconifiedForNoTray_ && isMinimized())
        hide();
    iconifiedForNoTray_ = false;
}

void TMainForm::leaveGoneTray()
{
    // A window in a tray that went is out of every reach: iconified instead,
    // as with no tray at start, until a tray comes back for it.
    if (isVisible() || controller_.closing() || Tray->trayAvailable())
        return;
    iconifiedForNoTray_ = true;
    showMinimized();
}

void TMainForm::showEvent(QShowEvent* event)
{
    // Before the window maps, so it comes up with the current clock.
    setWindowTitle(title());
    QWidget::showEvent(event);
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        iconifiedForNoTray_ = false;
    if (event->type() == QEvent::WindowStateChange && onScreen())
        setWindowTitle(title());
    // Minimising takes the program into the tray, when there is one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() &&
        Tray->trayAvailable())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hide();
        });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (controller_.closeRequested())
        event->accept();
    else
        event->ignore();
}

void TMainForm::closeWindow()
{
    close();
}

void TMainForm::endProgram()
{
    QCoreApplication::exit(0);
}

// --- menu ------------------------------------------------------------------

void TMainForm::MenuShowWindowClick()
{
    Tray->showMainWindow();
}

void TMainForm::showOnRequest(const QByteArray& activationToken)
{
    // Qt's Wayland activation takes a launcher's token from the environment,
    // where a copy started by that launcher would have found it.
    if (!activationToken.isEmpty() && platform_.windowSystem.startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    MenuShowWindowClick();
}

void TMainForm::MenuAboutQuillonClick()
{
    if (aboutForm_)
        aboutForm_->showAbout();
}

// --- the traffic picture and the notifications ---------------------------

void TMainForm::MenuTrafficClick()
{
    if (!trafficPicture_)
        makeTrafficPicture();
    // As the main window's: a window hidden while iconic needs showNormal().
    trafficPicture_->showNormal();
    trafficPicture_->raise();
    trafficPicture_->activateWindow();
}

void TMainForm::makeTrafficPicture()
{
    trafficPicture_ =
        std::make_unique<TrafficPicture>(controller_.history(), QLocale::system().decimalPoint());
    trafficPicture_->setWindowIcon(windowIcon());
    trafficPicture_->setFont(font());
    if (const auto stored = controller_.trafficGeometry()) {
        trafficPicture_->resize(
            QSize(stored->width, stored->height).expandedTo(trafficPicture_->minimumSize()));
        trafficStoredPlace_ = QPoint(stored->left, stored->top);
        if (placesWindow_)
            trafficPicture_->move(placeOnScreens(
                *trafficStoredPlace_, trafficPicture_->frameGeometry().size(), availableScreens()));
    }
    connect(trafficPicture_.get(), &TrafficPicture::placeChanged, this,
            hook_.guard([this] { keepTrafficPlace(); }));
}

void TMainForm::keepTrafficPlace()
{
    // Where the program cannot place its windows the place it reads back is
    // not the user's: the stored one is kept, and only the size follows.
    const QPoint place =
        placesWindow_ || !trafficStoredPlace_ ? trafficPicture_->pos() : *trafficStoredPlace_;
    controller_.setTrafficGeometry(
        {place.x(), place.y(), trafficPicture_->width(), trafficPicture_->height()});
}

void TMainForm::notify(const std::string& title, const std::string& text)
{
    if (!notifier_)
        notifier_ = new DesktopNotifier(
            [this](const QString& title, const QString& text) { Tray->showMessage(title, text); },
            this);
    notifier_->notify(toQString(title), toQString(text));
}

// --- the view the controller sees ------------------------------------------------

int TMainForm::statusIcon() const
{
    const std::optional<KeepAliveState> state = controller_.texts().statusIcon;
    return state ? statusIconOf(*state) : -1;
}

void TMainForm::shown(MainFormTexts::Part part)
{
    using Part = MainFormTexts::Part;
    const MainFormTexts& texts = controller_.texts();
    switch (part) {
    case Part::EditWeb:
    case Part::EditByteCheck:
    case Part::EditInterval:
    case Part::EditHangUp: {
        const auto edit = static_cast<SettingsView::Edit>(static_cast<int>(part) -
                                                          static_cast<int>(Part::EditWeb));
        if (QLineEdit* box = editControl(edit)) {
            // The controller has run the change handling already.
            const QSignalBlocker blocker(box);
            box->setText(toQString(texts.edit(edit)));
        }
        return;
    }
    case Part::MenuStartMinimized:
    case Part::MenuLoadOnStartup:
    case Part::MenuHangUp:
    case Part::MenuTevrin: {
        const auto mark = static_cast<SettingsView::Mark>(
            static_cast<int>(part) - static_cast<int>(Part::MenuStartMinimized));
        markItem(mark)->setChecked(texts.mark(mark));
        if (part == Part::MenuHangUp && cbHangUp)
            cbHangUp->setChecked(texts.mark(mark));
        return;
    }
    case Part::GroupBox:
        if (GroupBox)
            GroupBox->setTitle(toQString(texts.groupBoxCaption));
        return;
    case Part::LabelExpectData:
        setLabelText(LabelExpectData, toQString(texts.labelExpectData));
        return;
    case Part::LabelExpectBandwidth:
        setLabelText(LabelExpectBandwidth, toQString(texts.labelExpectBandwidth));
        return;
    case Part::LabelCurrentData:
        setLabelText(LabelCurrentData, toQString(texts.labelCurrentData));
        return;
    case Part::LabelCurrentBandwidth:
        setLabelText(LabelCurrentBandwidth, toQString(texts.labelCurrentBandwidth));
        return;
    case Part::ButtonEnable:
        if (ButtonEnable)
            ButtonEnable->setText(toQString(texts.buttonEnableCaption));
        return;
    case Part::DataWeb:
        if (DataWeb)
            DataWeb->setPlainText(toQString(texts.page));
        return;
    case Part::Caption:
        // A title bar nobody sees is not worth formatting, nor the X server's
        // and the window manager's work, each second; it is put up when the
        // window shows.
        if (onScreen()) {
            setWindowTitle(title());
            // Both halves of the title at once, so the window manager reads it once.
            flushX11Requests();
        }
        return;
    case Part::TrayTip:
        Tray->setHint(toQString(texts.trayTip));
        return;
    case Part::StatusIcon:
        Tray->setIcon(ImageList.at(statusIcon()));
        Tray->refresh();
        return;
    case Part::MenuNotify:
        MenuNotify->setChecked(texts.notify);
        return;
    case Part::TrafficHistory:
        // A hidden picture reads the history when it shows again.
        if (trafficPicture_ && trafficPicture_->isVisible())
            trafficPicture_->historyChanged();
        return;
    }
}

void TMainForm::setLabelText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    // Labels size themselves to their text.
    label->setText(text);
    label->adjustSize();
}

QString TMainForm::title() const
{
    return toQString(controller_.texts().caption());
}

void TMainForm::clearLog()
{
    logLines_.clearLog();
}

void TMainForm::logLine(const std::string& line)
{
    logLines_.logLine(toQString(line));
}

void TMainForm::logToStandardErrorOnly(const std::string& line)
{
    qCWarning(tevrinLog).noquote() << toQString(line);
}

std::string TMainForm::timestamp() const
{
    return toUtf8String(Timestamp());
}

void TMainForm::startStatusTimer()
{
    TimerStatus->start();
}

int TMainForm::windowTop() const
{
    return placesWindow_ ? y() : storedPlace_.y();
}

int TMainForm::windowLeft() const
{
    return placesWindow_ ? x() : storedPlace_.x();
}

void TMainForm::moveWindow(int left, int top)
{
    storedPlace_ = QPoint(left, top);
    if (!placesWindow_)
        return;
    // A place from another screen layout must not leave the title bar, and
    // with it the window, out of the user's reach.
    move(placeOnScreens(storedPlace_, frameGeometry().size(), availableScreens()));
}

} // namespace tevrin
