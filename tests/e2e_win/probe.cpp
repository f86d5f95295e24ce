// Reads and drives another program's windows from outside, as a user's tools
// would: run under the same Wine prefix as the program, it finds a top-level
// window, reads its controls' texts and sends it messages. It prints UTF-8.
//
//   probe list                         every top-level window: handle pid visible class title
//   probe children WINDOW              its child windows: id class text
//   probe text WINDOW [ID]             the window's text, or that of its child ID
//   probe settext WINDOW ID TEXT       WM_SETTEXT on the child ID, as a typed text
//   probe click WINDOW ID              BM_CLICK on the child ID
//   probe command WINDOW ID            WM_COMMAND ID, as a menu item chosen
//   probe close WINDOW                 WM_CLOSE
//   probe endsession WINDOW            WM_QUERYENDSESSION, then WM_ENDSESSION with its answer
//   probe show WINDOW                  whether the window is visible and not minimized
//   probe checked WINDOW ID            whether the check box ID is checked (BM_GETCHECK)
//   probe rect WINDOW [ID]             the window's (or its child ID's) frame on the screen:
//                                      left top width height
//   probe client WINDOW                its client area on the screen: left top width height
//   probe move WINDOW L T W H          SetWindowPos to that frame, as the user drags it
//   probe syscolor INDEX               a system colour (GetSysColor) as rrggbb
//   probe foreground                   the class of the window in front (GetForegroundWindow)
//   probe balloons                     the text of each balloon the notification area
//                                      shows (a visible balloon tooltip), one a line
//   probe notify TIP [BALLOON]         an icon of its own in the notification area, until
//                                      its window (class TevrinProbeIcon) is closed; its
//                                      title counts the clicks the icon was given; with
//                                      BALLOON, a balloon of that text over it
//
// WINDOW is class=NAME or title=TEXT (the whole title). Exit status: 0 done,
// 1 no such window or control, 2 a bad command line, 3 the window did not answer.
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

namespace {

constexpr UINT AnswerTimeoutMs = 10000;

std::string utf8(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

void print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::wstring className(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// WM_GETTEXT, which reaches a control of another process as the user's tools
// read it (GetWindowTextW does not send it across processes).
bool readText(HWND window, std::wstring& text)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, AnswerTimeoutMs,
                             &length)) {
        return false;
    }
    std::vector<wchar_t> buffer(length + 1);
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(),
                             reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                             AnswerTimeoutMs, &copied)) {
        return false;
    }
    text.assign(buffer.data(), copied);
    return true;
}

// Line breaks inside a text (a log) are shown escaped, one line per window.
std::string oneLine(const std::wstring& text)
{
    std::string out;
    for (const char c : utf8(text)) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

struct Search {
    std::wstring cls;
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM param)
{
    auto& search = *reinterpret_cast<Search*>(param);
    if (!search.cls.empty() && className(window) != search.cls) {
        return TRUE;
    }
    if (!search.title.empty()) {
        std::wstring title;
        if (!readText(window, title) || title != search.title) {
            return TRUE;
        }
    }
    search.found = window;
    return FALSE;
}

HWND findWindow(const std::wstring& spec)
{
    Search search;
    if (spec.rfind(L"class=", 0) == 0) {
        search.cls = spec.substr(6);
    } else if (spec.rfind(L"title=", 0) == 0) {
        search.title = spec.substr(6);
    } else {
        return nullptr;
    }
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK listWindow(HWND window, LPARAM)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    std::wstring title;
    readText(window, title);
    char head[64];
    std::snprintf(head, sizeof head, "%llx %lu %d ",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)),
                  static_cast<unsigned long>(pid), IsWindowVisible(window) ? 1 : 0);
    print(head + utf8(className(window)) + " " + oneLine(title));
    return TRUE;
}

BOOL CALLBACK listChild(HWND window, LPARAM)
{
    std::wstring text;
    readText(window, text);
    print(std::to_string(GetDlgCtrlID(window)) + " " + utf8(className(window)) + " " +
          oneLine(text));
    return TRUE;
}

// The notification area's balloons: tooltips of the balloon style, in
// sight. Their text is the balloon's text.
BOOL CALLBACK listBalloon(HWND window, LPARAM)
{
    constexpr LONG BalloonStyle = 0x40; // TTS_BALLOON
    if (className(window) != L"tooltips_class32" || !IsWindowVisible(window) ||
        (GetWindowLongW(window, GWL_STYLE) & BalloonStyle) == 0) {
        return TRUE;
    }
    std::wstring text;
    if (readText(window, text)) {
        print(oneLine(text));
    }
    return TRUE;
}

void printBox(const RECT& box)
{
    print(std::to_string(box.left) + " " + std::to_string(box.top) + " " +
          std::to_string(box.right - box.left) + " " + std::to_string(box.bottom - box.top));
}

bool number(const std::wstring& text, int& value)
{
    wchar_t* end = nullptr;
    value = static_cast<int>(std::wcstol(text.c_str(), &end, 0));
    return end != text.c_str() && *end == L'\0';
}

constexpr UINT IconMessage = WM_APP + 1;
int iconClicks = 0;

