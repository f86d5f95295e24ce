// The main window on a real display under Wine: its controls as the
// controller fills them, the dialog keys' order, the close box, Exit.
#include "core/base/exception_hook.h"
#include "core/ports/autostart_entry.h"
#include "core/ports/zeroed_memory.h"
#include "platform/windows/net/windows_http_client.h"
#include "shell/win32/control_ids.h"
#include "shell/win32/main_window.h"
#include "shell/win32/traffic_picture.h"
#include "shell/win32/windows_locale.h"
#include "support/fake_dialup.h"
#include "support/memory_registry_store.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin::win {
namespace {

// An autostart entry that lives in one flag, so the tests neither read nor change the machine's
// own start-up settings. Both operations report success: write() returns the true it has just
// stored, and remove() stores false and returns its negation.
class FixedAutostart final : public AutostartEntry {
public:
    std::string programPath() const override { return "C:\\Tevrin\\Tevrin.exe"; }
    bool canNameProgram() const override { return true; }
    bool write() override { return present_ = true; }
    bool remove() override { return !(present_ = false); }
    bool present() const override { return present_; }

private:
    bool present_ = false;
};

// Pumps the thread's messages until condition holds or a generous deadline passes.
template <typename Condition> bool pumpUntil(Condition condition)
{
    // The steady clock keeps a change of the system time from shortening or stretching the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tested before any message is taken and again after each emptying of the
    // queue, so one that already holds returns at once and leaves the queue as it was.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Taking WM_QUIT out of the queue would hide it from a later quitPosted(), so it
                // is posted again with its exit code. The condition gets one last look, because no
                // more messages are pumped after a quit.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return condition();
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Sleeps until input arrives, but at most 50 ms, so that a condition which turns true
        // without a message is still noticed and the deadline is still checked.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

std::wstring textOf(HWND control)
{
    // Holds 511 units and the terminator; a longer text comes back cut. A test that compares the
    // whole log therefore needs it to stay below that length.
    wchar_t text[512];
    const int got = GetWindowTextW(control, text, 512);
    // GetWindowTextW gives 0 both for an empty text and for a failure, so either one reads as an
    // empty string.
    return std::wstring(text, static_cast<std::size_t>(got > 0 ? got : 0));
}

// The log control's lines, as its CR LF breaks them.
std::vector<std::wstring> linesOf(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t from = 0;
    // Each step resumes two units on, past the CR LF: "a\r\nb" gives "a" and then, from the push
    // after the loop, "b". An empty text gives one empty line, so the result has at least one
    // element.
    for (std::size_t at; (at = text.find(L"\r\n", from)) != std::wstring::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

bool quitPosted()
{
    MSG msg;
    // The filter lets only WM_QUIT through and PM_NOREMOVE leaves it in place, so asking twice
    // gives the same answer and no other message is lost.
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// Gives each test a freshly created main window over fakes: a registry in memory, a fake line
// handed over for both line arguments, and a clock that stands at zero. The exception hook's
// callback does nothing with what it receives.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
        : hook_([](const std::exception&) {}),
          window_(GetModuleHandleW(nullptr),
                  {registry_, autostart_, line_, line_, http_, memory_, userLocaleFormats(),
                   [] { return std::int64_t{0}; }, "Tevrin v0 test banner"},
                  hook_)
    {
        // The window is created first and shown second. Tests that need it in sight still pump
        // until it is visible.
        window_.FormCreate();
        window_.showAtStartIfAsked();
    }
    HWND control(int id) const { return GetDlgItem(window_.handle(), id); }

    test::MemoryRegistryStore registry_;
    FixedAutostart autostart_;
    FakeDialUp line_;
    WindowsHttpClient http_;
    HeapZeroedMemory memory_;
    ExceptionHook hook_;
    // Declared last, so it is built after everything it is given and destroyed before any of it.
    // Moving it up would hand its constructor members that do not exist yet.
    MainWindow window_;
};

TEST_F(MainWindowTest, TheControlsShowTheTextsAndTheLogItsNewestLineOnTop)
{
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(window_.handle()) != FALSE; }));
    EXPECT_EQ(textOf(window_.handle()), L"Tevrin");
    EXPECT_EQ(textOf(control(IDC_BUTTONENABLE)), L"Enable");
    EXPECT_EQ(textOf(control(IDC_BUTTONTEST)), L"Test");
    EXPECT_EQ(textOf(control(IDC_LABEL1)), L"Webpage");
    EXPECT_EQ(textOf(control(IDC_EDITINTERVAL)), L"300");
    EXPECT_EQ(textOf(control(IDC_GROUPBOX)), L" Last 300 seconds ");
    // The banner is the bottom line, the dial-up start-up's above it.
    const std::wstring log = textOf(control(IDC_DATALOG));
    const std::vector<std::wstring> lines = linesOf(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"Tevrin v0 test banner");
    EXPECT_GT(lines.size(), 1u);
    EXPECT_EQ(lines.size(), window_.log().lineCount());
    // The log's own count has to include the two units of each line break: lines "ab" and "c" make
    // "ab\r\nc", five units and not three.
    EXPECT_EQ(log.size(), window_.log().textChars());
    // A box the user types into hands its text to the controller.
    SetWindowTextW(control(IDC_EDITINTERVAL), L"60");
    // Read without pumping in between, so the new caption must be there by the time SetWindowTextW
    // returns.
    EXPECT_EQ(textOf(control(IDC_GROUPBOX)), L" Last 60 seconds ");
}

TEST_F(MainWindowTest, TabGoesFromTheSwitchThroughTheBoxesAndButtonsNeverIntoTheViews)
{
    // The first control stands again at the end, so the last of the seven steps checks that Tab
    // wraps round. A view that took the focus would show up as an unexpected id at its place.
    const int order[] = {IDC_BUTTONENABLE, IDC_EDITWEB,    IDC_EDITBYTECHECK, IDC_EDITINTERVAL,
                         IDC_CBHANGUP,     IDC_EDITHANGUP, IDC_BUTTONTEST,    IDC_BUTTONENABLE};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        SCOPED_TRACE(i);
        HWND next = GetNextDlgTabItem(window_.handle(), control(order[i]), FALSE);
        EXPECT_EQ(GetDlgCtrlID(next), order[i + 1]);
    }
}

