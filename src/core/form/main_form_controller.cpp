#include "core/form/main_form_controller.h"

#include "core/base/exception_hook.h"
#include "core/base/shown_text.h"
#include "core/ports/autostart_entry.h"
#include "core/settings/defaults.h"

#include <optional>
#include <utility>

namespace tevrin {

std::string MainFormTexts::caption() const
{
    return sessionClock ? StatusTick::sessionTitle(*sessionClock) : std::string("Tevrin");
}

MainFormController::MainFormController(MainFormView& view, const MainFormParts& parts,
                                       ExceptionHook& hook)
    : view_(view), hook_(hook), autostart_(parts.autostart), banner_(parts.banner),
      traffic_(*this, parts.formats, parts.windowMemory),
      keepAlive_(*this, *this, parts.http, traffic_, hook),
      tick_(*this, *this, parts.connection, parts.statistics, traffic_, keepAlive_, parts.clock),
      reg_(parts.registry), settings_(reg_, *this)
{
    texts_.edits = {"", InitialByteCheckText, DefaultInterval, DefaultHangUp};
    applyDesignValues(reg_);
}

MainFormController::~MainFormController()
{
    // The hook outlives the window; nothing may report into a destroyed one.
    hook_.bind(nullptr);
}

void MainFormController::FormCreate()
{
    tick_.resetConnState();

    view_.clearLog();
    setDataWeb(std::string());
    view_.logLine(banner_);

    hook_.bind([this](const std::exception& e) { OnException(e); });

    // From here on a failing step ends the start-up and is reported.
    hook_.run([this] {
        LoadSettings();
        traffic_.InitTrafficWindow();
        ApplyStartMinimized();
        keepAlive_.ShowSwitchState();
        tick_.StartStatusTick();
    });
}

void MainFormController::ApplyStartMinimized()
{
    if (texts_.mark(Mark::StartMinimized)) {
        showAtStart_ = false;
        view_.startMinimized();
    } else {
        view_.showWindow();
    }
}

void MainFormController::windowShowing()
{
    traffic_.ShowOwedFigures();
}

void MainFormController::OnException(const std::exception& e)
{
    // One line, whatever the message quotes (a server's status line, a file).
    setTrayTip(view_.timestamp() + " - Exception " + shown::outsideLine(e.what()));
    showStatusIcon(KeepAliveState::Error);
    view_.logLine(texts_.trayTip);
}

// --- the edits and the marks ---------------------------------------------------

void MainFormController::EditWebChange(std::string_view text)
{
    setEdit(Edit::Web, text);
}

void MainFormController::EditByteCheckChange(std::string_view text)
{
    setEdit(Edit::ByteCheck, text);
}

void MainFormController::EditIntervalChange(std::string_view text)
{
    setEdit(Edit::Interval, text);
}

void MainFormController::EditHangUpChange(std::string_view text)
{
    setEdit(Edit::HangUp, text);
}

void MainFormController::setEdit(Edit edit, std::string_view text)
{
    texts_.edits.at(static_cast<std::size_t>(edit)) = text;
    switch (edit) {
    case Edit::Web:
        break;
    case Edit::ByteCheck:
        traffic_.EditByteCheckChange(text);
        break;
    case Edit::Interval:
        traffic_.EditIntervalChange(text);
        break;
    case Edit::HangUp:
        // The hang-up minutes rebuild the window from the interval box.
        traffic_.EditIntervalChange(texts_.edit(Edit::Interval));
        break;
    }
}

void MainFormController::loadEditText(Edit edit, std::string_view stored)
{
    if (texts_.edit(edit) == stored)
        return;
    // The box shows the stored text at once; its change handling runs here,
    // as typing would run it, so that its failure leaves the load (and the
    // start-up) at this value.
    texts_.edits.at(static_cast<std::size_t>(edit)) = stored;
    view_.shown(MainFormTexts::partOf(edit));
    setEdit(edit, stored);
}

void MainFormController::setMarkShown(Mark which, bool on)
{
    texts_.marks.at(static_cast<std::size_t>(which)) = on;
    view_.shown(MainFormTexts::partOf(which));
    if (which == Mark::Tevrin)
        historyChanged();
}

void MainFormController::MenuNotifyClick()
{
    texts_.notify = !texts_.notify;
    view_.shown(MainFormTexts::Part::MenuNotify);
}

void MainFormController::MenuStartMinimizedClick()
{
    setMarkShown(Mark::StartMinimized, !texts_.mark(Mark::StartMinimized));
}

void MainFormController::MenuLoadOnStartupClick()
{
    setMarkShown(Mark::LoadOnStartup, !texts_.mark(Mark::LoadOnStartup));
    writeAutostart(texts_.mark(Mark::LoadOnStartup));
}

void MainFormController::MenuHangUpClick()
{
    setMarkShown(Mark::HangUp, !texts_.mark(Mark::HangUp));
}

void MainFormController::cbHangUpClick(bool checked)
{
    setMarkShown(Mark::HangUp, checked);
}

void MainFormController::MenuTevrinClick()
{
    keepAlive_.MenuTevrinClick();
}

void MainFormController::ButtonEnableClick()
{
    keepAlive_.MenuTevrinClick();
}

void MainFormController::ButtonTestClick()
{
    keepAlive_.ButtonTestClick();
}

void MainFormController::TimerStatusTimer()
{
    tick_.TimerStatusTimer();
}

// --- the settings and the autostart entry ----------------------------------------

void MainFormController::LoadSettings()
{
    settings_.LoadSettings();
}

void MainFormController::SaveSettings(SaveReport report)
{
    const std::optional<RegWriteFailure> failure = settings_.SaveSettings();
    if (!failure)
        return;
    const std::string line =
        view_.timestamp() + " - Settings not saved to " + failure->file + ": " + failure->reason;
    if (report == SaveReport::StatusLog)
        view_.logLine(line);
    else
        view_.logToStandardErrorOnly(line);
}

void MainFormController::writeAutostart(bool present)
{
    if (present && !autostart_.canNameProgram()) {
        // Shown, but never split into lines by a character in it.
        std::string shownPath;
        for (const char c : autostart_.programPath()) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                shownPath += "\xEF\xBF\xBD"; // U+FFFD
            else
                shownPath += c;
        }
        view_.logLine(view_.timestamp() +
                      " - Autostart entry not written: it cannot name the program's path " +
                      shownPath);
        return;
    }
    // Not done is not told: the mark keeps its new state either way.
    if (present)
        autostart_.write();
    else
        autostart_.remove();
}

