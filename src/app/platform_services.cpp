#include "app/platform_services.h"

#include "idlewatch/dialup/linux_dialup_connection.h"
#include "idlewatch/dialup/linux_dialup_statistics.h"
#include "settings/settings_paths.h"

#include <QGuiApplication>

namespace tevrin {

PlatformServices::PlatformServices() = default;
// A move leaves the services at their heap addresses, so the raw pointers copied with platform_
// stay valid.
PlatformServices::PlatformServices(PlatformServices&&) noexcept = default;
// Defined here, where the service types are complete, as unique_ptr needs. Members go in reverse
// order: the connection before its link owner.
PlatformServices::~PlatformServices() = default;

PlatformServices PlatformServices::forThisMachine()
{
    PlatformServices services;
    const LinuxDialUpConfig config;
    services.connection_ = std::make_unique<LinuxDialUpConnection>(config);
    services.statistics_ = std::make_unique<LinuxDialUpStatistics>(config);
    services.platform_.connection = services.connection_.get();
    services.platform_.statistics = services.statistics_.get();
    services.platform_.clock = SystemMonotonicMs;
    services.platform_.hivePath = defaultHivePath();
    services.platform_.autostartDir = defaultAutostartFolder();
    services.platform_.programPath = currentExecutablePath();
    services.platform_.windowSystem = QGuiApplication::platformName();
    return services;
}

} // namespace tevrin
