#include "platform/windows/net/event_loop.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <vector>
// windows.h comes with it.
#include <winsock2.h>

namespace tevrin {

namespace {

constexpr UINT PostedMessage = WM_APP + 1; // posted work waits in the queue
constexpr UINT SocketMessage = WM_APP + 2; // WSAAsyncSelect's: wParam is the socket
constexpr UINT CheckMessage = WM_APP + 3;  // wParam: a watch to check again

const wchar_t* const WindowClass = L"TevrinEventLoop";

// What runs from a message, kept alive by the caller while it runs: the
// object that holds it may go inside the call.
using Callback = std::shared_ptr<std::function<void()>>;

void run(const Callback& callback)
{
    // An exception cannot unwind through the system's frames of the message
    // dispatch (on i686 it does not even reach them): the program's handlers
    // catch their own, so one that escapes ends the program here, the same
    // in both architectures.
    try {
        (*callback)();
    } catch (...) {
        std::terminate();
    }
}

bool socketReady(SOCKET socket, EventLoop::Ready ready)
{
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (ready == EventLoop::Ready::Read) {
        FD_SET(socket, &readable);
    } else {
        // A connection attempt that failed is told as an exception.
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
    }
    timeval now{0, 0};
    return ::select(0, &readable, &writable, &failed, &now) > 0;
}

} // namespace

struct WindowsEventLoop::State {
    HWND window = nullptr;
    // Held while a message is handled: what it runs may destroy the loop.
    std::weak_ptr<State> self;

    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;

    struct TimerEntry {
        Callback fired;
        // A WM_TIMER already on its way when the timer stopped is passed over.
        bool running = false;
    };
    struct WatchEntry {
        SOCKET socket;
        Ready ready;
        Callback onReady;
    };
    // Ids of timers and watches, never reused: a message for one that has
    // gone finds nothing.
    UINT_PTR nextId = 1;
    std::map<UINT_PTR, TimerEntry> timers;
    std::map<UINT_PTR, WatchEntry> watches;

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void runPosted();
    void timerFired(UINT_PTR id);
    void check(UINT_PTR id);
    // Asks Winsock for the messages the socket's watches need, or none.
    void select(SOCKET socket);
};

namespace {

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state =
        reinterpret_cast<WindowsEventLoop::State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state && state->window == window) {
        const std::shared_ptr<WindowsEventLoop::State> keep = state->self.lock();
        return state->handle(message, wParam, lParam);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void registerWindowClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = WindowClass;
        ::RegisterClassExW(&windowClass);
    });
}

} // namespace

LRESULT WindowsEventLoop::State::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PostedMessage:
        runPosted();
        return 0;
    case WM_TIMER:
        timerFired(static_cast<UINT_PTR>(wParam));
        return 0;
    case SocketMessage: {
        const auto socket = static_cast<SOCKET>(wParam);
        std::vector<UINT_PTR> ids;
        for (const auto& [id, entry] : watches)
            if (entry.socket == socket)
                ids.push_back(id);
        for (const UINT_PTR id : ids)
            if (window)
                check(id);
        return 0;
    }
    case CheckMessage:
        check(static_cast<UINT_PTR>(wParam));
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

void WindowsEventLoop::State::runPosted()
{
    std::function<void()> work;
    {
        std::lock_guard lock(postedMutex);
        if (posted.empty())
            return;
        work = std::move(posted.front());
        posted.pop_front();
    }
    run(std::make_shared<std::function<void()>>(std::move(work)));
}

void WindowsEventLoop::State::timerFired(UINT_PTR id)
{
    const auto found = timers.find(id);
    if (found == timers.end() || !found->second.running)
        return;
    ::KillTimer(window, id);
    found->second.running = false;
    const Callback fired = found->second.fired;
    run(fired);
}

void WindowsEventLoop::State::check(UINT_PTR id)
{
    auto found = watches.find(id);
    if (found == watches.end() || !socketReady(found->second.socket, found->second.ready))
        return;
    const Callback onReady = found->second.onReady;
    run(onReady);
    // Still watched and still ready: told again, from the queue, as a
    // level-triggered notifier would.
    found = watches.find(id);
    if (window && found != watches.end() && socketReady(found->second.socket, found->second.ready))
        ::PostMessageW(window, CheckMessage, id, 0);
}

