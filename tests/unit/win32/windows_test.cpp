// The notification icon and the About window on real windows (Wine on an
// X server of the test's own).

#include "shell/win32/about_window.h"
#include "shell/win32/jpeg_picture.h"
#include "shell/win32/notify_icon.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <thread>
#include <vector>

namespace tevrin::win {
namespace {

constexpr UINT IconMessage = WM_APP + 1;

// Polls a condition, dispatching this thread's messages, until it holds or
// a generous deadline passes.
template <typename Condition> bool waitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// A main window that hands the icon its messages, as the program's does.
class OwnerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &OwnerWindow::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TevrinTestOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        current = nullptr;
        if (owner != nullptr)
            DestroyWindow(owner);
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (current != nullptr && current->handleMessage(msg, wParam, lParam))
            return 0;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    static inline NotifyIcon* current = nullptr;
    HWND owner = nullptr;
};

std::vector<NotifyIcon::Item> menuItems()
{
    return {{101, L"Show Window", false, true, false},
            {102, L"Start Minimized", true, false, false},
            {0, L"", false, false, true},
            {107, L"Exit...", false, false, false}};
}

// The tray answers a change of an icon it holds, and refuses one it lacks.
bool trayHolds(HWND owner)
{
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = 1;
    nid.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

TEST_F(OwnerWindow, IconIsInTheTrayFromCreationAndAddedAgainForANewTaskbar)
{
    {
        NotifyIcon icon(owner, IconMessage, GetModuleHandleW(nullptr));
        current = &icon;
        ASSERT_TRUE(icon.present());
        ASSERT_TRUE(trayHolds(owner));
        EXPECT_EQ(icon.tip(), "Tevrin");

        // A taskbar made anew holds no icons.
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof nid;
        nid.hWnd = owner;
        nid.uID = 1;
        ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
        ASSERT_FALSE(trayHolds(owner));
        SendMessageW(owner, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
        EXPECT_TRUE(trayHolds(owner));
        EXPECT_TRUE(icon.present());

        const std::string longTip = std::string(200, 'e') + " - Error: the end";
        icon.show(3, longTip);
        EXPECT_EQ(icon.tip(), longTip); // the whole text, the tray shows its start
        current = nullptr;
    }
    EXPECT_FALSE(trayHolds(owner)); // removed with the object
}

TEST_F(OwnerWindow, DoubleClickChoosesTheDefaultItemAndASingleClickNothing)
{
    NotifyIcon icon(owner, IconMessage, GetModuleHandleW(nullptr));
    current = &icon;
    icon.setMenu(menuItems());
    std::vector<int> commands;
    icon.onCommand = [&](int id) { commands.push_back(id); };

    SendMessageW(owner, IconMessage, 1, WM_LBUTTONDOWN);
    SendMessageW(owner, IconMessage, 1, WM_LBUTTONUP);
    SendMessageW(owner, IconMessage, 1, WM_MOUSEMOVE);
    EXPECT_TRUE(commands.empty());
    SendMessageW(owner, IconMessage, 1, WM_LBUTTONDBLCLK);
    EXPECT_EQ(commands, std::vector<int>{101});

    int defaults = 0;
    icon.onDefault = [&] { ++defaults; };
    SendMessageW(owner, IconMessage, 1, WM_LBUTTONDBLCLK);
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(OwnerWindow, MenuCommandsByTheirIdsReachOnCommand)
{
    NotifyIcon icon(owner, IconMessage, GetModuleHandleW(nullptr));
    current = &icon;
    icon.setMenu(menuItems());
    std::vector<int> commands;
    icon.onCommand = [&](int id) { commands.push_back(id); };
    SendMessageW(owner, WM_COMMAND, 107, 0);
    SendMessageW(owner, WM_COMMAND, 102, 0);
    EXPECT_EQ(commands, (std::vector<int>{107, 102}));
    // Not one of the menu's: left to the window.
    EXPECT_FALSE(icon.handleMessage(WM_COMMAND, 555, 0));
    EXPECT_EQ(commands.size(), 2u);
}

// The right button opens the menu with its window in the foreground; the
// item chosen in it (here by the keyboard) runs.
TEST_F(OwnerWindow, RightClickOpensTheMenuAndRunsTheItemChosen)
{
    NotifyIcon icon(owner, IconMessage, GetModuleHandleW(nullptr));
    current = &icon;
    icon.setMenu(menuItems());
    std::vector<int> commands;
    icon.onCommand = [&](int id) { commands.push_back(id); };

    std::atomic<bool> opened{false};
    std::atomic<bool> foreground{false};
    std::thread chooser([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        HWND menu = nullptr;
        while (menu == nullptr && std::chrono::steady_clock::now() < deadline) {
            menu = FindWindowW(L"#32768", nullptr);
            if (menu == nullptr || !IsWindowVisible(menu)) {
                menu = nullptr;
                std::this_thread::sleep_for(std::chrono::milliseconds(10)); // poll again
            }
        }
        if (menu == nullptr)
            return;
        opened = true;
        foreground = GetForegroundWindow() == owner;
        // Down to the second item, and choose it.
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    });
    SendMessageW(owner, IconMessage, 1, WM_RBUTTONUP); // returns when the menu closes
    chooser.join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(foreground);
    EXPECT_EQ(commands, std::vector<int>{102});
}

class About : public OwnerWindow {};

TEST_F(About, FramelessTopmostToolWindowOfItsOwnMadeHidden)
{
    AboutWindow about(GetModuleHandleW(nullptr), owner);
    HWND window = about.handle();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU), 0);
    EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    RECT frame{};
    RECT client{};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    EXPECT_EQ(frame.right - frame.left, 500);
    EXPECT_EQ(frame.bottom - frame.top, 350);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 350);
    wchar_t caption[32] = {};
    GetWindowTextW(window, caption, 32);
    EXPECT_STREQ(caption, L"Quillon - About");
}

TEST_F(About, ShownCentredThenWhereItWasAndHiddenByDoubleClickOrEscape)
{
    AboutWindow about(GetModuleHandleW(nullptr), owner);
    HWND window = about.handle();
    ASSERT_NE(window, nullptr);
    about.showAbout();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(window) != FALSE; }));
    EXPECT_EQ(about.pictureError(), "");
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 500) / 2);
    EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 350) / 2);

    // The right and middle buttons do nothing.
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50));
    SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
    SendMessageW(window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(50, 50));
    EXPECT_TRUE(IsWindowVisible(window));

    SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 50));
    EXPECT_FALSE(IsWindowVisible(window));

    // Moved while hidden (as a drag leaves it): shown again there.
    SetWindowPos(window, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    about.showAbout();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(window) != FALSE; }));
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 30);
    // Shown again while shown: still the one window.
    about.showAbout();
    EXPECT_TRUE(IsWindowVisible(window));

    SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window)); // closing only hides it
}

