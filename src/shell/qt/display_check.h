#pragma once

#include <QtGlobal>
#include <memory>
#include <string>

namespace tevrin {

// What decides whether Qt can find a display to open the window on.
struct DisplayEnvironment {
    const char* qpaPlatform = nullptr;    // QT_QPA_PLATFORM
    const char* display = nullptr;        // DISPLAY
    const char* waylandDisplay = nullptr; // WAYLAND_DISPLAY
    const char* sessionType = nullptr;    // XDG_SESSION_TYPE
    static DisplayEnvironment current();
};

// The line to leave with when Qt would look for an X display that nothing
// names: the platform is X11 (by QT_QPA_PLATFORM, by -platform or by default)
// and neither DISPLAY nor WAYLAND_DISPLAY says where. Empty when Qt is to try;
// a platform such as offscreen needs no display.
std::string missingDisplayMessage(const DisplayEnvironment& env, int argc, const char* const* argv);

// The line to leave with when Qt could not connect to the display named.
std::string unreachableDisplayMessage(const DisplayEnvironment& env);

// While it lives, Qt's failing to connect to the display ends the program
// with that one line and status 1 instead of an abort with a core dump. Qt's
// other messages meanwhile are held back and passed on when it goes.
class DisplayConnectGuard {
public:
    DisplayConnectGuard();
    ~DisplayConnectGuard();

    DisplayConnectGuard(const DisplayConnectGuard&) = delete;
    DisplayConnectGuard& operator=(const DisplayConnectGuard&) = delete;
};

} // namespace tevrin
