#include "core/base/errors.h"
#include "core/base/exception_hook.h"
#include "core/form/main_form_controller.h"
#include "core/http/http_client.h"
#include "core/ports/autostart_entry.h"
#include "core/ports/event_loop.h"
#include "core/ports/host_lookup.h"
#include "core/ports/locale_formats.h"
#include "core/ports/tcp_socket.h"
#include "core/ports/zeroed_memory.h"
#include "core/settings/defaults.h"
#include "core/settings/my_reg.h"
#include "support/fake_dialup.h"
#include "support/memory_registry_store.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tevrin::test {
namespace {

using Part = MainFormTexts::Part;

// A window that records what the controller asks of it, in order.
class RecordingView final : public MainFormView {
public:
    std::vector<std::string> calls;
    std::vector<Part> parts;
    std::vector<std::string> log; // newest first
    std::vector<std::string> standardError;
    bool visible = false;
    int left = 0;
    int top = 0;

    void shown(Part part) override { parts.push_back(part); }
    void clearLog() override
    {
        log.clear();
        calls.push_back("clearLog");
    }
    void logLine(const std::string& line) override
    {
        log.insert(log.begin(), line);
        calls.push_back("log " + line);
    }
    void logToStandardErrorOnly(const std::string& line) override { standardError.push_back(line); }
    std::string timestamp() const override { return "TS"; }
    bool windowShown() const override { return visible; }
    void startStatusTimer() override { calls.push_back("startStatusTimer"); }
    int windowLeft() const override { return left; }
    int windowTop() const override { return top; }
    void moveWindow(int l, int t) override
    {
        left = l;
        top = t;
        calls.push_back("moveWindow " + std::to_string(l) + "," + std::to_string(t));
    }
    void showWindow() override { calls.push_back("showWindow"); }
    void startMinimized() override { calls.push_back("startMinimized"); }
    void minimizeApplication() override { calls.push_back("minimizeApplication"); }
    void closeWindow() override { calls.push_back("closeWindow"); }
    void endProgram() override { calls.push_back("endProgram"); }
    void notify(const std::string& title, const std::string& text) override
    {
        notifications.push_back(title + ": " + text);
    }
    std::vector<std::string> notifications;

    bool called(const std::string& call) const
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

class FakeAutostart final : public AutostartEntry {
public:
    std::string path = "/usr/bin/tevrin";
    bool nameable = true;
    bool isPresent = false;
    int writes = 0;

    std::string programPath() const override { return path; }
    bool canNameProgram() const override { return nameable; }
    bool write() override
    {
        ++writes;
        isPresent = true;
        return true;
    }
    bool remove() override
    {
        isPresent = false;
        return true;
    }
    bool present() const override { return isPresent; }
};

// The fetch's ports where no test fetches: nothing is ever ready.
class StillLoop final : public EventLoop {
    struct StillTimer final : Timer {
        void start(int) override {}
        void stop() override {}
    };
    struct StillWatch final : Watch {};

public:
    void post(std::function<void()>) override {}
    std::unique_ptr<Timer> timer(std::function<void()>) override
    {
        return std::make_unique<StillTimer>();
    }
    std::unique_ptr<Watch> watch(SocketHandle, Ready, std::function<void()>) override
    {
        return std::make_unique<StillWatch>();
    }
};

class NoSocket final : public TcpSocket {
public:
    OpenResult open(const IpAddress&, std::uint16_t) override { return {}; }
    int connectError() const override { return 0; }
    Transfer send(const char*, std::size_t) override { return {}; }
    Transfer receive(char*, std::size_t) override { return {}; }
    void close() override {}
    SocketHandle handle() const override { return {}; }
};

class NoLookup final : public HostLookup {
public:
    IpAddress numericAddress(std::string_view) const override { return {}; }
    Resolver systemResolver() const override { return {}; }
    std::unique_ptr<Pending> start(EventLoop&, Resolver, std::string, Done) override { return {}; }
};

// The controller over the recording view, the fake line and a store in
// memory, as the window's shell would make it.
class MainFormControllerTest : public ::testing::Test {
protected:
    MainFormController& create()
    {
        controller_ = std::make_unique<MainFormController>(
            view_,
            MainFormParts{store_, autostart_, dialup_, dialup_, http_, memory_, locale_,
                          [this] { return nowMs_; }, "Tevrin v0 by the Tevrin developers",
                          [this] { return day_; }},
            hook_);
        return *controller_;
    }
    MainFormController& createAndStart()
    {
        create().FormCreate();
        return *controller_;
    }

    // Settings as another run of the program left them.
    void store(const char* name, const std::string& text)
    {
        TMyReg reg(store_);
        applyDesignValues(reg);
        reg.WriteString("Option", name, text);
    }
    void storeMark(const char* name, int value)
    {
        TMyReg reg(store_);
        applyDesignValues(reg);
        reg.WriteInteger("Option", name, value);
    }
    std::string stored(const char* name)
    {
        TMyReg reg(store_);
        applyDesignValues(reg);
        return reg.ReadString("Option", name, "<none>");
    }

    std::pair<int, int> storedPlace()
    {
        TMyReg reg(store_);
        applyDesignValues(reg);
        return {reg.ReadInteger("Position", "MainLeft", -1),
                reg.ReadInteger("Position", "MainTop", -1)};
    }

