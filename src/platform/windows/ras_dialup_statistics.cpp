#include "platform/windows/ras_dialup_statistics.h"

#include <utility>

namespace tevrin {

RasDialUpStatistics::RasDialUpStatistics(std::shared_ptr<RasApi> ras) : ras_(std::move(ras)) {}

bool RasDialUpStatistics::startStatistics(bool start, bool /*locateAdapters*/)
{
    errInfo_.clear();
    running_ = false;
    if (!start)
        return false;
    if (ras_->getConnectionStatistics == nullptr) {
        errInfo_ = ras_->module() == nullptr
                       ? "RAS is not installed."
                       : "RAS offers no connection statistics (RasGetConnectionStatistics)";
        return false;
    }
    running_ = true;
    resetStatistics();
    return true;
}

void RasDialUpStatistics::setSlotConnection(int slot, std::uint32_t handle)
{
    counts_.setHandle(slot, handle);
}

void RasDialUpStatistics::refreshStatistics()
{
    if (!running_)
        return;
    for (int slot = 1; slot < SlotByteCounts::SlotCount; ++slot) {
        const std::uint32_t handle = counts_.handle(slot);
        if (handle == 0)
            continue;
        RAS_STATS stats = {};
        stats.dwSize = sizeof(stats);
        if (ras_->getConnectionStatistics(ras_->fromHandle(handle), &stats) == ERROR_SUCCESS)
            counts_.addReading(slot, stats.dwBytesXmited, stats.dwBytesRcved);
    }
}

void RasDialUpStatistics::resetStatistics()
{
    // Windows' own statistics of the watched connections start again too; a
    // connection that has gone refuses, which changes nothing.
    if (running_ && ras_->clearConnectionStatistics != nullptr)
        for (int slot = 1; slot < SlotByteCounts::SlotCount; ++slot)
            if (const std::uint32_t handle = counts_.handle(slot); handle != 0)
                ras_->clearConnectionStatistics(ras_->fromHandle(handle));
    counts_.forgetCounts();
    refreshStatistics();
}

} // namespace tevrin
