#pragma once

#include "core/dialup/dialup.h"
#include "core/form/main_form_texts.h"
#include "core/form/main_form_view.h"
#include "core/ports/clock.h"
#include "core/settings/my_reg.h"
#include "core/settings/settings.h"
#include "core/watch/keep_alive.h"
#include "core/watch/keep_alive_ledger.h"
#include "core/watch/log_view.h"
#include "core/watch/status_tick.h"
#include "core/watch/traffic_history.h"
#include "core/watch/traffic_window.h"

#include <exception>
#include <string>
#include <string_view>

namespace tevrin {

class AutostartEntry;
class ExceptionHook;
class HttpClient;
class LocaleFormats;
class RegistryStore;
class ZeroedMemory;

// What the controller is handed of the edition it runs in.
struct MainFormParts {
    RegistryStore& registry;
    AutostartEntry& autostart;
    DialUpConnection& connection;
    DialUpStatistics& statistics;
    HttpClient& http;
    // Where the traffic window keeps its samples, and the locale it writes
    // its figures in (read once, here).
    const ZeroedMemory& windowMemory;
    const LocaleFormats& formats;
    MonotonicClock clock;
    // The first line the log shows.
    std::string banner;
    // Today's local date as yyyymmdd (20270103); asked when the keep-alive's
    // spending is counted or read, never on a tick of its own. Last, so that
    // the editions' lists of parts need not name it.
    LocalDay today = systemLocalDay;
};

// The main window less its drawing: the core objects it holds, the texts
// model its controls show, the creation steps in their order, the close and
// end-of-session path and the handlers, each handed the value its control
// changed to. A shell gives it a MainFormView and forwards its controls'
// events to the handlers of the same names.
class MainFormController : private TrafficView,
                           private LogView,
                           private StatusTickHost,
                           private KeepAliveView,
                           private SettingsView,
                           private AddedSettings,
                           private TrafficHistory {
public:
    MainFormController(MainFormView& view, const MainFormParts& parts, ExceptionHook& hook);
    ~MainFormController() override;
    MainFormController(const MainFormController&) = delete;
    MainFormController& operator=(const MainFormController&) = delete;

    const MainFormTexts& texts() const { return texts_; }

    // The start-up steps, in order.
    void FormCreate();
    // Whether the event loop should show the window when it starts.
    bool showAtStart() const { return showAtStart_; }
    // The window is about to show: the figures of the ticks it missed are
    // written now.
    void windowShowing();

    // Handlers; an edit's is handed the text its box changed to.
    void EditWebChange(std::string_view text);
    void EditByteCheckChange(std::string_view text);
    void EditIntervalChange(std::string_view text);
    void EditHangUpChange(std::string_view text);
    void cbHangUpClick(bool checked);
    void ButtonTestClick();
    void ButtonEnableClick();
    void MenuTevrinClick();
    void MenuStartMinimizedClick();
    void MenuLoadOnStartupClick();
    void MenuHangUpClick();
    void TimerStatusTimer();
    void OnException(const std::exception& e);

    // The close path. MenuExitClick and WMQueryEndSession close the window
    // for real; closeRequested() is the window's answer to any close: false
    // (FormCloseQuery: it only goes out of sight) until one of those ran,
    // then FormClose, once, and the program ends.
    void MenuExitClick();
    void WMQueryEndSession();
    bool closeRequested();
    bool closing() const { return closing_; }
    // The session manager's request for the data: the settings are saved, and
    // the program goes on until the session really ends.
    void saveSettingsNow();
    // The process is leaving through exit() with the window still standing:
    // saves the settings unless the close has saved them already.
    void saveSettingsAtExit();

    // Where a save that could not write the settings says so: in the status
    // log (which copies its lines to standard error), or on standard error
    // alone. The line names the store's file and the system's reason.
    enum class SaveReport { StatusLog, StandardErrorOnly };
    void LoadSettings();
    void SaveSettings(SaveReport report = SaveReport::StatusLog);

    // The traffic picture's window: its place and size on the screen, kept
    // beside the main window's place (none stored: the shell places it).
    struct WindowGeometry {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    std::optional<WindowGeometry> trafficGeometry() const;
    void setTrafficGeometry(const WindowGeometry& geometry);
    // The Notify item: its mark (texts().notify) toggles and is kept.
    void MenuNotifyClick();
    // What the traffic picture draws.
    const TrafficHistory& history() const;

    TrafficWindow& traffic() { return traffic_; }
    StatusTick& tick() { return tick_; }
    KeepAlive& keepAlive() { return keepAlive_; }

private:
    void ApplyStartMinimized();
    void FormCloseQuery();
    void FormClose();
    // Writes (true) or deletes (false) the autostart entry at once. A program
    // path that the entry cannot name is refused with a line in the log.
    void writeAutostart(bool present);
    // The box's text and its change handling.
    void setEdit(Edit edit, std::string_view text);
    void setText(std::string& text, std::string_view value, MainFormTexts::Part part);
    void setMarkShown(Mark which, bool on);

    // TrafficView
    std::string editByteCheckText() const override;
    std::string editIntervalText() const override;
    void setGroupBoxCaption(const std::string& text) override;
    void setLabelExpectData(const std::string& text) override;
    void setLabelExpectBandwidth(const std::string& text) override;
    void setLabelCurrentData(const std::string& text) override;
    void setLabelCurrentBandwidth(const std::string& text) override;
    bool currentFiguresShown() const override { return view_.windowShown(); }
    void historyChanged() override;
    // LogView
    void logLine(const std::string& line) override { view_.logLine(line); }
    std::string timestamp() const override { return view_.timestamp(); }
    // StatusTickHost
    void setSessionClock(std::int64_t elapsedSeconds) override;
    bool hangUpChecked() const override { return texts_.mark(Mark::HangUp); }
    std::string editHangUpText() const override { return texts_.edit(Edit::HangUp); }
    void startStatusTimer() override { view_.startStatusTimer(); }
    void sessionBegan() override;
    void sessionEnded() override;
    void lineHungUp(std::int64_t minutes, const std::string& failure) override;
    void lineDropped(std::int64_t elapsedSeconds) override;
    // KeepAliveView
    std::string editWebText() const override { return texts_.edit(Edit::Web); }
    bool keepAliveChecked() const override { return texts_.mark(Mark::Tevrin); }
    void setKeepAliveChecked(bool checked) override { setMarkShown(Mark::Tevrin, checked); }
    void setButtonEnableCaption(const std::string& caption) override;
    void setTrayTip(const std::string& tip) override;
    std::string trayTip() const override { return rawTip_; }
    void showStatusIcon(KeepAliveState state) override;
    void setDataWeb(const std::string& text) override;
    void tickFetchStarted() override;
    void tickFetchFinished(bool ok, bool interrupted, int code, const std::string& description,
                           std::int64_t bytes) override;
    // SettingsView
    int windowTop() const override { return view_.windowTop(); }
    int windowLeft() const override { return view_.windowLeft(); }
    void moveWindow(int left, int top) override { view_.moveWindow(left, top); }
    std::string editText(Edit edit) const override { return texts_.edit(edit); }
    void loadEditText(Edit edit, std::string_view stored) override;
    bool mark(Mark which) const override { return texts_.mark(which); }
    void setMark(Mark which, bool on) override { setMarkShown(which, on); }
    // TrafficHistory
    std::int32_t intervalSeconds() const override { return traffic_.TevrinInterval(); }
    std::int64_t expectedBytes() const override;
    std::int64_t secondsPushed() const override { return traffic_.secondsPushed(); }
    TrafficBars bars(std::int32_t maxBars) const override { return traffic_.bars(maxBars); }
    std::vector<std::int64_t> fetchMarks() const override { return traffic_.fetchMarks(); }
    KeepAliveSpending spentThisSession() const override { return ledger_.session(); }
    KeepAliveSpending spentToday() const override { return ledger_.today(); }
    std::optional<std::int64_t> sessionSeconds() const override { return sessionSeconds_; }
    bool keepAliveOn() const override { return texts_.mark(Mark::Tevrin); }
    // AddedSettings
    void loadAdded(TMyReg& reg) override;
    void writeAdded(TMyReg& reg) const override;

    // Runs `step` with the history's changes held back, and tells them once
    // at its end (also when it throws): a tick or a click redraws the picture
    // once, however many of its parts moved.
    template <typename Step> void batchHistory(Step&& step);
    // Shows the tray tip for the tip last set, with the spending where it belongs.
    void showTrayTip();
    // The desktop's word, while the Notify mark is on.
    void notifyEvent(const std::string& text);

    MainFormView& view_;
    ExceptionHook& hook_;
    AutostartEntry& autostart_;
    std::string banner_;
    MainFormTexts texts_;
    TrafficWindow traffic_;
    KeepAlive keepAlive_;
    StatusTick tick_;
    TMyReg reg_;
    KeepAliveLedger ledger_;
    PersistedSettings settings_;
    bool closeQueryBound_ = true;
    bool showAtStart_ = true;
    bool closing_ = false;
    std::optional<WindowGeometry> trafficGeometry_;
    std::optional<std::int64_t> sessionSeconds_;
    // The tip as the keep-alive set it; texts_.trayTip is what the tray shows.
    std::string rawTip_ = "Tevrin";
    // Whether the store held the added values when they loaded.
    bool notifyStored_ = false;
    bool todayStored_ = false;
    int historyHeld_ = 0;
    bool historyOwed_ = false;
};

} // namespace tevrin
