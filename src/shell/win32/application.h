#pragma once

#include <windows.h>

namespace tevrin::win {

// One copy per logon: the mutex "GarrundTevrin" in the session's name space.
// The first copy holds it for its life; a later one finds it, asks the
// first to bring its window up, and ends.
class SingleInstance {
public:
    SingleInstance();
    // Whether another copy of this program runs under this logon.
    bool anotherRuns() const { return anotherRuns_; }

private:
    bool anotherRuns_ = false;
};

// The registered message a later copy sends the first's owner window.
UINT showRequestMessage();

// Finds the first copy's owner window (of this program's class, in this
// session, of a process run by this user) and asks it for its window.
// False when there is none to ask.
bool askFirstCopyToShow();

// The message-only window a later copy finds by its class (FindWindowEx
// under HWND_MESSAGE); it brings the main window up when asked.
class OwnerWindow {
public:
    OwnerWindow(HINSTANCE instance, void (*onShowRequest)(void*), void* context);
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    void (*onShowRequest_)(void*);
    void* context_;
};

// The application's message loop until the quit message: every message
// dispatched, the main window's dialog keys first. Returns the quit code.
int runMessageLoop(bool (*dialogMessage)(MSG&, void*), void* context);

} // namespace tevrin::win
