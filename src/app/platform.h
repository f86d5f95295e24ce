#pragma once

#include "base/clock.h"

#include <QString>
#include <memory>

namespace tevrin {

class DialUpConnection;
class DialUpStatistics;
class HttpClient;

// The platform services the main window works on, built in main() (and by
// tests with fakes and temporary folders).
struct Platform {
    DialUpConnection* connection = nullptr;
    DialUpStatistics* statistics = nullptr;
    HttpClient* http = nullptr; // HTTP1: the keep-alive fetch
    MonotonicClock clock = systemMonotonicMs;
    QString hivePath;     // the per-user registry hive file
    QString autostartDir; // where the autostart entry goes
    QString programPath;  // the running program's absolute path
    QString windowSystem; // Qt's platform name ("xcb", "wayland", ...)
};

} // namespace tevrin
