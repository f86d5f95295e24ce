// Tevrin.exe: one copy per logon, the main window and its controller on the
// Windows platform, the message loop.
#include "core/base/exception_hook.h"
#include "core/ports/zeroed_memory.h"
#include "platform/windows/autostart.h"
#include "platform/windows/net/windows_http_client.h"
#include "platform/windows/ras_dialup_connection.h"
#include "platform/windows/ras_dialup_statistics.h"
#include "platform/windows/registry_store.h"
#include "shell/win32/about_window.h"
#include "shell/win32/application.h"
#include "shell/win32/main_window.h"
#include "shell/win32/version.h"
#include "shell/win32/windows_locale.h"

#include <commctrl.h>
#include <cstdio>
#include <exception>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    using namespace tevrin;
    // A later copy brings the first one's window up and ends, having shown,
    // logged, read and written nothing.
    const win::SingleInstance single;
    if (single.anotherRuns()) {
        win::askFirstCopyToShow();
        return 0;
    }

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // Until the main window binds its handler, a failure goes to standard error.
    ExceptionHook hook(
        [](const std::exception& e) { std::fprintf(stderr, "Tevrin: %s\n", e.what()); });

    try {
        WindowsRegistryStore registry;
        RunKeyAutostart autostart(runningProgramPath());
        const auto ras = std::make_shared<RasApi>();
        RasDialUpConnection connection(ras);
        RasDialUpStatistics statistics(ras);
        WindowsHttpClient http;
        const HeapZeroedMemory windowMemory;
        const MainFormParts parts{registry,
                                  autostart,
                                  connection,
                                  statistics,
                                  http,
                                  windowMemory,
                                  win::userLocaleFormats(),
                                  systemMonotonicMs,
                                  "Tevrin v" TEVRIN_VERSION " by the Tevrin developers"};

        win::MainWindow window(instance, parts, hook);
        win::OwnerWindow owner(
            instance, [](void* w) { static_cast<win::MainWindow*>(w)->MenuShowWindowClick(); },
            &window);
        win::AboutWindow about(instance, window.handle());
        window.setAboutWindow(&about);

        hook.run([&] { window.FormCreate(); });
        window.showAtStartIfAsked();
        return win::runMessageLoop(
            [](MSG& msg, void* w) { return static_cast<win::MainWindow*>(w)->dialogMessage(msg); },
            &window);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Tevrin: %s\n", e.what());
        return 1;
    }
}