TEST_F(About, StaysUpWhenTheMainWindowIsMinimised)
{
    ShowWindow(owner, SW_SHOWNORMAL);
    AboutWindow about(GetModuleHandleW(nullptr), owner);
    about.showAbout();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(about.handle()) != FALSE; }));
    ShowWindow(owner, SW_MINIMIZE);
    ASSERT_TRUE(waitFor([&] { return IsIconic(owner) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(about.handle()));
    ShowWindow(owner, SW_HIDE);
    EXPECT_TRUE(IsWindowVisible(about.handle()));
}

// The window's own procedure, with the system commands it sends itself
// recorded and kept from the system (whose move would wait for the mouse).
struct SystemCommands {
    static inline WNDPROC original = nullptr;
    static inline std::vector<WPARAM> seen;
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_SYSCOMMAND) {
            seen.push_back(wParam);
            return 0;
        }
        return CallWindowProcW(original, hwnd, msg, wParam, lParam);
    }
};

TEST_F(About, LeftButtonDragStartsTheSystemMoveAndNoOtherButtonDoes)
{
    AboutWindow about(GetModuleHandleW(nullptr), owner);
    HWND window = about.handle();
    about.showAbout();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(window) != FALSE; }));
    SystemCommands::seen.clear();
    SystemCommands::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SystemCommands::proc)));
    const int beyond = GetSystemMetrics(SM_CXDRAG) + 5;

    // The right button, held and moved: nothing.
    SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    SendMessageW(window, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(100 + beyond, 100));
    SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(100 + beyond, 100));
    EXPECT_TRUE(SystemCommands::seen.empty());

    // A click that hardly moves is no drag.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(101, 100));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(101, 100));
    EXPECT_TRUE(SystemCommands::seen.empty());
    // Moved without the button: nothing either.
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(100 + beyond, 100));
    EXPECT_TRUE(SystemCommands::seen.empty());

    // Left button held and moved the drag distance: the move, once.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100 + beyond));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100 + 2 * beyond));
    EXPECT_EQ(SystemCommands::seen, std::vector<WPARAM>{SC_MOVE | HTCAPTION});
    EXPECT_NE(GetCapture(), window); // handed to the system's move
    EXPECT_TRUE(IsWindowVisible(window));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SystemCommands::original));
}

// What the window draws is the decoded picture, pixel for pixel.
TEST_F(About, DrawsThePicture)
{
    AboutWindow about(GetModuleHandleW(nullptr), owner);
    HWND window = about.handle();
    about.showAbout();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(window) != FALSE; }));
    UpdateWindow(window);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(301), MAKEINTRESOURCEW(10));
    ASSERT_NE(found, nullptr);
    const JpegPicture picture =
        decodeJpeg(LockResource(LoadResource(instance, found)), SizeofResource(instance, found));
    ASSERT_EQ(picture.pixels.size(), 500u * 350u);

    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 500, 350);
    HGDIOBJ old = SelectObject(copy, bitmap);
    ASSERT_TRUE(PrintWindow(window, copy, 0));
    int checked = 0;
    for (int y = 5; y < 350; y += 37)
        for (int x = 3; x < 500; x += 41) {
            const COLORREF drawn = GetPixel(copy, x, y);
            const std::uint32_t want = picture.pixels[static_cast<std::size_t>(y * 500 + x)];
            EXPECT_EQ(drawn, RGB((want >> 16) & 0xFF, (want >> 8) & 0xFF, want & 0xFF))
                << x << "," << y;
            ++checked;
        }
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    EXPECT_GT(checked, 100);
}

} // namespace
} // namespace tevrin::win
