#include "shell/qt/main_form.h"

#include "base/qt_locale_formats.h"
#include "base/qt_utf8.h"
#include "base/shown_text.h"
#include "base/timestamp.h"
#include "core/base/errors.h"
#include "core/base/exception_hook.h"
#include "core/settings/defaults.h"
#include "shell/qt/about_form.h"
#include "shell/qt/main_form_settings.h"
#include "shell/qt/mark_change_hold.h"
#include "shell/qt/program_icon.h"
#include "shell/qt/status_icons.h"
#include "shell/qt/status_log.h"
#include "shell/qt/tray_icon.h"
#include "shell/qt/window_font.h"
#include "shell/qt/x11_flush.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

namespace tevrin {

TMainForm::TMainForm(const Platform& platform, ExceptionHook& hook)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      platform_(platform), hook_(hook),
      traffic_(*this, QtLocaleFormats(QLocale::system()), *platform.windowMemory),
      keepAlive_(*this, *this, *platform.http, traffic_, hook),
      tick_(*this, *this, *platform.connection, *platform.statistics, traffic_, keepAlive_,
            platform.clock),
      editBoxes_{{
          {QString(), {}},
          {QString::fromLatin1(InitialByteCheckText),
           [this](const QString& text) { traffic_.EditByteCheckChange(toUtf8String(text)); }},
          {QString::fromLatin1(DefaultInterval),
           [this](const QString& text) { traffic_.EditIntervalChange(toUtf8String(text)); }},
          // The hang-up minutes rebuild the window from the interval box.
          {QString::fromLatin1(DefaultHangUp),
           [this](const QString&) { traffic_.EditIntervalChange(editIntervalText()); }},
      }}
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

    settings_ = std::make_unique<MainFormSettings>(settingsControls(), platform_);
    connectHandlers();
}

TMainForm::~TMainForm()
{
    // The hook outlives the window; nothing may report into a destroyed one.
    hook_.bind(nullptr);
    // The log's control goes before the lines it shows, which are a member:
    // holding the focus, it reads them as the window goes.
    delete DataLog;
}

MainFormControls TMainForm::settingsControls()
{
    return {this,
            &logLines_,
            {&editBoxes_[0], &editBoxes_[1], &editBoxes_[2], &editBoxes_[3]},
            {MenuStartMinimized, MenuLoadOnStartup, MenuHangUp, MenuTevrin}};
}

EditBox& TMainForm::editBox(SettingsView::Edit edit)
{
    return editBoxes_.at(static_cast<std::size_t>(edit));
}

const EditBox& TMainForm::editBox(SettingsView::Edit edit) const
{
    return editBoxes_.at(static_cast<std::size_t>(edit));
}

void TMainForm::setVisible(bool visible)
{
    // A window in the tray is given the figures of the ticks when it shows.
    if (visible)
        traffic_.ShowOwedFigures();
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
    // From here on the page is the view's alone.
    DataWeb->setPlainText(shown_.page);
    shown_.page.clear();
    showHangUpMark();
    connectControls();
}

template <typename Sender, typename Signal, typename Handler>
void TMainForm::on(Sender* sender, Signal signal, Handler handler)
{
    connect(sender, signal, this, hook_.guard(handler));
}