TEST_F(MainWindowTest, TheCloseBoxHidesAndExitEndsTheLoopWithTheIconStillThere)
{
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(window_.handle()) != FALSE; }));
    ASSERT_TRUE(window_.trayIconPresent());
    // Sent as the system command that the close box itself produces.
    SendMessageW(window_.handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindowVisible(window_.handle()); }));
    EXPECT_FALSE(quitPosted());
    EXPECT_TRUE(window_.trayIconPresent());
    // The settings were not written by the close box.
    const std::vector<std::string> option{"Software", "Garrund Software", "Tevrin", "Option"};
    // The same value is looked up again after Exit; its absence here shows that Exit is what
    // writes it.
    EXPECT_EQ(registry_.find(option, "Interval"), nullptr);

    // Exit, as the menu's command: the loop is told to end; the icon leaves
    // the tray only when the window goes, after the loop.
    SendMessageW(window_.handle(), WM_COMMAND, IDM_EXIT, 0);
    EXPECT_TRUE(quitPosted());
    EXPECT_TRUE(window_.trayIconPresent());
    const test::MemoryRegistryStore::Value* saved = registry_.find(option, "Interval");
    ASSERT_NE(saved, nullptr);
    // A REG_SZ, with its terminator.
    EXPECT_EQ(saved->data, std::string("300", 4));
    MSG msg;
    // A quit left in the thread's queue would reach the next test run on this thread, where
    // pumpUntil() would break off early.
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

HWND trafficWindow()
{
    // FindWindowW also finds hidden top-level windows, so null means that no such window exists,
    // not merely that it is out of sight.
    return FindWindowW(TEVRIN_TRAFFIC_WINDOW_CLASS, nullptr);
}

bool awaitingPaint(HWND window)
{
    return GetUpdateRect(window, nullptr, FALSE) != FALSE;
}

