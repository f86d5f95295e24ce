#pragma once

#include "platform/linux/dialup/linux_dialup_connection.h"
#include "platform/linux/dialup/linux_dialup_statistics.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace tevrin::bench {

// The layer calls of one connected tick, in the tick's order.
struct TickLayer {
    explicit TickLayer(const LinuxDialUpConfig& config) : TickLayer(config, sharedLinkTable(config))
    {
    }
    TickLayer(const LinuxDialUpConfig& config, std::shared_ptr<NetLinkTable> table)
        : links(std::move(table)), conn(config, nullptr, links), stats(config, links)
    {
        stats.startStatistics(true, true);
    }
    // Both counts, or -1 when the current link is not connected.
    std::int64_t tick()
    {
        conn.refreshConnections();
        const std::uint32_t handle = conn.currentHandle();
        stats.setSlotConnection(1, handle);
        conn.readStatus(handle);
        const std::string& text = conn.stateText();
        benchmark::DoNotOptimize(text.data());
        if (conn.stateCode() != StateConnected)
            return -1;
        stats.refreshStatistics();
        return stats.xmitCount(0) + stats.recvCount(0);
    }
    std::shared_ptr<NetLinkTable> links; // one table for both roles, as the program has
    LinuxDialUpConnection conn;
    LinuxDialUpStatistics stats;
};

} // namespace tevrin::bench
