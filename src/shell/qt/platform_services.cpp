#include "shell/qt/platform_services.h"

#include "platform/linux/dialup/linux_dialup_connection.h"
#include "platform/linux/dialup/linux_dialup_statistics.h"
#include "platform/linux/net/linux_http_client.h"
#include "platform/linux/nm/nm_link_owner.h"
#include "platform/linux/store/autostart.h"
#include "platform/linux/store/hive_registry_store.h"
#include "platform/linux/store/settings_paths.h"

#include <QGuiApplication>

namespace tevrin {

namespace {
constexpr int NmStartTimeoutMs = 1000;
}

PlatformServices::PlatformServices() = default;
PlatformServices::PlatformServices(PlatformServices&&) noexcept = default;
PlatformServices::~PlatformServices() = default;

PlatformServices PlatformServices::forThisMachine()
{
    PlatformServices services;
    const LinuxDialUpConfig config;
    // Links NetworkManager made are ended through it; it is asked once here
    // and then followed in the background.
    services.linkOwner_ = std::make_unique<NmLinkOwner>(QDBusConnection::systemBus());
    services.linkOwner_->start(NmStartTimeoutMs);
    // Both roles read one table of links.
    const std::shared_ptr<NetLinkTable> links = sharedLinkTable(config);
    services.connection_ =
        std::make_unique<LinuxDialUpConnection>(config, services.linkOwner_.get(), links);
    services.statistics_ = std::make_unique<LinuxDialUpStatistics>(config, links);
    services.http_ = std::make_unique<LinuxHttpClient>();
    services.platform_.connection = services.connection_.get();
    services.platform_.statistics = services.statistics_.get();
    services.platform_.http = services.http_.get();
    services.platform_.clock = systemMonotonicMs;
    services.registry_ = std::make_unique<HiveRegistryStore>(defaultHivePath());
    services.autostart_ =
        std::make_unique<Autostart>(defaultAutostartFolder(), currentExecutablePath());
    services.platform_.registry = services.registry_.get();
    services.platform_.autostart = services.autostart_.get();
    services.platform_.windowSystem = QGuiApplication::platformName();
    return services;
}

} // namespace tevrin