LRESULT CALLBACK iconWindow(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == IconMessage && (lParam == WM_LBUTTONUP || lParam == WM_RBUTTONUP)) {
        ++iconClicks;
        SetWindowTextW(window, (L"clicks " + std::to_wstring(iconClicks)).c_str());
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

// A known icon, so that the desktop's tray and its clicks are checked apart
// from the program under test.
int notify(const std::wstring& tip, const std::wstring& balloon)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW cls = {};
    cls.lpfnWndProc = iconWindow;
    cls.hInstance = instance;
    cls.lpszClassName = L"TevrinProbeIcon";
    if (!RegisterClassW(&cls)) {
        return 3;
    }
    const HWND window = CreateWindowExW(0, cls.lpszClassName, L"clicks 0", WS_OVERLAPPED, 0, 0, 10,
                                        10, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 3;
    }
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = IconMessage;
    data.hIcon = LoadIconW(nullptr, IDI_INFORMATION);
    tip.copy(data.szTip, std::size(data.szTip) - 1);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        DestroyWindow(window);
        return 3;
    }
    if (!balloon.empty()) {
        NOTIFYICONDATAW info = data;
        info.uFlags = NIF_INFO;
        balloon.copy(info.szInfo, std::size(info.szInfo) - 1);
        std::wstring(L"Probe").copy(info.szInfoTitle, std::size(info.szInfoTitle) - 1);
        info.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
        Shell_NotifyIconW(NIM_MODIFY, &info);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Shell_NotifyIconW(NIM_DELETE, &data);
    return 0;
}

int usage()
{
    std::fputs("usage: probe list | foreground | balloons | syscolor INDEX | "
               "children|text|settext|click|command|close|endsession|show|checked|rect|client|move "
               "WINDOW [ID [TEXT]]\n",
               stderr);
    return 2;
}

int run(const std::vector<std::wstring>& args)
{
    if (args.empty()) {
        return usage();
    }
    const std::wstring& command = args[0];
    if (command == L"list") {
        EnumWindows(listWindow, 0);
        return 0;
    }
    if (command == L"foreground") {
        const HWND front = GetForegroundWindow();
        print(front != nullptr ? utf8(className(front)) : std::string());
        return 0;
    }
    if (command == L"balloons") {
        EnumWindows(listBalloon, 0);
        return 0;
    }
    if (args.size() < 2) {
        return usage();
    }
    if (command == L"notify") {
        return notify(args[1], args.size() > 2 ? args[2] : std::wstring());
    }
    if (command == L"syscolor") {
        int index = 0;
        if (!number(args[1], index)) {
            return usage();
        }
        const COLORREF colour = GetSysColor(index);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                      GetBValue(colour));
        print(hex);
        return 0;
    }
    const HWND window = findWindow(args[1]);
    if (window == nullptr) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    if (command == L"move" && args.size() == 6) {
        int frame[4] = {};
        for (int i = 0; i < 4; ++i) {
            if (!number(args[2 + static_cast<std::size_t>(i)], frame[i])) {
                return usage();
            }
        }
        return SetWindowPos(window, nullptr, frame[0], frame[1], frame[2], frame[3],
                            SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 3;
    }
    if (command == L"client") {
        RECT client{};
        if (!GetClientRect(window, &client)) {
            return 3;
        }
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        printBox(client);
        return 0;
    }
    int id = 0;
    const bool hasId = args.size() >= 3;
    if (hasId && !number(args[2], id)) {
        return usage();
    }
    HWND control = window;
    if (hasId && command != L"command") {
        control = GetDlgItem(window, id);
        if (control == nullptr) {
            std::fputs("no such control\n", stderr);
            return 1;
        }
    }
    if (command == L"children") {
        EnumChildWindows(window, listChild, 0);
        return 0;
    }
    if (command == L"text") {
        std::wstring text;
        if (!readText(control, text)) {
            return 3;
        }
        print(oneLine(text));
        return 0;
    }
    if (command == L"rect") {
        RECT frame{};
        if (!GetWindowRect(control, &frame)) {
            return 3;
        }
        printBox(frame);
        return 0;
    }
    if (command == L"show") {
        print(IsWindowVisible(window) && !IsIconic(window) ? "shown" : "hidden");
        return 0;
    }
    if (command == L"checked" && hasId) {
        DWORD_PTR state = 0;
        if (!SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, AnswerTimeoutMs,
                                 &state)) {
            return 3;
        }
        print(state == BST_CHECKED ? "checked" : "unchecked");
        return 0;
    }
    if (command == L"settext" && args.size() == 4) {
        // An edit control tells its parent of the change (EN_CHANGE), as it
        // does for a text typed in.
        DWORD_PTR done = 0;
        return SendMessageTimeoutW(control, WM_SETTEXT, 0,
                                   reinterpret_cast<LPARAM>(args[3].c_str()), SMTO_ABORTIFHUNG,
                                   AnswerTimeoutMs, &done) &&
                       done
                   ? 0
                   : 3;
    }
    if (command == L"click" && hasId) {
        // Posted: a click that opens a modal window would hold a sent message.
        return PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 3;
    }
    if (command == L"command" && hasId) {
        return PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0) ? 0 : 3;
    }
    if (command == L"close") {
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 3;
    }
    if (command == L"endsession") {
        // What Windows asks every top-level window at a log-off, then tells it.
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                 AnswerTimeoutMs, &answer)) {
            return 3;
        }
        print(answer ? "end" : "refused");
        DWORD_PTR ignored = 0;
        // A program may end while it handles the message: no answer then.
        if (!SendMessageTimeoutW(window, WM_ENDSESSION, answer ? TRUE : FALSE, ENDSESSION_LOGOFF,
                                 SMTO_ABORTIFHUNG, AnswerTimeoutMs, &ignored) &&
            IsWindow(window)) {
            return 3;
        }
        return 0;
    }
    return usage();
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::wstring> args(argv + 1, argv + argc);
    const int status = run(args);
    std::fflush(stdout);
    return status;
}
