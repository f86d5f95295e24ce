#pragma once

#include "core/dialup/dialup.h"
#include "core/dialup/slot_byte_counts.h"
#include "platform/windows/ras_api.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tevrin {

// The statistics role on RAS: RasGetConnectionStatistics of the connections
// handed to the slots, counted from the last reset. Its byte counters are 32
// bits wide and go round every 4 GiB; the counts go on across the wrap.
class RasDialUpStatistics final : public DialUpStatistics {
public:
    // `ras` is shared with the connection role.
    explicit RasDialUpStatistics(std::shared_ptr<RasApi> ras);

    // Succeeds when rasapi32.dll offers RasGetConnectionStatistics; ErrInfo
    // says why not. `start` false stops counting (and so gives false).
    bool startStatistics(bool start, bool locateAdapters) override;
    const std::string& errInfo() const override { return errInfo_; }
    // RAS has one source of counts on Windows NT; the choice changes nothing.
    void setUsePDH(bool use) override { usePdh_ = use; }
    bool usePDH() const { return usePdh_; }

    void setSlotConnection(int slot, std::uint32_t handle) override;
    void refreshStatistics() override;
    // Takes the current readings as the new zero. The connection's own
    // statistics are left as they are: Windows shows them to the user too.
    void resetStatistics() override;

    std::int64_t xmitCount(int slot) const override { return counts_.xmit(slot); }
    std::int64_t recvCount(int slot) const override { return counts_.recv(slot); }

private:
    std::shared_ptr<RasApi> ras_;
    SlotByteCounts counts_;
    bool running_ = false;
    bool usePdh_ = false;
    std::string errInfo_;
};

} // namespace tevrin
