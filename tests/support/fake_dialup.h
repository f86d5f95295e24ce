#pragma once

#include "core/dialup/dialup.h"
#include "core/dialup/slot_byte_counts.h"
#include "core/dialup/state_texts.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tevrin {

// An in-memory dial-up layer for tests: both roles over a scripted list of
// connections. Counts follow the same rules as the real statistics (from the
// last reset, read at each refresh), and every call is recorded.
class FakeDialUp final : public DialUpConnection, public DialUpStatistics {
public:
    struct Connection {
        std::uint32_t handle = 0;
        std::uint16_t code = StateConnected;
        // Totals of the connection's own counters.
        std::uint64_t tx = 0;
        std::uint64_t rx = 0;
        // Non-zero: the status query fails with this failure code (601 and
        // failureText()).
        int failure = 0;
        // Above 600: the query succeeds but reports this error (the state
        // code with errorText()).
        int error = 0;
    };

    // What a hang-up does to the connection it is given.
    enum class HangUpEffect { Nothing, Disconnects, Vanishes };

    struct StartResult {
        bool ok = true;
        std::string errInfo;
    };

    // --- script ---
    void setInstalled(bool installed) { installed_ = installed; }
    void setDUNInfo(const std::string& info) { dunInfo_ = info; }
    void setDUNVersion(const std::string& version) { dunVersion_ = version; }

    // The platform's list, first connection first.
    void setConnections(std::vector<Connection> connections)
    {
        connections_ = std::move(connections);
    }
    void addConnection(const Connection& c) { connections_.push_back(c); }
    void removeConnection(std::uint32_t handle);
    // The connection with this handle; it must exist.
    Connection& connection(std::uint32_t handle);
    void setState(std::uint32_t handle, std::uint16_t code) { connection(handle).code = code; }
    void addTraffic(std::uint32_t handle, std::uint64_t tx, std::uint64_t rx);
    // While false, the list can't be read: refreshing gives handle 0.
    void setListReadable(bool readable) { listReadable_ = readable; }

    void setHangUpEffect(HangUpEffect effect) { hangUpEffect_ = effect; }
    // What each later hang-up says it could not do (empty: nothing).
    void setHangUpFailure(const std::string& failure) { hangUpFailure_ = failure; }
    // Runs at each hang-up, after the effect, before the status is read.
    void setOnHangUp(std::function<void(std::uint32_t handle)> hook)
    {
        onHangUp_ = std::move(hook);
    }

    // Results of the next statistics starts, in order; once used up, starts
    // succeed.
    void scriptStarts(std::deque<StartResult> results) { starts_ = std::move(results); }

    // --- record ---
    // One entry per call, e.g. "readStatus(5)", "hangUp(5,3000,true)",
    // "setSlotConnection(1,5)", "xmitCount(0)".
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    bool usePDH() const { return usePdh_; }

    // --- DialUpConnection ---
    bool rasInstalled() override;
    std::string DUNInfo() override;
    std::string DUNVersion() override;
    void refreshConnections() override;
    std::uint32_t currentHandle() const override { return current_; }
    void readStatus(std::uint32_t handle) override;
    std::uint16_t stateCode() const override { return code_; }
    const std::string& stateText() const override { return text_; }
    void hangUp(std::uint32_t handle, int timeoutMs, bool reportStates) override;
    const std::string& hangUpFailure() const override { return hangUpFailure_; }

    // --- DialUpStatistics ---
    bool startStatistics(bool start, bool locateAdapters) override;
    const std::string& errInfo() const override { return errInfo_; }
    void setUsePDH(bool use) override;
    void setSlotConnection(int slot, std::uint32_t handle) override;
    void refreshStatistics() override;
    void resetStatistics() override;
    std::int64_t xmitCount(int slot) const override;
    std::int64_t recvCount(int slot) const override;

private:
    Connection* find(std::uint32_t handle);
    void updateStatus(std::uint32_t handle);
    void takeReadings();
    void record(std::string call) const { calls_.push_back(std::move(call)); }

    bool installed_ = true;
    std::string dunInfo_ = "pppd 2.4.9";
    std::string dunVersion_ = "Linux 6.1.0";
    std::vector<Connection> connections_;
    bool listReadable_ = true;
    HangUpEffect hangUpEffect_ = HangUpEffect::Vanishes;
    std::function<void(std::uint32_t)> onHangUp_;
    std::string hangUpFailure_;
    std::deque<StartResult> starts_;

    std::uint32_t current_ = 0;
    std::uint16_t code_ = StateNoConnection;
    std::string text_ = errorText(StateNoConnection);

    bool running_ = false;
    bool usePdh_ = false;
    std::string errInfo_;
    SlotByteCounts counts_;

    mutable std::vector<std::string> calls_;
};

} // namespace tevrin