    bool acceptFetches_ = false;
    RecordingView view_;
    MemoryRegistryStore store_;
    FakeAutostart autostart_;
    FakeDialUp dialup_;
    StillLoop loop_;
    NoSocket socket_;
    NoLookup lookup_;
    HttpClient http_{
        HttpPorts{loop_, socket_, lookup_,
                  [this](std::string_view) -> std::variant<RequestAddress, UrlFailure> {
                      // A fetch accepted here never gets further: the
                      // loop runs nothing.
                      if (acceptFetches_)
                          return RequestAddress{"192.0.2.1", 80, "/", {}};
                      return UrlFailure::NoServer;
                  }}};
    HeapZeroedMemory memory_;
    CLocaleFormats locale_;
    std::int64_t nowMs_ = 1'000'000;
    std::int32_t day_ = 20270103;
    std::vector<std::string> reported_;
    ExceptionHook hook_{[this](const std::exception& e) { reported_.push_back(e.what()); }};
    std::unique_ptr<MainFormController> controller_;
};

// The creation steps, in their order: the log emptied and the banner in it,
// the page emptied, the settings in the texts model, the window shown or
// started minimised by its mark, the switch's state, the timer last.
TEST_F(MainFormControllerTest, CreationRunsItsStepsInOrder)
{
    struct Row {
        const char* what;
        int startMinimized;
        const char* shownAs;
    };
    for (const Row& row : {Row{"shown", 0, "showWindow"}, Row{"minimised", 1, "startMinimized"}}) {
        SCOPED_TRACE(row.what);
        store_ = MemoryRegistryStore();
        view_ = RecordingView();
        store("Web", "http://stored/");
        store("ByteCheck", "64");
        store("Interval", "120");
        store("Disconnect", "77");
        storeMark("StartMinimized", row.startMinimized);
        storeMark("HangUp", 1);
        MainFormController& c = createAndStart();

        const MainFormTexts& t = c.texts();
        EXPECT_EQ(t.edit(SettingsView::Edit::Web), "http://stored/");
        EXPECT_EQ(t.edit(SettingsView::Edit::ByteCheck), "64");
        EXPECT_EQ(t.edit(SettingsView::Edit::Interval), "120");
        EXPECT_EQ(t.edit(SettingsView::Edit::HangUp), "77");
        EXPECT_TRUE(t.mark(SettingsView::Mark::HangUp));
        EXPECT_EQ(t.mark(SettingsView::Mark::StartMinimized), row.startMinimized != 0);
        EXPECT_EQ(c.traffic().TevrinByteCheck(), 64);
        EXPECT_EQ(t.groupBoxCaption, " Last 120 seconds ");
        EXPECT_EQ(t.buttonEnableCaption, "Enable");
        EXPECT_EQ(t.trayTip, "Tevrin - Disable");
        EXPECT_EQ(c.showAtStart(), row.startMinimized == 0);

        ASSERT_GE(view_.calls.size(), 3U);
        EXPECT_EQ(view_.calls[0], "clearLog");
        EXPECT_EQ(view_.calls[1], "log Tevrin v0 by the Tevrin developers");
        const auto at = [&](const std::string& call) {
            return std::find(view_.calls.begin(), view_.calls.end(), call) - view_.calls.begin();
        };
        EXPECT_LT(at(row.shownAs), at("startStatusTimer"));
        EXPECT_EQ(view_.calls.back(), "startStatusTimer");
        // Each loaded box is shown as it loads; the page was emptied first.
        for (const Part part : {Part::DataWeb, Part::EditWeb, Part::EditByteCheck,
                                Part::EditInterval, Part::EditHangUp, Part::MenuHangUp})
            EXPECT_NE(std::find(view_.parts.begin(), view_.parts.end(), part), view_.parts.end())
                << static_cast<int>(part);
        EXPECT_TRUE(reported_.empty());
    }
}

// What the tick's start finds of dial-up networking is logged over the
// banner; the timer runs only where both roles started.
TEST_F(MainFormControllerTest, TheTicksStartIsLoggedOverTheBanner)
{
    struct Row {
        const char* what;
        bool installed;
        std::deque<FakeDialUp::StartResult> starts;
        std::vector<std::string> log;
        bool timer;
    };
    const std::string banner = "Tevrin v0 by the Tevrin developers";
    const Row rows[] = {
        {"no pppd", false, {}, {"RAS is not installed.", banner}, false},
        {"pppd and statistics", true, {}, {"pppd 2.4.9 (Linux 6.1.0)", banner}, true},
        {"no statistics",
         true,
         {{false, std::string()}, {false, "Cannot read /sys/class/net"}},
         {"Cannot read /sys/class/net"},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        dialup_ = FakeDialUp();
        view_ = RecordingView();
        dialup_.setInstalled(row.installed);
        if (!row.starts.empty())
            dialup_.scriptStarts(row.starts);
        createAndStart();
        if (row.log.size() == 1)
            EXPECT_EQ(view_.log.front(), row.log.front());
        else
            EXPECT_EQ(view_.log, row.log);
        EXPECT_EQ(view_.called("startStatusTimer"), row.timer);
    }
}

// A box's value that stops the start-up leaves the values after it unread,
// and so, at the close, as they were stored; the window shows as in a normal
// start, and the tick never starts.
TEST_F(MainFormControllerTest, StartUpStoppedEarlyLeavesTheUnloadedSettingsAsStored)
{
    store("Interval", "abc");
    store("Disconnect", "17");
    storeMark("Tevrin", 1);
    MainFormController& c = createAndStart();
    EXPECT_EQ(view_.log.front(), "TS - Exception 'abc' is not a valid integer value");
    EXPECT_EQ(view_.log.size(), 2U) << "the dial-up checks never ran";
    EXPECT_FALSE(view_.called("startStatusTimer"));
    EXPECT_TRUE(c.showAtStart());
    c.MenuExitClick();
    EXPECT_TRUE(c.closeRequested());
    EXPECT_EQ(stored("Disconnect"), "17");
    TMyReg reg(store_);
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadInteger("Option", "Tevrin", -1), 1);
}

// The boxes' texts before the settings load are the defaults' own.
TEST_F(MainFormControllerTest, BoxesStartWithTheirTextsBeforeTheLoad)
{
    const MainFormController& c = create();
    EXPECT_EQ(c.texts().edit(SettingsView::Edit::Web), "");
    EXPECT_EQ(c.texts().edit(SettingsView::Edit::ByteCheck), InitialByteCheckText);
    EXPECT_EQ(c.texts().edit(SettingsView::Edit::Interval), DefaultInterval);
    EXPECT_EQ(c.texts().edit(SettingsView::Edit::HangUp), DefaultHangUp);
    EXPECT_EQ(c.texts().caption(), "Tevrin");
}

// A change handler is handed its box's new text: the model keeps it even
// when the handling refuses it, and the traffic window follows a good one.
TEST_F(MainFormControllerTest, EditHandlersTakeTheirNewText)
{
    MainFormController& c = createAndStart();
    EXPECT_THROW(c.EditByteCheckChange("abc"), ConvertError);
    EXPECT_EQ(c.texts().edit(SettingsView::Edit::ByteCheck), "abc");
    EXPECT_EQ(c.traffic().TevrinByteCheck(), 80) << "the failed conversion keeps the old value";
    c.EditByteCheckChange("64");
    EXPECT_EQ(c.traffic().TevrinByteCheck(), 64);
    c.EditIntervalChange("20");
    EXPECT_EQ(c.texts().groupBoxCaption, " Last 20 seconds ");
    view_.parts.clear();
    c.EditWebChange("http://typed/");
    EXPECT_EQ(c.texts().edit(SettingsView::Edit::Web), "http://typed/");
    // Typing is the box's own: the model does not tell it back.
    EXPECT_EQ(std::count(view_.parts.begin(), view_.parts.end(), Part::EditWeb), 0);
}

// The marks: the menu items flip theirs, the check box sets the hang-up
// mark to its own; each change is shown.
TEST_F(MainFormControllerTest, MarksFollowTheirHandlers)
{
    MainFormController& c = createAndStart();
    struct Row {
        const char* what;
        void (*step)(MainFormController&);
        SettingsView::Mark mark;
        bool after;
    };
    const Row rows[] = {
        {"MenuHangUpClick", [](MainFormController& m) { m.MenuHangUpClick(); },
         SettingsView::Mark::HangUp, true},
        {"cbHangUpClick(false)", [](MainFormController& m) { m.cbHangUpClick(false); },
         SettingsView::Mark::HangUp, false},
        {"cbHangUpClick(true)", [](MainFormController& m) { m.cbHangUpClick(true); },
         SettingsView::Mark::HangUp, true},
        {"MenuHangUpClick again", [](MainFormController& m) { m.MenuHangUpClick(); },
         SettingsView::Mark::HangUp, false},
        {"MenuStartMinimizedClick", [](MainFormController& m) { m.MenuStartMinimizedClick(); },
         SettingsView::Mark::StartMinimized, true},
        {"MenuTevrinClick", [](MainFormController& m) { m.MenuTevrinClick(); },
         SettingsView::Mark::Tevrin, true},
        {"ButtonEnableClick", [](MainFormController& m) { m.ButtonEnableClick(); },
         SettingsView::Mark::Tevrin, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        view_.parts.clear();
        row.step(c);
        EXPECT_EQ(c.texts().mark(row.mark), row.after);
        EXPECT_NE(
            std::find(view_.parts.begin(), view_.parts.end(), MainFormTexts::partOf(row.mark)),
            view_.parts.end());
    }
    EXPECT_EQ(c.texts().buttonEnableCaption, "Enable");
    EXPECT_EQ(c.texts().trayTip, "Tevrin - Disable");
}

// The autostart entry follows its mark at once; a path it cannot name is
// told in the log, its control characters shown as U+FFFD, and the mark
// keeps its new state.
TEST_F(MainFormControllerTest, LoadOnStartupWritesTheEntryOrTellsWhyNot)
{
    MainFormController& c = createAndStart();
    c.MenuLoadOnStartupClick();
    EXPECT_TRUE(autostart_.isPresent);
    c.MenuLoadOnStartupClick();
    EXPECT_FALSE(autostart_.isPresent);

    autostart_.nameable = false;
    autostart_.path = "/opt/a\nb\x7f/tevrin";
    c.MenuLoadOnStartupClick();
    EXPECT_TRUE(c.texts().mark(SettingsView::Mark::LoadOnStartup));
    EXPECT_FALSE(autostart_.isPresent);
    EXPECT_EQ(autostart_.writes, 1);
    EXPECT_EQ(view_.log.front(), "TS - Autostart entry not written: it cannot name the program's "
                                 "path /opt/a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD/tevrin");
    // Switched off again there is nothing to delete, and nothing more to say.
    const std::size_t lines = view_.log.size();
    c.MenuLoadOnStartupClick();
    EXPECT_FALSE(c.texts().mark(SettingsView::Mark::LoadOnStartup));
    EXPECT_FALSE(autostart_.isPresent);
    EXPECT_EQ(view_.log.size(), lines);
}

// The close path: a close only minimises until Exit or the session's end;
// then FormClose runs once, saves the settings and ends the program.
TEST_F(MainFormControllerTest, CloseMinimisesUntilExitThenSavesOnce)
{
    struct Row {
        const char* what;
        void (*closeForReal)(MainFormController&);
    };
    for (const Row& row :
         {Row{"MenuExitClick", [](MainFormController& c) { c.MenuExitClick(); }},
          Row{"WMQueryEndSession", [](MainFormController& c) { c.WMQueryEndSession(); }}}) {
        SCOPED_TRACE(row.what);
        store_ = MemoryRegistryStore();
        view_ = RecordingView();
        MainFormController& c = createAndStart();
        c.EditWebChange("http://typed/");
        view_.left = 120;
        view_.top = 140;

        EXPECT_FALSE(c.closeRequested());
        EXPECT_TRUE(view_.called("minimizeApplication"));
        EXPECT_FALSE(c.closing());
        EXPECT_TRUE(store_.empty()) << "nothing is written before the close";
        EXPECT_EQ(stored("Web"), "<none>") << "nothing is written before the close";

        row.closeForReal(c);
        EXPECT_TRUE(view_.called("closeWindow"));
        EXPECT_TRUE(c.closeRequested());
        EXPECT_TRUE(c.closing());
        EXPECT_EQ(stored("Web"), "http://typed/");
        EXPECT_EQ(storedPlace(), (std::pair{120, 140})) << "the place the window stood";
        EXPECT_EQ(std::count(view_.calls.begin(), view_.calls.end(), "endProgram"), 1);

        // A second close, and the exit's save, do nothing more.
        c.EditWebChange("http://later/");
        EXPECT_TRUE(c.closeRequested());
        c.saveSettingsAtExit();
        EXPECT_EQ(stored("Web"), "http://typed/");
        EXPECT_EQ(std::count(view_.calls.begin(), view_.calls.end(), "endProgram"), 1);
    }
}

// The session manager's save, and the exit's before any close, write the
// settings; the program goes on.
TEST_F(MainFormControllerTest, SavesBeforeTheCloseWriteTheSettings)
{
    MainFormController& c = createAndStart();
    c.EditWebChange("http://now/");
    c.saveSettingsNow();
    EXPECT_EQ(stored("Web"), "http://now/");
    c.EditWebChange("http://at-exit/");
    c.saveSettingsAtExit();
    EXPECT_EQ(stored("Web"), "http://at-exit/");
    EXPECT_FALSE(view_.called("endProgram"));
}

// A save that cannot write is told once, in the log or on standard error
// alone, with the store's location and its reason.
TEST_F(MainFormControllerTest, ASaveThatCannotWriteIsTold)
{
    MainFormController& c = createAndStart();
    c.EditWebChange("http://typed/");
    store_.setReadOnly(true, 28);
    const std::size_t before = view_.log.size();
    c.SaveSettings(MainFormController::SaveReport::StandardErrorOnly);
    EXPECT_EQ(view_.log.size(), before);
    ASSERT_EQ(view_.standardError.size(), 1U);
    EXPECT_EQ(view_.standardError[0],
              "TS - Settings not saved to memory:HKEY_CURRENT_USER: error 28");
    c.saveSettingsNow();
    ASSERT_EQ(view_.log.size(), before + 1);
    EXPECT_EQ(view_.log.front(), view_.standardError[0]);
}

// A handler's failure: one line in the tray's tip and the log, whatever the
// message holds, and the error icon.
TEST_F(MainFormControllerTest, AnExceptionIsOneLineInTipAndLog)
{
    MainFormController& c = createAndStart();
    c.OnException(std::runtime_error("bad\r\nthing\xE2\x80\xAE"));
    EXPECT_EQ(c.texts().trayTip, "TS - Exception bad\xE2\x90\x8D\xE2\x90\x8Athing<U+202E>");
    EXPECT_EQ(c.texts().statusIcon, KeepAliveState::Error);
    EXPECT_EQ(view_.log.front(), c.texts().trayTip);
    // Bound at creation: a failing handler run under the hook lands there.
    hook_.run([] { throw Error("from a handler"); });
    EXPECT_EQ(view_.log.front(), "TS - Exception from a handler");
}

// The session clock is kept as a number and made a title only when asked.
TEST_F(MainFormControllerTest, TheCaptionIsTheSessionClocks)
{
    MainFormController& c = createAndStart();
    dialup_.addConnection({.handle = 7});
    c.TimerStatusTimer();
    EXPECT_EQ(view_.log.front(), "8192 Connected/Online");
    EXPECT_EQ(c.texts().caption(), "Tevrin");
    nowMs_ += 3'661'000;
    c.TimerStatusTimer();
    EXPECT_EQ(c.texts().caption(), "Tevrin - 01:01:01");
    EXPECT_NE(std::find(view_.parts.begin(), view_.parts.end(), Part::Caption), view_.parts.end());
}

// A handler's failure, run under the hook as the shell runs each handler:
// its line goes above all earlier ones, the tray shows it with the error
// icon, and the failed conversion keeps the old value.
TEST_F(MainFormControllerTest, AFailingHandlerIsLoggedAboveEarlierLinesAndShownInTheTray)
{
    MainFormController& c = createAndStart();
    const std::vector<std::string> before = view_.log;
    hook_.run([&] { c.EditByteCheckChange("abc"); });
    ASSERT_EQ(view_.log.size(), before.size() + 1);
    EXPECT_EQ(std::vector<std::string>(view_.log.begin() + 1, view_.log.end()), before);
    EXPECT_EQ(view_.log.front(), "TS - Exception 'abc' is not a valid integer value");
    EXPECT_EQ(c.texts().trayTip, view_.log.front());
    EXPECT_EQ(c.texts().statusIcon, KeepAliveState::Error);
    EXPECT_EQ(c.traffic().TevrinByteCheck(), 80) << "the failed conversion keeps the old value";
    EXPECT_TRUE(reported_.empty()) << "the hook reported it, not its last resort";
}

// Each text a box takes on the way (one per keystroke) changes the figures
// at once; one that is no integer is one line each time, and leaves the
// figures as the last good one made them.
TEST_F(MainFormControllerTest, EachTextABoxTakesChangesTheFiguresAtOnce)
{
    MainFormController& c = createAndStart();
    const std::size_t before = view_.log.size();
    struct Row {
        const char* what;
        SettingsView::Edit edit;
        const char* text;
        std::size_t newLines;
        const char* lastLine; // nullptr: not checked
    };
    const Row rows[] = {
        {"ByteCheck 8", SettingsView::Edit::ByteCheck, "8", 0, nullptr},
        {"ByteCheck empty", SettingsView::Edit::ByteCheck, "", 1,
         "TS - Exception '' is not a valid integer value"},
        {"ByteCheck 1", SettingsView::Edit::ByteCheck, "1", 1, nullptr},
        {"ByteCheck 16", SettingsView::Edit::ByteCheck, "16", 1, nullptr},
        {"Interval 300x", SettingsView::Edit::Interval, "300x", 2,
         "TS - Exception '300x' is not a valid integer value"},
        {"Interval 300x!", SettingsView::Edit::Interval, "300x!", 3,
         "TS - Exception '300x!' is not a valid integer value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        hook_.run([&] {
            if (row.edit == SettingsView::Edit::ByteCheck)
                c.EditByteCheckChange(row.text);
            else
                c.EditIntervalChange(row.text);
        });
        EXPECT_EQ(view_.log.size(), before + row.newLines);
        if (row.lastLine) {
            EXPECT_EQ(view_.log.front(), row.lastLine);
        }
        if (std::string_view(row.what) == "ByteCheck 8") {
            EXPECT_EQ(c.texts().labelExpectData, "Expect data 8 Kb");
        }
    }
    EXPECT_EQ(c.texts().labelExpectData, "Expect data 16 Kb");
    EXPECT_EQ(c.texts().labelExpectBandwidth, "Expect bandwidth average 0.05 Kb/s");
    EXPECT_EQ(c.texts().groupBoxCaption, " Last 300 seconds ");
}

// A change of the hang-up minutes rebuilds the window from the interval box:
// the caption and the expected bandwidth are shown again with the same
// values (the expected data is not), and with no integer in the interval box
// each change reports that box's text.
TEST_F(MainFormControllerTest, ChangingTheHangUpMinutesRewritesTheWindowTextsWithTheSameValues)
{
    MainFormController& c = createAndStart();
    view_.parts.clear();
    c.EditHangUpChange("5");
    const auto shown = [&](Part part) {
        return std::count(view_.parts.begin(), view_.parts.end(), part);
    };
    EXPECT_GE(shown(Part::GroupBox), 1);
    EXPECT_GE(shown(Part::LabelExpectBandwidth), 1);
    EXPECT_EQ(shown(Part::LabelExpectData), 0);
    EXPECT_EQ(c.texts().groupBoxCaption, " Last 300 seconds ");
    EXPECT_EQ(c.texts().labelExpectBandwidth, "Expect bandwidth average 0.27 Kb/s");
    EXPECT_EQ(c.texts().edit(SettingsView::Edit::HangUp), "5");

    hook_.run([&] { c.EditIntervalChange("abc"); });
    const std::size_t before = view_.log.size();
    hook_.run([&] { c.EditHangUpChange("6"); });
    ASSERT_EQ(view_.log.size(), before + 1);
    EXPECT_EQ(view_.log.front(), "TS - Exception 'abc' is not a valid integer value");
}

// A check item flips its own mark alone; Start Minimized acts at the next
// start only, so the window is asked nothing now.
TEST_F(MainFormControllerTest, CheckItemsFlipOnlyTheirOwnMarks)
{
    MainFormController& c = createAndStart();
    const std::vector<std::string> calls = view_.calls;
    c.MenuStartMinimizedClick();
    EXPECT_TRUE(c.texts().mark(SettingsView::Mark::StartMinimized));
    EXPECT_EQ(view_.calls, calls) << "Start Minimized acts at the next start only";
    EXPECT_FALSE(c.texts().mark(SettingsView::Mark::HangUp));
    EXPECT_FALSE(c.texts().mark(SettingsView::Mark::Tevrin));
    EXPECT_FALSE(c.texts().mark(SettingsView::Mark::LoadOnStartup));
}

// The switch's state in the tray's icon and tip and on the button, from the
// menu, the button and an error between.
TEST_F(MainFormControllerTest, TheSwitchShowsItsStateInTheTrayAndOnTheButton)
{
    MainFormController& c = createAndStart();
    struct Step {
        const char* what;
        std::function<void()> act;
        KeepAliveState icon;
        const char* tip; // nullptr: the error's line
        const char* caption;
    };
    const Step steps[] = {
        {"start-up, stored off", [] {}, KeepAliveState::Off, "Tevrin - Disable", "Enable"},
        {"menu on", [&] { c.MenuTevrinClick(); }, KeepAliveState::On, "Tevrin - Enable", "Disable"},
        {"button off", [&] { c.ButtonEnableClick(); }, KeepAliveState::Off, "Tevrin - Disable",
         "Enable"},
        {"button on", [&] { c.ButtonEnableClick(); }, KeepAliveState::On, "Tevrin - Enable",
         "Disable"},
        {"an error", [&] { hook_.run([&] { c.EditByteCheckChange(""); }); }, KeepAliveState::Error,
         nullptr, "Disable"},
        {"menu off", [&] { c.MenuTevrinClick(); }, KeepAliveState::Off, "Tevrin - Disable",
         "Enable"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        view_.parts.clear();
        step.act();
        EXPECT_EQ(c.texts().statusIcon, step.icon);
        EXPECT_EQ(c.texts().trayTip, step.tip ? std::string(step.tip) : view_.log.front());
        EXPECT_EQ(c.texts().buttonEnableCaption, step.caption);
        EXPECT_EQ(c.texts().mark(SettingsView::Mark::Tevrin),
                  c.texts().buttonEnableCaption == "Disable");
        if (&step != &steps[0]) {
            EXPECT_NE(std::find(view_.parts.begin(), view_.parts.end(), Part::StatusIcon),
                      view_.parts.end());
        }
    }
}

// A window nobody sees is not written the figures of every tick; when it
// shows they read as the last tick left them, averaged over the length the
// window had then, and from then on each tick writes them again.
TEST_F(MainFormControllerTest, AHiddenWindowTakesTheTicksFiguresWhenItShows)
{
    view_.visible = true;
    MainFormController& c = createAndStart();
    c.EditByteCheckChange("0"); // no fetch
    c.MenuTevrinClick();
    ASSERT_TRUE(c.texts().mark(SettingsView::Mark::Tevrin));
    dialup_.addConnection({.handle = 7});
    c.TimerStatusTimer();
    view_.visible = false;
    dialup_.addTraffic(7, 1'024, 9 * 1'024);
    nowMs_ += 1'000;
    c.TimerStatusTimer();
    EXPECT_EQ(c.texts().labelCurrentData, "Current data 0.00 Kb");
    EXPECT_EQ(c.texts().labelCurrentBandwidth, "Current bandwidth average 0.00 Kb/s");
    c.EditIntervalChange("20");
    view_.visible = true;
    c.windowShowing();
    EXPECT_EQ(c.texts().labelCurrentData, "Current data 10.00 Kb");
    EXPECT_EQ(c.texts().labelCurrentBandwidth, "Current bandwidth average 0.03 Kb/s")
        << "averaged over the 300 seconds of the tick, not the 20 set since";
    // The shortened window kept its oldest 20 seconds, so it holds this second alone.
    dialup_.addTraffic(7, 0, 20 * 1'024);
    nowMs_ += 1'000;
    c.TimerStatusTimer();
    EXPECT_EQ(c.texts().labelCurrentData, "Current data 20.00 Kb");
    EXPECT_EQ(c.texts().labelCurrentBandwidth, "Current bandwidth average 1.00 Kb/s");
}

// --- the traffic picture, the spending kept and the line's events ------------------

// Each event of the line is told on the desktop once, and only while the
// Notify mark is on; the end of a session the tick hung up itself, or one
// that ends in another state than no connection, is no drop.
TEST_F(MainFormControllerTest, TheLinesEventsAreToldOnceEachWhileNotifyIsOn)
{
    using Effect = FakeDialUp::HangUpEffect;
    struct Row {
        const char* what;
        bool hangUp;
        Effect effect;
        const char* failure;
        std::function<void(FakeDialUp&)> afterAnHour; // the line's own doing
        std::vector<std::string> told;
    };
    const Row rows[] = {
        {"hung up",
         true,
         Effect::Vanishes,
         "",
         nullptr,
         {"Tevrin: The line was hung up after 60 minutes."}},
        {"hung up, disconnected",
         true,
         Effect::Disconnects,
         "",
         nullptr,
         {"Tevrin: The line was hung up after 60 minutes."}},
        {"hang-up failed",
         true,
         Effect::Nothing,
         "the line's owner is not ours",
         nullptr,
         {"Tevrin: The line could not be hung up: the line's owner is not ours"}},
        {"dropped",
         false,
         Effect::Nothing,
         "",
         [](FakeDialUp& d) { d.removeConnection(7); },
         {"Tevrin: The line dropped after 01:01:01."}},
        {"disconnected",
         false,
         Effect::Nothing,
         "",
         [](FakeDialUp& d) { d.setState(7, StateDisconnected); },
         {}},
        {"still up", false, Effect::Nothing, "", nullptr, {}},
    };
    for (const Row& row : rows) {
        for (const bool notify : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (notify ? ", Notify on" : ", Notify off"));
            dialup_ = FakeDialUp();
            view_ = RecordingView();
            MainFormController& c = createAndStart();
            if (notify)
                c.MenuNotifyClick();
            c.EditHangUpChange("60");
            c.cbHangUpClick(row.hangUp);
            dialup_.setHangUpEffect(row.effect);
            dialup_.setHangUpFailure(row.failure);
            dialup_.addConnection({.handle = 7});
            c.TimerStatusTimer();
            nowMs_ += 3'600'000;
            c.TimerStatusTimer(); // the hang-up's second
            nowMs_ += 61'000;
            c.TimerStatusTimer();
            if (row.afterAnHour)
                row.afterAnHour(dialup_);
            for (int tick = 0; tick < 3; ++tick) {
                nowMs_ += 1'000;
                c.TimerStatusTimer();
            }
            EXPECT_EQ(view_.notifications, notify ? row.told : std::vector<std::string>{});
        }
    }
}

// The Notify item flips its mark, shows it, and the mark is kept.
TEST_F(MainFormControllerTest, TheNotifyMarkFlipsAndIsKept)
{
    MainFormController& c = createAndStart();
    EXPECT_FALSE(c.texts().notify) << "off by default";
    view_.parts.clear();
    c.MenuNotifyClick();
    EXPECT_TRUE(c.texts().notify);
    EXPECT_EQ(view_.parts, std::vector<Part>{Part::MenuNotify});
    c.MenuExitClick();
    ASSERT_TRUE(c.closeRequested());
    TMyReg reg(store_);
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadInteger("Option", "Notify", -1), 1);

    view_ = RecordingView();
    MainFormController& again = createAndStart();
    EXPECT_TRUE(again.texts().notify);
    EXPECT_NE(std::find(view_.parts.begin(), view_.parts.end(), Part::MenuNotify),
              view_.parts.end());
    again.MenuNotifyClick();
    EXPECT_FALSE(again.texts().notify);
}

// Today's spending and the picture's place are read after the ten values
// and written after them; a store of the ten alone reads as before.
TEST_F(MainFormControllerTest, TheAddedValuesAreReadAfterTheTenAndWrittenWithThem)
{
    struct Row {
        const char* what;
        std::int32_t day;
        std::vector<std::pair<const char*, int>> place; // Position values stored
        std::optional<MainFormController::WindowGeometry> geometry;
        KeepAliveSpending today;
        const char* written;
    };
    const std::vector<std::pair<const char*, int>> all = {
        {"TrafficLeft", -20}, {"TrafficTop", 30}, {"TrafficWidth", 480}, {"TrafficHeight", 260}};
    const Row rows[] = {
        {"the same day",
         20270103,
         all,
         MainFormController::WindowGeometry{-20, 30, 480, 260},
         {4, 5000},
         "20270103 4 5000"},
        {"the next day",
         20270104,
         all,
         MainFormController::WindowGeometry{-20, 30, 480, 260},
         {0, 0},
         "20270104 0 0"},
        {"no height",
         20270103,
         {all[0], all[1], all[2]},
         std::nullopt,
         {4, 5000},
         "20270103 4 5000"},
        {"zero width",
         20270103,
         {all[0], all[1], {"TrafficWidth", 0}, all[3]},
         std::nullopt,
         {4, 5000},
         "20270103 4 5000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        store_ = MemoryRegistryStore();
        view_ = RecordingView();
        day_ = 20270103;
        store("KeepAliveToday", "20270103 4 5000");
        {
            TMyReg reg(store_);
            applyDesignValues(reg);
            for (const auto& [name, value] : row.place)
                reg.WriteInteger("Position", name, value);
        }
        day_ = row.day;
        MainFormController& c = createAndStart();
        const std::optional<MainFormController::WindowGeometry> g = c.trafficGeometry();
        ASSERT_EQ(g.has_value(), row.geometry.has_value());
        if (g) {
            EXPECT_EQ(g->left, row.geometry->left);
            EXPECT_EQ(g->top, row.geometry->top);
            EXPECT_EQ(g->width, row.geometry->width);
            EXPECT_EQ(g->height, row.geometry->height);
        }
        EXPECT_EQ(c.history().spentToday(), row.today);
        EXPECT_EQ(c.history().spentThisSession(), (KeepAliveSpending{0, 0}));
        c.MenuExitClick();
        ASSERT_TRUE(c.closeRequested());
        EXPECT_EQ(stored("KeepAliveToday"), row.written);
    }

    // A place the shell gives is written at the close.
    store_ = MemoryRegistryStore();
    MainFormController& c = createAndStart();
    EXPECT_FALSE(c.trafficGeometry()) << "none stored";
    c.setTrafficGeometry({5, 6, 700, 400});
    c.MenuExitClick();
    ASSERT_TRUE(c.closeRequested());
    TMyReg reg(store_);
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadInteger("Position", "TrafficLeft", -1), 5);
    EXPECT_EQ(reg.ReadInteger("Position", "TrafficTop", -1), 6);
    EXPECT_EQ(reg.ReadInteger("Position", "TrafficWidth", -1), 700);
    EXPECT_EQ(reg.ReadInteger("Position", "TrafficHeight", -1), 400);
}

// A store of the ten values alone (an older program's) loads exactly as it
// always did, and gets the ten back as they were, the new values after them.
TEST_F(MainFormControllerTest, AStoreOfTheTenAloneLoadsAsBefore)
{
    {
        TMyReg reg(store_);
        applyDesignValues(reg);
        reg.WriteInteger("Position", "MainTop", 70);
        reg.WriteInteger("Position", "MainLeft", 90);
    }
    store("Web", "http://stored/");
    store("ByteCheck", "64");
    store("Interval", "120");
    store("Disconnect", "77");
    for (const char* mark : {"StartMinimized", "LoadOnStartup", "HangUp"})
        storeMark(mark, 0);
    storeMark("Tevrin", 1);
    const auto valuesOf = [&](const char* section) {
        std::vector<std::string> named;
        for (const MemoryRegistryStore::Value& v :
             store_.values({"Software", "Garrund Software", "Tevrin", section}))
            named.push_back(v.name + "=" + v.data);
        return named;
    };
    const std::vector<std::string> option = valuesOf("Option");
    const std::vector<std::string> position = valuesOf("Position");
    ASSERT_EQ(option.size(), 8U);

    MainFormController& c = createAndStart();
    EXPECT_FALSE(c.texts().notify);
    EXPECT_FALSE(c.trafficGeometry());
    EXPECT_EQ(c.history().spentToday(), (KeepAliveSpending{0, 0}));
    EXPECT_EQ(c.texts().edit(SettingsView::Edit::Web), "http://stored/");
    EXPECT_EQ(c.history().intervalSeconds(), 120);
    EXPECT_EQ(c.history().expectedBytes(), 64 * 1024);
    EXPECT_TRUE(c.history().keepAliveOn());
    EXPECT_EQ(view_.left, 90);
    c.MenuExitClick();
    ASSERT_TRUE(c.closeRequested());

    EXPECT_EQ(valuesOf("Option"), option) << "nothing new used: nothing new stored";
    EXPECT_EQ(valuesOf("Position"), position) << "no place of a picture never opened";

    // Once used, the new values follow the ten.
    view_ = RecordingView();
    acceptFetches_ = true;
    MainFormController& again = createAndStart();
    again.MenuNotifyClick();
    dialup_.addConnection({.handle = 7});
    again.TimerStatusTimer();
    nowMs_ += 1'000;
    again.TimerStatusTimer(); // a fetch is counted
    again.MenuExitClick();
    ASSERT_TRUE(again.closeRequested());
    const std::vector<std::string> after = valuesOf("Option");
    ASSERT_EQ(after.size(), 10U);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 8), option);
    EXPECT_EQ(after[8], std::string("Notify=\1\0\0\0", 11));
    EXPECT_STREQ(after[9].c_str(), "KeepAliveToday=20270103 1 0"); // stored with its zero byte
}

