#pragma once

#include "core/ports/clock.h"
#include "platform/linux/memory/zero_pages.h"

#include <QString>
#include <memory>

namespace tevrin {

class AutostartEntry;
class DialUpConnection;
class DialUpStatistics;
class HttpClient;
class RegistryStore;

// The platform services the main window works on, built in main() (and by
// tests with fakes and temporary folders).
struct Platform {
    DialUpConnection* connection = nullptr;
    DialUpStatistics* statistics = nullptr;
    HttpClient* http = nullptr; // HTTP1: the keep-alive fetch
    MonotonicClock clock = systemMonotonicMs;
    const ZeroedMemory* windowMemory = &zeroPages(); // the traffic window's samples
    RegistryStore* registry = nullptr;               // HKEY_CURRENT_USER: where the settings live
    AutostartEntry* autostart = nullptr;             // the entry that starts the program at login
    QString windowSystem;                            // Qt's platform name ("xcb", "wayland", ...)
};

} // namespace tevrin