void TMainForm::connectControls()
{
    for (const EditBox& edit : editBoxes_)
        if (edit.changed())
            on(edit.box(), &QLineEdit::textChanged, edit.changed());
    on(cbHangUp, &QCheckBox::clicked, [this] { cbHangUpClick(); });
    on(ButtonTest, &QPushButton::clicked, [this] { keepAlive_.ButtonTestClick(); });
    on(ButtonEnable, &QPushButton::clicked, [this] { keepAlive_.MenuTevrinClick(); });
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
    onCheckItem(MenuStartMinimized, [this] { MenuStartMinimizedClick(); });
    onCheckItem(MenuLoadOnStartup, [this] { MenuLoadOnStartupClick(); });
    onCheckItem(MenuHangUp, [this] { MenuHangUpClick(); });
    onCheckItem(MenuTevrin, [this] { keepAlive_.MenuTevrinClick(); });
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

void TMainForm::FormCreate()
{
    tick_.resetConnState();

    logLines_.clearLog();
    setDataWeb(std::string());
    logLines_.logLine(Banner);

    hook_.bind([this](const std::exception& e) { OnException(e); });

    // From here on a failing step ends the start-up and is reported.
    hook_.run([this] {
        settings_->LoadSettings();
        traffic_.InitTrafficWindow();
        showHangUpMark();
        ApplyStartMinimized();
        keepAlive_.ShowSwitchState();
        tick_.StartStatusTick();
    });
}

void TMainForm::ApplyStartMinimized()
{
    if (MenuStartMinimized->isChecked()) {
        showAtStart_ = false;
        if (Tray->trayAvailable()) {
            // In the tray: hidden until "Show Window" restores it. Marking the
            // hidden window iconic would make the window manager see it as
            // minimised when it maps, and send it straight back to the tray.
            hide();
        } else {
            // With no tray to come back from, start iconified instead.
            iconifiedForNoTray_ = true;
            showMinimized();
        }
    } else {
        show();
    }
}

void TMainForm::OnException(const std::exception& e)
{
    // One line, whatever the message quotes (a server's status line, a file).
    const QString line = Timestamp() + QStringLiteral(" - Exception ") + outsideLine(messageOf(e));
    Tray->setHint(line);
    showStatusIcon(KeepAliveState::Error);
    logLines_.logLine(Tray->Hint());
}

// --- closing -------------------------------------------------------------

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
    if (isVisible() || closing_ || Tray->trayAvailable())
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

void TMainForm::FormCloseQuery()
{
    minimizeApplication();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (closeQueryBound_) {
        hook_.run([this] { FormCloseQuery(); });
        event->ignore();
        return;
    }
    event->accept();
    if (closing_)
        return;
    closing_ = true;
    hook_.run([this] { FormClose(); });
    QCoreApplication::exit(0);
}

void TMainForm::FormClose()
{
    keepAlive_.InterruptAtClose();
    settings_->SaveSettings();
}

void TMainForm::saveSettingsNow()
{
    settings_->SaveSettings();
}

void TMainForm::saveSettingsAtExit()
{
    if (!closing_)
        settings_->SaveSettings();
}

void TMainForm::MenuExitClick()
{
    closeQueryBound_ = false;
    close();
}

void TMainForm::WMQueryEndSession()
{
    closeQueryBound_ = false;
    close();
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

void TMainForm::MenuStartMinimizedClick()
{
    MenuStartMinimized->setChecked(!MenuStartMinimized->isChecked());
}

void TMainForm::MenuLoadOnStartupClick()
{
    MenuLoadOnStartup->setChecked(!MenuLoadOnStartup->isChecked());
    settings_->writeAutostart(MenuLoadOnStartup->isChecked());
}

void TMainForm::MenuHangUpClick()
{
    MenuHangUp->setChecked(!MenuHangUp->isChecked());
    showHangUpMark();
}

void TMainForm::showHangUpMark()
{
    if (cbHangUp)
        cbHangUp->setChecked(MenuHangUp->isChecked());
}

void TMainForm::cbHangUpClick()
{
    MenuHangUp->setChecked(cbHangUp->isChecked());
}

void TMainForm::MenuAboutQuillonClick()
{
    if (aboutForm_)
        aboutForm_->showAbout();
}

void TMainForm::TimerStatusTimer()
{
    tick_.TimerStatusTimer();
}

// --- the views the core objects see ------------------------------------------

std::string TMainForm::editByteCheckText() const
{
    return toUtf8String(editBox(SettingsView::Edit::ByteCheck).text());
}
std::string TMainForm::editIntervalText() const
{
    return toUtf8String(editBox(SettingsView::Edit::Interval).text());
}
void TMainForm::setGroupBoxCaption(const std::string& text)
{
    shown_.groupBoxCaption = toQString(text);
    if (GroupBox)
        GroupBox->setTitle(shown_.groupBoxCaption);
}
void TMainForm::setLabelExpectData(const std::string& text)
{
    shown_.labelExpectData = toQString(text);
    setLabelText(LabelExpectData, shown_.labelExpectData);
}
void TMainForm::setLabelExpectBandwidth(const std::string& text)
{
    shown_.labelExpectBandwidth = toQString(text);
    setLabelText(LabelExpectBandwidth, shown_.labelExpectBandwidth);
}
void TMainForm::setLabelCurrentData(const std::string& text)
{
    shown_.labelCurrentData = toQString(text);
    setLabelText(LabelCurrentData, shown_.labelCurrentData);
}
void TMainForm::setLabelCurrentBandwidth(const std::string& text)
{
    shown_.labelCurrentBandwidth = toQString(text);
    setLabelText(LabelCurrentBandwidth, shown_.labelCurrentBandwidth);
}

void TMainForm::setLabelText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    // Labels size themselves to their text.
    label->setText(text);
    label->adjustSize();
}

void TMainForm::logLine(const std::string& line)
{
    logLines_.logLine(toQString(line));
}
QString TMainForm::title() const
{
    return sessionClock_ ? toQString(StatusTick::sessionTitle(*sessionClock_))
                         : QStringLiteral("Tevrin");
}
void TMainForm::setSessionClock(std::int64_t elapsedSeconds)
{
    // A title bar nobody sees is not worth formatting, nor the X server's and
    // the window manager's work, each second; it is put up when the window shows.
    sessionClock_ = elapsedSeconds;
    if (onScreen()) {
        setWindowTitle(title());
        // Both halves of the title at once, so the window manager reads it once.
        flushX11Requests();
    }
}
bool TMainForm::hangUpChecked() const
{
    return MenuHangUp->isChecked();
}
std::string TMainForm::editHangUpText() const
{
    return toUtf8String(editBox(SettingsView::Edit::HangUp).text());
}
void TMainForm::startStatusTimer()
{
    TimerStatus->start();
}

std::string TMainForm::editWebText() const
{
    return toUtf8String(editBox(SettingsView::Edit::Web).text());
}
bool TMainForm::keepAliveChecked() const
{
    return MenuTevrin->isChecked();
}
void TMainForm::setKeepAliveChecked(bool checked)
{
    MenuTevrin->setChecked(checked);
}
void TMainForm::setButtonEnableCaption(const std::string& caption)
{
    shown_.buttonEnableCaption = toQString(caption);
    if (ButtonEnable)
        ButtonEnable->setText(shown_.buttonEnableCaption);
}
void TMainForm::setTrayTip(const std::string& tip)
{
    Tray->setHint(toQString(tip));
}
std::string TMainForm::trayTip() const
{
    return toUtf8String(Tray->Hint());
}
void TMainForm::setDataWeb(const std::string& text)
{
    if (DataWeb)
        DataWeb->setPlainText(toQString(text));
    else
        shown_.page = toQString(text);
}
std::string TMainForm::timestamp() const
{
    return toUtf8String(Timestamp());
}

void TMainForm::showStatusIcon(KeepAliveState state)
{
    statusIcon_ = statusIconOf(state);
    Tray->setIcon(ImageList.at(statusIcon_));
    Tray->refresh();
}

} // namespace tevrin