// A load stopped among the ten never reached the added values: the close
// leaves them as they were stored.
TEST_F(MainFormControllerTest, ALoadStoppedEarlyLeavesTheAddedValuesAsStored)
{
    store("Interval", "abc");
    storeMark("Notify", 1);
    store("KeepAliveToday", "20270103 4 5000");
    MainFormController& c = createAndStart();
    EXPECT_FALSE(c.texts().notify) << "never read";
    c.MenuExitClick();
    ASSERT_TRUE(c.closeRequested());
    TMyReg reg(store_);
    applyDesignValues(reg);
    EXPECT_EQ(reg.ReadInteger("Option", "Notify", -1), 1);
    EXPECT_EQ(stored("KeepAliveToday"), "20270103 4 5000");
}

// The picture is told once for each tick or click that changed what it
// draws, and not for one that changed nothing; the history reads as the
// tick left it.
TEST_F(MainFormControllerTest, TheHistoryIsToldOnceForEachChangeItDraws)
{
    MainFormController& c = createAndStart();
    const TrafficHistory& h = c.history();
    const auto told = [&] {
        const auto n = std::count(view_.parts.begin(), view_.parts.end(), Part::TrafficHistory);
        view_.parts.clear();
        return n;
    };
    c.EditByteCheckChange("0"); // no fetch
    told();
    c.TimerStatusTimer();
    EXPECT_EQ(told(), 0) << "no line: nothing moved";
    EXPECT_FALSE(h.sessionSeconds());

    dialup_.addConnection({.handle = 7});
    c.TimerStatusTimer();
    EXPECT_EQ(told(), 1) << "the session began";
    EXPECT_EQ(h.sessionSeconds(), 0);
    nowMs_ += 1'000;
    c.TimerStatusTimer();
    EXPECT_EQ(told(), 1) << "the clock moved";
    EXPECT_EQ(h.sessionSeconds(), 1);
    EXPECT_EQ(h.secondsPushed(), 0) << "the switch is off";

    c.MenuTevrinClick();
    EXPECT_EQ(told(), 1) << "the switch";
    EXPECT_TRUE(h.keepAliveOn());
    dialup_.addTraffic(7, 100, 900);
    nowMs_ += 1'000;
    c.TimerStatusTimer();
    EXPECT_EQ(told(), 1) << "pushed and the clock moved";
    EXPECT_EQ(h.secondsPushed(), 1);
    EXPECT_EQ(h.bars(10).bytes.back(), 1000);

    c.EditByteCheckChange("2");
    EXPECT_EQ(told(), 1) << "the threshold";
    EXPECT_EQ(h.expectedBytes(), 2048);
    c.EditByteCheckChange("2");
    EXPECT_EQ(told(), 0) << "the same threshold";
    c.EditIntervalChange("60");
    EXPECT_EQ(told(), 1) << "the length";
    EXPECT_EQ(h.intervalSeconds(), 60);
    c.EditWebChange("http://elsewhere/");
    EXPECT_EQ(told(), 0);

    dialup_.removeConnection(7);
    c.TimerStatusTimer();
    EXPECT_EQ(told(), 1) << "the session ended";
    EXPECT_FALSE(h.sessionSeconds());
    EXPECT_EQ(h.secondsPushed(), 0) << "the window was emptied";
}

