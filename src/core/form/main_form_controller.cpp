/*
 * Sits between the window and the core objects and holds the texts, marks and flags that the
 * window shows. User events come in from the view and go on to the traffic, keep-alive, tick and
 * settings objects. Those hold a reference to this controller and write back through its setters,
 * which store a value in texts_ and then tell the view which part changed. Changes to the traffic
 * history can be held back and reported once per batch. FormCreate() has to run first, and closing
 * passes through closeRequested(), which either minimises or saves and ends the program.
 */
#include "core/form/main_form_controller.h"

#include "core/base/exception_hook.h"
#include "core/base/shown_text.h"
#include "core/ports/autostart_entry.h"
#include "core/settings/defaults.h"

#include <limits>
#include <optional>
#include <utility>

namespace tevrin {

// The clock has no value until the first setSessionClock(), which gives the plain name.
// sessionEnded() does not clear it.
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
      reg_(parts.registry), ledger_(parts.today, parts.formats.decimalSeparator()),
      settings_(reg_, *this, this)
{
    // The order has to match the Edit values, which index this array. The texts are filled in
    // after the parts have been built, so a part's constructor can't read them yet.
    texts_.edits = {"", InitialByteCheckText, DefaultInterval, DefaultHangUp};
    applyDesignValues(reg_);
}

MainFormController::~MainFormController()
{
    // The hook outlives the window; nothing may report into a destroyed one.
    hook_.bind(nullptr);
}

// Runs a step while historyChanged() only notes that a redraw is owed, then tells the view once.
// Batches may nest: only the outermost release, which brings the count back to 0, reports. An
// exception releases the hold too before it travels on; otherwise the count would stay above 0 and
// the history would never be redrawn again.
template <typename Step> void MainFormController::batchHistory(Step&& step)
{
    ++historyHeld_;
    const auto release = [this] {
        // While an outer batch still runs, the left side is false and the exchange is not
        // evaluated, so the owed redraw stays noted for the outer one.
        if (--historyHeld_ == 0 && std::exchange(historyOwed_, false))
            view_.shown(MainFormTexts::Part::TrafficHistory);
    };
    try {
        step();
    } catch (...) {
        release();
        throw;
    }
    release();
}

void MainFormController::FormCreate()
{
    tick_.resetConnState();

    view_.clearLog();
    setDataWeb(std::string());
    view_.logLine(banner_);

    // Bound before the start-up steps run, so that a failure in them reaches OnException().
    hook_.bind([this](const std::exception& e) { OnException(e); });

    // From here on a failing step ends the start-up and is reported.
    hook_.run([this] {
        // The order matters: ApplyStartMinimized() reads a mark that the load may change, and the
        // tick starts last, with the settings in place.
        batchHistory([this] {
            LoadSettings();
            traffic_.InitTrafficWindow();
            ApplyStartMinimized();
            keepAlive_.ShowSwitchState();
            tick_.StartStatusTick();
        });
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
    // Logs the tip as setTrayTip() stored it, after ledger_.shownTip(), so the tip must be set
    // before this line.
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
    // Stored before the change handling, since editByteCheckText() and editIntervalText() answer
    // from here and would otherwise give the old text to anything that asks during it.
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
    // A stored text equal to the one in the box causes neither a redraw nor any change handling.
    if (texts_.edit(edit) == stored)
        return;
    // The box shows the stored text at once; its change handling runs here,
    // as typing would run it, so that its failure leaves the load (and the
    // start-up) at this value.
    texts_.edits.at(static_cast<std::size_t>(edit)) = stored;
    // setEdit() does not tell the view, as typed text is already in its box. This text comes from
    // the store, so the view has to be told here.
    view_.shown(MainFormTexts::partOf(edit));
    setEdit(edit, stored);
}

// Changes only the mark and its display. The actions of a click, such as writing the autostart
// entry, stay with the click handlers.
void MainFormController::setMarkShown(Mark which, bool on)
{
    texts_.marks.at(static_cast<std::size_t>(which)) = on;
    view_.shown(MainFormTexts::partOf(which));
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
    batchHistory([this] { keepAlive_.MenuTevrinClick(); });
}

void MainFormController::ButtonEnableClick()
{
    batchHistory([this] { keepAlive_.MenuTevrinClick(); });
}

void MainFormController::ButtonTestClick()
{
    keepAlive_.ButtonTestClick();
}

void MainFormController::TimerStatusTimer()
{
    // The tick calls back into this controller several times, for instance setSessionClock() and
    // tickFetchFinished(), and each of these reports a history change. The batch turns them into
    // one redraw.
    batchHistory([this] { tick_.TimerStatusTimer(); });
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
    // Only writing needs a path that can be named; removal skips this check and goes ahead with
    // any path.
    if (present && !autostart_.canNameProgram()) {
        // Shown, but never split into lines by a character in it.
        std::string shownPath;
        for (const char c : autostart_.programPath()) {
            // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61, below 0x20,
            // and every non-ASCII letter would be replaced as if it were a control character.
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

// Answers whether the window may close. While closeQueryBound_ is set, a close request only
// minimises; MenuExitClick() and WMQueryEndSession() clear the flag to get past this.
bool MainFormController::closeRequested()
{
    if (closeQueryBound_) {
        hook_.run([this] { FormCloseQuery(); });
        return false;
    }
    if (closing_)
        return true;
    // Set before FormClose() runs, so that a second request arriving meanwhile returns at once and
    // saveSettingsAtExit() does not save again.
    closing_ = true;
    hook_.run([this] { FormClose(); });
    view_.endProgram();
    return true;
}

void MainFormController::FormClose()
{
    // Interrupted first, so that anything this reports through tickFetchFinished() is in the
    // ledger before it is saved.
    keepAlive_.InterruptAtClose();
    SaveSettings();
}

void MainFormController::MenuExitClick()
{
    // Must be cleared before closeWindow(), or closeRequested() would minimise the window instead
    // of ending the program.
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
// Keeps the time twice: sessionClock for the caption and sessionSeconds_ for the history.
// sessionEnded() clears only the second.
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
    // The tip is kept as it was given, because the shown one also depends on the ledger and the
    // Tevrin mark. showTrayTip() can then derive it afresh instead of building on a text already
    // changed.
    rawTip_ = tip;
    setText(texts_.trayTip, ledger_.shownTip(rawTip_, texts_.mark(Mark::Tevrin)),
            MainFormTexts::Part::TrayTip);
}

void MainFormController::showTrayTip()
{
    const std::string shown = ledger_.shownTip(rawTip_, texts_.mark(Mark::Tevrin));
    if (shown != texts_.trayTip)
        setText(texts_.trayTip, shown, MainFormTexts::Part::TrayTip);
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

// --- the line's events and the keep-alive's spending ---------------------------------

void MainFormController::sessionBegan()
{
    ledger_.sessionBegan();
    // Zero means a session that has just begun; no value, as sessionEnded() leaves it, means that
    // none is running.
    sessionSeconds_ = 0;
    showTrayTip();
    historyChanged();
}

void MainFormController::sessionEnded()
{
    sessionSeconds_.reset();
    historyChanged();
}

void MainFormController::lineHungUp(std::int64_t minutes, const std::string& failure)
{
    notifyEvent(failure.empty() ? hungUpNotice(minutes) : hangUpFailedNotice(failure));
}

void MainFormController::lineDropped(std::int64_t elapsedSeconds)
{
    notifyEvent(droppedNotice(elapsedSeconds));
}

void MainFormController::tickFetchStarted()
{
    ledger_.fetchStarted();
    showTrayTip();
    historyChanged();
}

void MainFormController::tickFetchFinished(bool ok, bool interrupted, int code,
                                           const std::string& description, std::int64_t bytes)
{
    // The ledger is updated first, because the tip is derived from it. It is updated whether or
    // not notices are switched on; notifyEvent() alone checks that.
    const std::optional<std::string> word =
        ledger_.fetchFinished(ok, interrupted, code, description, bytes);
    showTrayTip();
    historyChanged();
    if (word)
        notifyEvent(*word);
}

void MainFormController::notifyEvent(const std::string& text)
{
    if (texts_.notify)
        view_.notify("Tevrin", text);
}

// --- the values kept beside the ten ------------------------------------------------

namespace {
constexpr std::string_view Position = "Position";
constexpr std::string_view Option = "Option";
// Read for a value that is not there: no place on a screen is this far left.
constexpr std::int32_t Missing = std::numeric_limits<std::int32_t>::min();
} // namespace

void MainFormController::loadAdded(TMyReg& reg)
{
    const std::int32_t notify = reg.ReadInteger(Option, "Notify", Missing);
    notifyStored_ = notify != Missing;
    // Toggles only when the wanted state differs from the present one. A stored 5 counts as on,
    // and a missing value as off.
    if ((notifyStored_ && notify != 0) != texts_.notify)
        MenuNotifyClick();
    // A stored text ends at its first zero byte, so none reads as this one.
    const std::string_view none("\0", 1);
    const std::string today = reg.ReadString(Option, "KeepAliveToday", none);
    todayStored_ = today != none;
    if (todayStored_)
        ledger_.loadToday(today);
    const WindowGeometry g{reg.ReadInteger(Position, "TrafficLeft", Missing),
                           reg.ReadInteger(Position, "TrafficTop", Missing),
                           reg.ReadInteger(Position, "TrafficWidth", Missing),
                           reg.ReadInteger(Position, "TrafficHeight", Missing)};
    // All four values are needed. Left and top may be negative, so they are compared with Missing,
    // while a missing width or height is negative and fails the test for above 0. A place of
    // -1200, 0 with a size of 640 by 480 is taken; without a stored width the whole geometry is
    // dropped.
    if (g.left != Missing && g.top != Missing && g.width > 0 && g.height > 0)
        trafficGeometry_ = g;
    else
        trafficGeometry_.reset();
}

void MainFormController::writeAdded(TMyReg& reg) const
{
    // A value that was never stored and still holds nothing stays unstored:
    // who never used the new items keeps the store the ten alone make.
    if (notifyStored_ || texts_.notify)
        reg.WriteBool(Option, "Notify", texts_.notify);
    // A value that was stored before is written even when it holds nothing now; if it were left
    // out, the old one would come back at the next load.
    if (todayStored_ || ledger_.today() != KeepAliveSpending{})
        reg.WriteString(Option, "KeepAliveToday", ledger_.storedToday());
    if (!trafficGeometry_)
        return;
    reg.WriteInteger(Position, "TrafficLeft", trafficGeometry_->left);
    reg.WriteInteger(Position, "TrafficTop", trafficGeometry_->top);
    reg.WriteInteger(Position, "TrafficWidth", trafficGeometry_->width);
    reg.WriteInteger(Position, "TrafficHeight", trafficGeometry_->height);
}

// --- the traffic picture ------------------------------------------------------------

const TrafficHistory& MainFormController::history() const
{
    // The controller is itself the history, so the view reads live values rather than a snapshot.
    return *this;
}

std::int64_t MainFormController::expectedBytes() const
{
    // Widened before multiplying: 3,000,000 times 1024 is 3,072,000,000, more than a 32-bit int
    // can hold.
    return std::int64_t{traffic_.TevrinByteCheck()} * 1024;
}

void MainFormController::historyChanged()
{
    if (historyHeld_ > 0) {
        historyOwed_ = true;
        return;
    }
    view_.shown(MainFormTexts::Part::TrafficHistory);
}

} // namespace tevrin
