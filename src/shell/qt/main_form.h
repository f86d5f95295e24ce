#pragma once

#include "core/settings/settings.h"
#include "core/watch/keep_alive.h"
#include "core/watch/log_view.h"
#include "core/watch/status_tick.h"
#include "core/watch/traffic_window.h"
#include "shell/qt/main_form_settings.h"
#include "shell/qt/platform.h"
#include "shell/qt/status_log.h"
#include "shell/qt/version.h"

#include <QIcon>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace tevrin {

class ExceptionHook;
class HttpClient;
class TAboutForm;
class TrayIcon;

// The main window: the controls, the components and the handlers that tie
// them to the core objects.
class TMainForm : public QWidget,
                  private TrafficView,
                  private LogView,
                  private StatusTickHost,
                  private KeepAliveView {
    Q_OBJECT
public:
    static inline const QString Banner =
        QStringLiteral("Tevrin v" TEVRIN_VERSION " by the Tevrin developers");

    TMainForm(const Platform& platform, ExceptionHook& hook);
    ~TMainForm() override;

    // The start-up steps, in order.
    void FormCreate();
    // Whether the event loop should show the window when it starts.
    bool showAtStart() const { return showAtStart_; }
    // Makes the controls the first time the window shows.
    void setVisible(bool visible) override;
    void setAboutForm(TAboutForm* about) { aboutForm_ = about; }

    // Handlers.
    void OnException(const std::exception& e);
    void MenuExitClick();
    void WMQueryEndSession();
    // The session manager's request for the data: the settings are saved, and
    // the program goes on until the session really ends.
    void saveSettingsNow();
    // The process is leaving through exit() with the window still standing:
    // saves the settings unless the close has saved them already. Touches
    // nothing of the window system, which may be gone.
    void saveSettingsAtExit();
    void MenuShowWindowClick();
    // A later copy asked for the window, with its launcher's activation token
    // (empty when it had none).
    void showOnRequest(const QByteArray& activationToken);
    void MenuStartMinimizedClick();
    void MenuLoadOnStartupClick();
    void MenuHangUpClick();
    void cbHangUpClick();
    void MenuAboutQuillonClick();
    void TimerStatusTimer();

    // Controls and components, named as the program knows them. The
    // window's controls are made when it first shows, and are null until then.
    QLabel* Label1 = nullptr;
    QLineEdit* EditWeb = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditByteCheck = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EditInterval = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* cbHangUp = nullptr;
    QLineEdit* EditHangUp = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* GroupBox = nullptr;
    QLabel* LabelExpectData = nullptr;
    QLabel* LabelCurrentData = nullptr;
    QLabel* LabelExpectBandwidth = nullptr;
    QLabel* LabelCurrentBandwidth = nullptr;
    QPushButton* ButtonTest = nullptr;
    QPushButton* ButtonEnable = nullptr;
    StatusLog* DataLog = nullptr;
    PlainTextView* DataWeb = nullptr;

    QTimer* TimerStatus = nullptr;
    HttpClient* HTTP1 = nullptr;
    TrayIcon* Tray = nullptr;
    // The four status icons: keep-alive off, on, fetching, error.
    std::array<QIcon, 4> ImageList;

    QMenu* PopupMenu = nullptr;
    QAction* MenuShowWindow = nullptr;
    QAction* MenuStartMinimized = nullptr;
    QAction* MenuLoadOnStartup = nullptr;
    QAction* MenuHangUp = nullptr;
    QAction* MenuTevrin = nullptr;
    QAction* MenuAboutQuillon = nullptr;
    QAction* MenuExit = nullptr;

    // What the settings read and write of this window.
    MainFormControls settingsControls();
    // The status log's lines, which DataLog shows.
    const LogDocument& logLines() const { return logLines_; }
    TrafficWindow& traffic() { return traffic_; }
    StatusTick& tick() { return tick_; }
    KeepAlive& keepAlive() { return keepAlive_; }
    // The status icon shown last (its place in ImageList), -1 for the design icon.
    int statusIcon() const { return statusIcon_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Makes the window's controls, showing what they would have shown had
    // they been there all along.
    void makeControls();
    void buildControls();
    void buildMenu();
    void connectHandlers();
    void connectControls();
    template <typename Sender, typename Signal, typename Handler>
    void on(Sender* sender, Signal signal, Handler handler);
    EditBox& editBox(SettingsView::Edit edit);
    const EditBox& editBox(SettingsView::Edit edit) const;
    void showHangUpMark();
    void ApplyStartMinimized();
    void FormCloseQuery();
    void FormClose();
    void minimizeApplication();
    // A tray came: a window iconified only for want of one goes into it.
    void moveIntoArrivedTray();
    // The tray went: a window hidden in it is iconified instead.
    void leaveGoneTray();
    static void setLabelText(QLabel* label, const QString& text);
    bool onScreen() const { return isVisible() && !isMinimized(); }

    // TrafficView
    std::string editByteCheckText() const override;
    std::string editIntervalText() const override;
    void setGroupBoxCaption(const std::string& text) override;
    void setLabelExpectData(const std::string& text) override;
    void setLabelExpectBandwidth(const std::string& text) override;
    void setLabelCurrentData(const std::string& text) override;
    void setLabelCurrentBandwidth(const std::string& text) override;
    bool currentFiguresShown() const override { return isVisible(); }
    // LogView
    void logLine(const std::string& line) override;
    std::string timestamp() const override;
    // StatusTickHost
    void setSessionClock(std::int64_t elapsedSeconds) override;
    bool hangUpChecked() const override;
    std::string editHangUpText() const override;
    void startStatusTimer() override;
    // KeepAliveView
    std::string editWebText() const override;
    bool keepAliveChecked() const override;
    void setKeepAliveChecked(bool checked) override;
    void setButtonEnableCaption(const std::string& caption) override;
    void setTrayTip(const std::string& tip) override;
    std::string trayTip() const override;
    void showStatusIcon(KeepAliveState state) override;
    void setDataWeb(const std::string& text) override;

    Platform platform_;
    ExceptionHook& hook_;
    TrafficWindow traffic_;
    KeepAlive keepAlive_;
    StatusTick tick_;
    // The edit boxes and their change handling, for typing and the settings'
    // load, in the order of SettingsView::Edit.
    std::array<EditBox, 4> editBoxes_;
    LogDocument logLines_;
    // What the other controls show, kept for the moment they are made.
    struct Shown {
        QString groupBoxCaption;
        QString labelExpectData;
        QString labelExpectBandwidth;
        QString labelCurrentData;
        QString labelCurrentBandwidth;
        QString buttonEnableCaption = QStringLiteral("Enable");
        QString page;
    } shown_;
    std::unique_ptr<MainFormSettings> settings_;
    TAboutForm* aboutForm_ = nullptr;

    // The session clock the tick gave last; the window carries its title
    // while on the screen, and "Tevrin" before the first.
    std::optional<std::int64_t> sessionClock_;
    QString title() const;
    bool closeQueryBound_ = true;
    bool showAtStart_ = true;
    // Iconified by the program because there was no tray to hide it in.
    bool iconifiedForNoTray_ = false;
    bool closing_ = false;
    int statusIcon_ = -1;
};

} // namespace tevrin