// The picture reads a tick's fetch as counted once accepted; the tray's tip
// stays the switch's own while the session's fetches have moved nothing
// (here the fetch never gets further than accepted).
TEST_F(MainFormControllerTest, TheSessionsFetchesAreCountedWhenAccepted)
{
    acceptFetches_ = true;
    MainFormController& c = createAndStart();
    c.MenuTevrinClick();
    ASSERT_EQ(c.texts().trayTip, "Tevrin - Enable");
    dialup_.addConnection({.handle = 7});
    c.TimerStatusTimer();
    nowMs_ += 1'000;
    view_.parts.clear();
    c.TimerStatusTimer(); // below the threshold: a fetch starts
    EXPECT_EQ(c.history().spentThisSession(), (KeepAliveSpending{1, 0}));
    EXPECT_EQ(c.history().spentToday(), (KeepAliveSpending{1, 0}));
    EXPECT_EQ(c.history().fetchMarks(), std::vector<std::int64_t>{0});
    EXPECT_EQ(std::count(view_.parts.begin(), view_.parts.end(), Part::TrafficHistory), 1);
    EXPECT_EQ(c.texts().trayTip, "Tevrin - Enable");
    nowMs_ += 1'000;
    c.TimerStatusTimer(); // the first fetch is still under way: no second
    EXPECT_EQ(c.history().spentThisSession().fetches, 1);

    dialup_.removeConnection(7);
    c.TimerStatusTimer();
    dialup_.addConnection({.handle = 8});
    c.TimerStatusTimer(); // a new session
    EXPECT_EQ(c.history().spentThisSession(), (KeepAliveSpending{0, 0}));
    EXPECT_EQ(c.history().spentToday(), (KeepAliveSpending{1, 0}));
}

} // namespace
} // namespace tevrin::test