std::optional<MainFormController::WindowGeometry> MainFormController::trafficGeometry() const
{
    return trafficGeometry_;
}

void MainFormController::setTrafficGeometry(const WindowGeometry& geometry)
{
    trafficGeometry_ = geometry;
}

// --- closing -----------------------------------------------------------------------

void MainFormController::FormCloseQuery()
{
    view_.minimizeApplication();
}

bool MainFormController::closeRequested()
{
    if (closeQueryBound_) {
        hook_.run([this] { FormCloseQuery(); });
        return false;
    }
    if (closing_)
        return true;
    closing_ = true;
    hook_.run([this] { FormClose(); });
    view_.endProgram();
    return true;
}

void MainFormController::FormClose()
{
    keepAlive_.InterruptAtClose();
    SaveSettings();
}

void MainFormController::MenuExitClick()
{
    closeQueryBound_ = false;
    view_.closeWindow();
}

void MainFormController::WMQueryEndSession()
{
    closeQueryBound_ = false;
    view_.closeWindow();
}

void MainFormController::saveSettingsNow()
{
    SaveSettings();
}

void MainFormController::saveSettingsAtExit()
{
    if (!closing_)
        SaveSettings();
}

// --- what the core objects write ---------------------------------------------------

void MainFormController::setText(std::string& text, std::string_view value,
                                 MainFormTexts::Part part)
{
    text = value;
    view_.shown(part);
}

std::string MainFormController::editByteCheckText() const
{
    return texts_.edit(Edit::ByteCheck);
}
std::string MainFormController::editIntervalText() const
{
    return texts_.edit(Edit::Interval);
}
void MainFormController::setGroupBoxCaption(const std::string& text)
{
    setText(texts_.groupBoxCaption, text, MainFormTexts::Part::GroupBox);
}
void MainFormController::setLabelExpectData(const std::string& text)
{
    setText(texts_.labelExpectData, text, MainFormTexts::Part::LabelExpectData);
}
void MainFormController::setLabelExpectBandwidth(const std::string& text)
{
    setText(texts_.labelExpectBandwidth, text, MainFormTexts::Part::LabelExpectBandwidth);
}
void MainFormController::setLabelCurrentData(const std::string& text)
{
    setText(texts_.labelCurrentData, text, MainFormTexts::Part::LabelCurrentData);
}
void MainFormController::setLabelCurrentBandwidth(const std::string& text)
{
    setText(texts_.labelCurrentBandwidth, text, MainFormTexts::Part::LabelCurrentBandwidth);
}
void MainFormController::setSessionClock(std::int64_t elapsedSeconds)
{
    texts_.sessionClock = elapsedSeconds;
    view_.shown(MainFormTexts::Part::Caption);
    sessionSeconds_ = elapsedSeconds;
    historyChanged();
}
void MainFormController::setButtonEnableCaption(const std::string& caption)
{
    setText(texts_.buttonEnableCaption, caption, MainFormTexts::Part::ButtonEnable);
}
void MainFormController::setTrayTip(const std::string& tip)
{
    setText(texts_.trayTip, tip, MainFormTexts::Part::TrayTip);
}
void MainFormController::showStatusIcon(KeepAliveState state)
{
    texts_.statusIcon = state;
    view_.shown(MainFormTexts::Part::StatusIcon);
}
void MainFormController::setDataWeb(const std::string& text)
{
    setText(texts_.page, text, MainFormTexts::Part::DataWeb);
}

// --- the traffic picture ------------------------------------------------------------

const TrafficHistory& MainFormController::history() const
{
    return *this;
}

std::int64_t MainFormController::expectedBytes() const
{
    return std::int64_t{traffic_.TevrinByteCheck()} * 1024;
}

void MainFormController::historyChanged()
{
    view_.shown(MainFormTexts::Part::TrafficHistory);
}

} // namespace tevrin
