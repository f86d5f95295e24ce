#pragma once

#include "core/dialup/dialup.h"
#include "core/dialup/slot_byte_counts.h"
#include "platform/linux/dialup/linux_dialup_config.h"
#include "platform/linux/dialup/net_link_table.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

namespace tevrin {

// The statistics role on Linux: the byte counters of the links handed to
// the slots (statistics/tx_bytes and rx_bytes, 64 bits wide), counted from
// the last reset. Refreshing allocates nothing once warmed up.
class LinuxDialUpStatistics final : public DialUpStatistics {
public:
    // `links` is the table shared with the connection role
    // (sharedLinkTable()); null: a table of its own, which asks the kernel
    // for the list only when a slot's link is not in it.
    explicit LinuxDialUpStatistics(const LinuxDialUpConfig& config = {},
                                   std::shared_ptr<NetLinkTable> links = nullptr);

    // Succeeds when the interface list can be read; ErrInfo says why not.
    // `start` false stops counting (and so gives false). There are no
    // adapters to locate: every refresh finds the links afresh.
    bool startStatistics(bool start, bool locateAdapters) override;
    const std::string& errInfo() const override { return errInfo_; }
    // Linux has a single source of counts; the choice changes nothing.
    void setUsePDH(bool use) override { usePdh_ = use; }
    bool usePDH() const { return usePdh_; }

    void setSlotConnection(int slot, std::uint32_t handle) override;
    void refreshStatistics() override;
    // Takes the current readings as the new zero.
    void resetStatistics() override;

    std::int64_t xmitCount(int slot) const override { return counts_.xmit(slot); }
    std::int64_t recvCount(int slot) const override { return counts_.recv(slot); }

private:
    int readCounters(std::uint32_t handle, std::uint64_t& tx, std::uint64_t& rx);

    QString classNetDir_;
    std::shared_ptr<NetLinkTable> links_;
    SlotByteCounts counts_;
    bool running_ = false;
    bool usePdh_ = false;
    std::string errInfo_;
};

} // namespace tevrin
