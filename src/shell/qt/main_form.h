#pragma once

#include "core/form/main_form_controller.h"
#include "shell/qt/figures_box.h"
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
class DesktopNotifier;
class TAboutForm;
class TrafficPicture;
class TrayIcon;

// The main window: the controls, their events and this platform's window
// behaviour; everything else is the controller's, whose texts it shows.
class TMainForm : public QWidget, private MainFormView {
    Q_OBJECT
public:
    static inline const QString Banner =
        QStringLiteral("Tevrin v" TEVRIN_VERSION " by the Tevrin developers");

    TMainForm(const Platform& platform, ExceptionHook& hook);
    ~TMainForm() override;

    // The start-up steps, in order.
    void FormCreate() { controller_.FormCreate(); }
    // Whether the event loop should show the window when it starts.
    bool showAtStart() const { return controller_.showAtStart(); }
    // Makes the controls the first time the window shows.
    void setVisible(bool visible) override;
    void setAboutForm(TAboutForm* about) { aboutForm_ = about; }

    // Handlers: those of the shell, and those it hands to the controller.
    void OnException(const std::exception& e) { controller_.OnException(e); }
    void MenuExitClick() { controller_.MenuExitClick(); }
    void WMQueryEndSession() { controller_.WMQueryEndSession(); }
    // The session manager's request for the data: the settings are saved, and
    // the program goes on until the session really ends.
    void saveSettingsNow() { controller_.saveSettingsNow(); }
    // The process is leaving through exit() with the window still standing:
    // saves the settings unless the close has saved them already. Touches
    // nothing of the window system, which may be gone.
    void saveSettingsAtExit() { controller_.saveSettingsAtExit(); }
    void MenuShowWindowClick();
    // A later copy asked for the window, with its launcher's activation token
    // (empty when it had none).
    void showOnRequest(const QByteArray& activationToken);
    void MenuStartMinimizedClick() { controller_.MenuStartMinimizedClick(); }
    void MenuLoadOnStartupClick() { controller_.MenuLoadOnStartupClick(); }
    void MenuHangUpClick() { controller_.MenuHangUpClick(); }
    void cbHangUpClick(bool checked) { controller_.cbHangUpClick(checked); }
    void MenuAboutQuillonClick();
    // Opens the traffic picture (made the first time), or brings it to the front.
    void MenuTrafficClick();
    void TimerStatusTimer() { controller_.TimerStatusTimer(); }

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
    FiguresBox* GroupBox = nullptr;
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
    QAction* MenuTraffic = nullptr;
    QAction* MenuStartMinimized = nullptr;
    QAction* MenuLoadOnStartup = nullptr;
    QAction* MenuHangUp = nullptr;
    QAction* MenuTevrin = nullptr;
    QAction* MenuNotify = nullptr;
    QAction* MenuAboutQuillon = nullptr;
    QAction* MenuExit = nullptr;

    MainFormController& controller() { return controller_; }
    // The status log's lines, which DataLog shows.
    const LogDocument& logLines() const { return logLines_; }
    TrafficWindow& traffic() { return controller_.traffic(); }
    StatusTick& tick() { return controller_.tick(); }
    KeepAlive& keepAlive() { return controller_.keepAlive(); }
    // The status icon shown last (its place in ImageList), -1 for the design icon.
    int statusIcon() const;
    // The traffic picture's window; null until it is first opened.
    TrafficPicture* trafficPicture() const { return trafficPicture_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static MainFormParts partsOf(const Platform& platform, const LocaleFormats& formats);
    // Makes the window's controls, showing what the texts model holds.
    void makeControls();
    void buildControls();
    void buildMenu();
    void connectHandlers();
    void connectControls();
    template <typename Sender, typename Signal, typename Handler>
    void on(Sender* sender, Signal signal, Handler handler);
    QLineEdit* makeEdit(SettingsView::Edit edit, int left, int top, int width, int height,
                        const QString& accessibleName);
    QLineEdit* editControl(SettingsView::Edit edit) const;
    QAction* markItem(SettingsView::Mark mark) const;
    // A tray came: a window iconified only for want of one goes into it.
    void moveIntoArrivedTray();
    // The tray went: a window hidden in it is iconified instead.
    void leaveGoneTray();
    static void setLabelText(QLabel* label, const QString& text);
    bool onScreen() const { return isVisible() && !isMinimized(); }
    void makeTrafficPicture();
    void keepTrafficPlace();
    QString title() const;

    // MainFormView
    void shown(MainFormTexts::Part part) override;
    void clearLog() override;
    void logLine(const std::string& line) override;
    void logToStandardErrorOnly(const std::string& line) override;
    std::string timestamp() const override;
    bool windowShown() const override { return isVisible(); }
    void startStatusTimer() override;
    int windowLeft() const override;
    int windowTop() const override;
    void moveWindow(int left, int top) override;
    void showWindow() override;
    void startMinimized() override;
    void minimizeApplication() override;
    void closeWindow() override;
    void endProgram() override;
    void notify(const std::string& title, const std::string& text) override;

    Platform platform_;
    ExceptionHook& hook_;
    // Where the program cannot place its window, the place it reports is not
    // the user's: the stored one is kept as it was loaded.
    const bool placesWindow_;
    QPoint storedPlace_;
    LogDocument logLines_;
    MainFormController controller_;
    TAboutForm* aboutForm_ = nullptr;
    // Top-level windows of their own, made when first needed.
    std::unique_ptr<TrafficPicture> trafficPicture_;
    std::optional<QPoint> trafficStoredPlace_;
    DesktopNotifier* notifier_ = nullptr;
    // Iconified by the program because there was no tray to hide it in.
    bool iconifiedForNoTray_ = false;
};

} // namespace tevrin
