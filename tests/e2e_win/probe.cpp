// Reads and drives another program's windows from outside, as a user's tools
// would: run under the same Wine prefix as the program, it finds a top-level
// window, reads its controls' texts and sends it messages. It prints UTF-8.
//
//   probe list                         every top-level window: handle pid visible class title
//   probe children WINDOW              its child windows: id class text
//   probe text WINDOW [ID]             the window's text, or that of its child ID
//   probe click WINDOW ID              BM_CLICK on the child ID
//   probe command WINDOW ID            WM_COMMAND ID, as a menu item chosen
//   probe close WINDOW                 WM_CLOSE
//   probe endsession WINDOW            WM_QUERYENDSESSION, then WM_ENDSESSION with its answer
//   probe show WINDOW                  whether the window is visible and not minimized
//
// WINDOW is class=NAME or title=TEXT (the whole title). Exit status: 0 done,
// 1 no such window or control, 2 a bad command line, 3 the window did not answer.
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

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

int usage()
{
    std::fputs(
        "usage: probe list | children|text|click|command|close|endsession|show WINDOW [ID]\n",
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
    if (args.size() < 2) {
        return usage();
    }
    const HWND window = findWindow(args[1]);
    if (window == nullptr) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    int id = 0;
    const bool hasId = args.size() >= 3;
    if (hasId) {
        wchar_t* end = nullptr;
        id = static_cast<int>(std::wcstol(args[2].c_str(), &end, 0));
        if (end == args[2].c_str() || *end != L'\0') {
            return usage();
        }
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
    if (command == L"show") {
        print(IsWindowVisible(window) && !IsIconic(window) ? "shown" : "hidden");
        return 0;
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
        if (!SendMessageTimeoutW(window, WM_ENDSESSION, answer ? TRUE : FALSE, ENDSESSION_LOGOFF,
                                 SMTO_ABORTIFHUNG, AnswerTimeoutMs, &ignored)) {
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
