#pragma once

#include "shell/qt/platform.h"

#include <memory>

namespace tevrin {

class Autostart;
class HiveRegistryStore;
class NmLinkOwner;

// Owns the services of this machine that the main window works on.
class PlatformServices {
public:
    static PlatformServices forThisMachine();

    PlatformServices(PlatformServices&&) noexcept;
    ~PlatformServices();

    const Platform& platform() const { return platform_; }

private:
    PlatformServices();

    std::unique_ptr<NmLinkOwner> linkOwner_;
    std::unique_ptr<DialUpConnection> connection_;
    std::unique_ptr<DialUpStatistics> statistics_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<HiveRegistryStore> registry_;
    std::unique_ptr<Autostart> autostart_;
    Platform platform_;
};

} // namespace tevrin