TEST_F(MainWindowTest, TheTrafficPictureIsMadeAtItsFirstOpeningAndDrawsOnlyInSight)
{
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(window_.handle()) != FALSE; }));
    EXPECT_EQ(window_.trafficPicture(), nullptr);
    EXPECT_EQ(trafficWindow(), nullptr);

    SendMessageW(window_.handle(), WM_COMMAND, IDM_TRAFFIC, 0);
    ASSERT_NE(window_.trafficPicture(), nullptr);
    HWND picture = trafficWindow();
    ASSERT_EQ(picture, window_.trafficPicture()->handle());
    EXPECT_TRUE(IsWindowVisible(picture));
    EXPECT_EQ(textOf(picture), L"Tevrin - Traffic");
    // The first paint has to be over, or the update region checked below could be left from the
    // opening instead of coming from historyChanged().
    ASSERT_TRUE(pumpUntil([&] { return !awaitingPaint(picture); }));

    // Shown, a change of the history draws it again; hidden, it does not.
    window_.trafficPicture()->historyChanged();
    EXPECT_TRUE(awaitingPaint(picture));
    ASSERT_TRUE(pumpUntil([&] { return !awaitingPaint(picture); }));
    SendMessageW(picture, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(picture));
    EXPECT_EQ(trafficWindow(), picture) << "closing only hides it";
    // Clears whatever region hiding may have left, so that one found afterwards could only come
    // from historyChanged().
    ValidateRect(picture, nullptr);
    window_.trafficPicture()->historyChanged();
    EXPECT_FALSE(awaitingPaint(picture));

    // No smaller than its minimum; its frame goes to the controller.
    SetWindowPos(picture, nullptr, 40, 50, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{};
    GetWindowRect(picture, &frame);
    EXPECT_GE(frame.right - frame.left, 320);
    EXPECT_GE(frame.bottom - frame.top, 200);
    // Above the minimum in both directions, so the frame is taken as asked and can be compared
    // number for number. The picture is still hidden here, and its geometry must be kept all the
    // same.
    SetWindowPos(picture, nullptr, 40, 50, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    const auto kept = window_.controller().trafficGeometry();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ((std::vector<int>{kept->left, kept->top, kept->width, kept->height}),
              (std::vector<int>{40, 50, 500, 300}));

    // Opened again, the same window.
    SendMessageW(window_.handle(), WM_COMMAND, IDM_TRAFFIC, 0);
    EXPECT_EQ(trafficWindow(), picture);
    EXPECT_TRUE(IsWindowVisible(picture));
}

TEST_F(MainWindowTest, ADoubleClickOnTheFiguresBoxOpensThePictureAndNowhereElse)
{
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(window_.handle()) != FALSE; }));
    RECT box{};
    GetWindowRect(control(IDC_GROUPBOX), &box);
    // The rectangle is passed as its two corner points and turned from screen into client
    // coordinates, which is what a mouse message carries.
    MapWindowPoints(nullptr, window_.handle(), reinterpret_cast<POINT*>(&box), 2);
    const auto doubleClick = [&](int x, int y) {
        // Goes straight to the main window whatever control lies at that point, so the window's
        // own test of the position decides.
        SendMessageW(window_.handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    };
    // Above the box, and below it.
    doubleClick(box.left + 5, box.top - 5);
    doubleClick(box.left + 5, box.bottom + 5);
    EXPECT_EQ(trafficWindow(), nullptr);
    // Inside it, on its frame's inner side.
    doubleClick(box.left + 5, box.bottom - 5);
    ASSERT_NE(trafficWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(trafficWindow()));
    // The window's class takes double clicks.
    EXPECT_NE(GetClassLongPtrW(window_.handle(), GCL_STYLE) & CS_DBLCLKS, 0u);
}

TEST_F(MainWindowTest, TheMenuHasTrafficAfterShowWindowAndNotifyAsACheckItemAfterTevrin)
{
    // Asks for the menu anew at each call, so a comparison after a command sees the current state.
    const auto items = [&] {
        std::vector<std::wstring> texts;
        for (const NotifyIcon::Item& item : window_.trayIcon().menu())
            texts.push_back(item.separator ? L"-" : item.text);
        return texts;
    };
    EXPECT_EQ(items(),
              (std::vector<std::wstring>{L"Show Window", L"Traffic...", L"Start Minimized",
                                         L"Load on Startup", L"Auto Disconnect", L"Tevrin...",
                                         L"Notify", L"-", L"About Tevrin", L"-", L"Exit..."}));
    const auto notifyChecked = [&] {
        for (const NotifyIcon::Item& item : window_.trayIcon().menu())
            if (item.id == IDM_NOTIFY)
                return item.checked;
        // A missing item fails the test here; the value returned merely lets the lambda finish.
        ADD_FAILURE() << "no Notify item";
        return false;
    };
    // Off at first; the item turns its mark over, and back.
    EXPECT_FALSE(window_.controller().texts().notify);
    EXPECT_FALSE(notifyChecked());
    // Two commands in a row: the first must set the mark, the second clear it, in the controller's
    // state and in the menu alike.
    for (const bool expected : {true, false}) {
        SCOPED_TRACE(expected);
        SendMessageW(window_.handle(), WM_COMMAND, IDM_NOTIFY, 0);
        EXPECT_EQ(window_.controller().texts().notify, expected);
        EXPECT_EQ(notifyChecked(), expected);
    }
}

} // namespace
} // namespace tevrin::win
