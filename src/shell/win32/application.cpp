#include "shell/win32/application.h"

#include "shell/win32/control_ids.h"

#include <memory>
#include <string>
#include <vector>

namespace tevrin::win {

namespace {

// The user a process runs as, or nothing when it cannot be read.
std::vector<unsigned char> userOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    const bool read =
        size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) != FALSE;
    CloseHandle(token);
    if (!read)
        return {};
    return user;
}

bool sameUser(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.empty() || b.empty())
        return false;
    const auto* ua = reinterpret_cast<const TOKEN_USER*>(a.data());
    const auto* ub = reinterpret_cast<const TOKEN_USER*>(b.data());
    return EqualSid(ua->User.Sid, ub->User.Sid) != FALSE;
}

// The file name of a process's program, without its folder, lower case.
std::wstring programNameOf(HANDLE process)
{
    wchar_t path[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    if (!QueryFullProcessImageNameW(process, 0, path, &size))
        return {};
    std::wstring name(path, size);
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

} // namespace

SingleInstance::SingleInstance()
{
    // Made and tested in one step, so that two copies started at the same
    // instant cannot both pass. The handle is held until the process ends.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"GarrundTevrin");
    // One of another user, which this one may not open, is no copy of this
    // user's: the program runs without the guard.
    anotherRuns_ = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
}

UINT showRequestMessage()
{
    static const UINT message = RegisterWindowMessageW(TEVRIN_SHOW_REQUEST_MESSAGE);
    return message;
}

bool askFirstCopyToShow()
{
    const std::vector<unsigned char> me = userOf(GetCurrentProcess());
    const std::wstring myProgram = programNameOf(GetCurrentProcess());
    // Only a window of this program, run by this user, is asked: another
    // program may have a window of the same class.
    for (HWND owner = FindWindowExW(HWND_MESSAGE, nullptr, TEVRIN_OWNER_WINDOW_CLASS, nullptr);
         owner; owner = FindWindowExW(HWND_MESSAGE, owner, TEVRIN_OWNER_WINDOW_CLASS, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(owner, &pid);
        if (pid == 0 || pid == GetCurrentProcessId())
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process)
            continue;
        const bool ours = sameUser(me, userOf(process)) && programNameOf(process) == myProgram;
        CloseHandle(process);
        if (!ours)
            continue;
        // The first copy may then come to the foreground.
        AllowSetForegroundWindow(pid);
        return PostMessageW(owner, showRequestMessage(), 0, 0) != FALSE;
    }
    return false;
}

OwnerWindow::OwnerWindow(HINSTANCE instance, void (*onShowRequest)(void*), void* context)
    : onShowRequest_(onShowRequest), context_(context)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = TEVRIN_OWNER_WINDOW_CLASS;
    RegisterClassExW(&wc);
    // Message-only: never shown, and found by its class under HWND_MESSAGE.
    hwnd_ = CreateWindowExW(0, TEVRIN_OWNER_WINDOW_CLASS, L"Tevrin", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, instance, this);
    // Only the registered message, which a lower process may not send past
    // the system's message filter otherwise.
    using FilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    const auto filter = reinterpret_cast<FilterFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    if (filter && hwnd_)
        filter(hwnd_, showRequestMessage(), 1 /* MSGFLT_ALLOW */, nullptr);
}

OwnerWindow::~OwnerWindow()
{
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

LRESULT CALLBACK OwnerWindow::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == showRequestMessage() && msg != 0) {
        self->onShowRequest_(self->context_);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int runMessageLoop(bool (*dialogMessage)(MSG&, void*), void* context)
{
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(msg.wParam);
        if (got == -1)
            return 1;
        if (dialogMessage && dialogMessage(msg, context))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace tevrin::win