void WindowsEventLoop::State::select(SOCKET socket)
{
    long events = 0;
    for (const auto& [id, entry] : watches) {
        if (entry.socket != socket)
            continue;
        events |= entry.ready == Ready::Read ? FD_READ | FD_CLOSE : FD_WRITE | FD_CONNECT;
    }
    // A socket that has gone answers WSAENOTSOCK, which changes nothing.
    ::WSAAsyncSelect(socket, window, events ? SocketMessage : 0, events);
}

namespace {

class WindowsTimer final : public EventLoop::Timer {
public:
    WindowsTimer(std::shared_ptr<WindowsEventLoop::State> state, std::function<void()> fired)
        : state_(std::move(state)), id_(state_->nextId++)
    {
        state_->timers[id_].fired = std::make_shared<std::function<void()>>(std::move(fired));
    }
    ~WindowsTimer() override
    {
        if (state_->window)
            ::KillTimer(state_->window, id_);
        state_->timers.erase(id_);
    }
    void start(int ms) override
    {
        if (!state_->window)
            return;
        state_->timers[id_].running = true;
        ::SetTimer(state_->window, id_, static_cast<UINT>(ms < 0 ? 0 : ms), nullptr);
    }
    void stop() override
    {
        state_->timers[id_].running = false;
        if (state_->window)
            ::KillTimer(state_->window, id_);
    }

private:
    std::shared_ptr<WindowsEventLoop::State> state_;
    UINT_PTR id_;
};

class WindowsWatch final : public EventLoop::Watch {
public:
    WindowsWatch(std::shared_ptr<WindowsEventLoop::State> state, SOCKET socket,
                 EventLoop::Ready ready, std::function<void()> onReady)
        : state_(std::move(state)), id_(state_->nextId++), socket_(socket)
    {
        state_->watches[id_] = {socket, ready,
                                std::make_shared<std::function<void()>>(std::move(onReady))};
        if (!state_->window)
            return;
        state_->select(socket_);
        // A socket already ready may not be told by Winsock again.
        ::PostMessageW(state_->window, CheckMessage, id_, 0);
    }
    ~WindowsWatch() override
    {
        state_->watches.erase(id_);
        if (state_->window)
            state_->select(socket_);
    }

private:
    std::shared_ptr<WindowsEventLoop::State> state_;
    UINT_PTR id_;
    SOCKET socket_;
};

} // namespace

WindowsEventLoop::WindowsEventLoop() : state_(std::make_shared<State>())
{
    state_->self = state_;
    registerWindowClass();
    state_->window = ::CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr);
    if (state_->window)
        ::SetWindowLongPtrW(state_->window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(state_.get()));
}

WindowsEventLoop::~WindowsEventLoop()
{
    // Messages still queued for the window are dropped with it, and the
    // work they stood for with the state's queue.
    if (state_->window) {
        for (const auto& [id, entry] : state_->timers)
            ::KillTimer(state_->window, id);
        std::vector<SOCKET> sockets;
        for (const auto& [id, entry] : state_->watches)
            sockets.push_back(entry.socket);
        for (const SOCKET socket : sockets)
            ::WSAAsyncSelect(socket, state_->window, 0, 0);
        ::DestroyWindow(state_->window);
        state_->window = nullptr;
    }
    std::lock_guard lock(state_->postedMutex);
    state_->posted.clear();
}

void WindowsEventLoop::post(std::function<void()> work)
{
    {
        std::lock_guard lock(state_->postedMutex);
        state_->posted.push_back(std::move(work));
    }
    // Without a window (none could be made) it would go to the calling
    // thread's own queue.
    if (state_->window)
        ::PostMessageW(state_->window, PostedMessage, 0, 0);
}

std::unique_ptr<EventLoop::Timer> WindowsEventLoop::timer(std::function<void()> fired)
{
    return std::make_unique<WindowsTimer>(state_, std::move(fired));
}

std::unique_ptr<EventLoop::Watch> WindowsEventLoop::watch(SocketHandle socket, Ready ready,
                                                          std::function<void()> onReady)
{
    return std::make_unique<WindowsWatch>(state_, static_cast<SOCKET>(socket), ready,
                                          std::move(onReady));
}

} // namespace tevrin
