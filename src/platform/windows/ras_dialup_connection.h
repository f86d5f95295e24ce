#pragma once

#include "core/dialup/dialup.h"
#include "core/ports/clock.h"
#include "platform/windows/ras_api.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tevrin {

// The connection role on RAS: the first connection of RasEnumConnections is
// the current one, its state comes from RasGetConnectStatus and its texts
// from RasGetErrorString where they are the platform's. Refreshing the list
// and reading a status allocate nothing once warmed up.
class RasDialUpConnection final : public DialUpConnection {
public:
    struct Options {
        // The standard library's steady clock, 64 bits wide on Windows too
        // (QueryPerformanceCounter): unlike the 32-bit tick count it does not
        // wrap after 49.7 days, as on Linux.
        MonotonicClock clock = systemMonotonicMs;
        Sleep sleep = systemSleepMs;
    };
    // `ras` is shared with the statistics role.
    explicit RasDialUpConnection(std::shared_ptr<RasApi> ras, Options options);
    explicit RasDialUpConnection(std::shared_ptr<RasApi> ras)
        : RasDialUpConnection(std::move(ras), Options{})
    {
    }

    // rasapi32.dll loaded with the functions this role calls.
    bool rasInstalled() override { return ras_->installed(); }
    // "RAS/Windows 10.0 build 19045", with the service pack where there is one.
    std::string DUNInfo() override;
    // rasapi32.dll's file version, e.g. "rasapi32.dll 10.0.19041.1".
    std::string DUNVersion() override;

    void refreshConnections() override;
    std::uint32_t currentHandle() const override { return current_; }

    void readStatus(std::uint32_t handle) override;
    std::uint16_t stateCode() const override { return code_; }
    const std::string& stateText() const override { return text_; }

    // Hangs up a connection of the list (one that is not listed is left
    // alone), then polls as the interface says. No state reports are made:
    // nothing listens to them.
    void hangUp(std::uint32_t handle, int timeoutMs, bool reportStates) override;
    const std::string& hangUpFailure() const override { return hangUpFailure_; }

private:
    void setFailure(DWORD failure);

    std::shared_ptr<RasApi> ras_;
    Options options_;
    std::uint32_t current_ = 0;
    std::uint16_t code_ = StateNoConnection;
    std::string text_;
    std::string hangUpFailure_;
};

} // namespace tevrin
