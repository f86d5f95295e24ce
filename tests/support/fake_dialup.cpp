/*
 * Plays a dial-up line from a scripted list of connections, without a platform or a clock. Status
 * calls look a handle up in that list and leave a code and text behind for the getters. Statistics
 * calls copy each connection's running totals into per-slot counts, and only while statistics are
 * running, so a test must start them and give a slot its handle before traffic shows. Each
 * overridden call defined here records itself first, so the log keeps the order of calls even when
 * one fails or does nothing.
 */
#include "support/fake_dialup.h"

#include "core/dialup/state_texts.h"

#include <algorithm>
#include <stdexcept>

namespace tevrin {

namespace {
std::string flag(bool b)
{
    return b ? "true" : "false";
}
} // namespace

// The pointer leads into the vector's own storage, so adding or removing connections can leave it
// dangling; look it up again after either.
FakeDialUp::Connection* FakeDialUp::find(std::uint32_t handle)
{
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [handle](const Connection& c) { return c.handle == handle; });
    return it == connections_.end() ? nullptr : &*it;
}

FakeDialUp::Connection& FakeDialUp::connection(std::uint32_t handle)
{
    Connection* c = find(handle);
    if (c == nullptr)
        throw std::logic_error("FakeDialUp: no connection " + std::to_string(handle));
    return *c;
}

void FakeDialUp::removeConnection(std::uint32_t handle)
{
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [handle](const Connection& c) { return c.handle == handle; }),
                       connections_.end());
}

void FakeDialUp::addTraffic(std::uint32_t handle, std::uint64_t tx, std::uint64_t rx)
{
    Connection& c = connection(handle);
    c.tx += tx;
    c.rx += rx;
}

bool FakeDialUp::rasInstalled()
{
    record("rasInstalled");
    return installed_;
}

std::string FakeDialUp::DUNInfo()
{
    record("DUNInfo");
    return dunInfo_;
}

std::string FakeDialUp::DUNVersion()
{
    record("DUNVersion");
    return dunVersion_;
}

void FakeDialUp::refreshConnections()
{
    record("refreshConnections");
    // Only the front connection counts as current, and 0 stands for both an empty and an
    // unreadable list.
    current_ = listReadable_ && !connections_.empty() ? connections_.front().handle : 0;
}

void FakeDialUp::readStatus(std::uint32_t handle)
{
    record("readStatus(" + std::to_string(handle) + ")");
    updateStatus(handle);
}

void FakeDialUp::updateStatus(std::uint32_t handle)
{
    const Connection* c = handle == 0 ? nullptr : find(handle);
    if (c == nullptr) {
        code_ = StateNoConnection;
        text_ = errorText(StateNoConnection);
    } else if (c->failure != 0) {
        // A failing query hides the connection's scripted state code.
        code_ = StateNoConnection;
        text_ = failureText(c->failure);
    } else {
        code_ = c->code;
        // The bound is exclusive: an error of 600 still gives the state's text, 601 the error's.
        // The code stays the connection's own in both cases.
        text_ = c->error > 600 ? errorText(c->error) : tevrin::stateText(c->code);
    }
}

void FakeDialUp::hangUp(std::uint32_t handle, int timeoutMs, bool reportStates)
{
    record("hangUp(" + std::to_string(handle) + "," + std::to_string(timeoutMs) + "," +
           flag(reportStates) + ")");
    // An unknown handle skips the effect, since connection() would throw for it; the hook and the
    // status read still run.
    if (find(handle) != nullptr) {
        switch (hangUpEffect_) {
        case HangUpEffect::Nothing:
            break;
        case HangUpEffect::Disconnects:
            connection(handle).code = StateDisconnected;
            break;
        case HangUpEffect::Vanishes:
            removeConnection(handle);
            break;
        }
    }
    if (onHangUp_)
        onHangUp_(handle);
    // No time passes in the fake: one status read stands for the poll.
    updateStatus(handle);
}

bool FakeDialUp::startStatistics(bool start, bool locateAdapters)
{
    record("startStatistics(" + flag(start) + "," + flag(locateAdapters) + ")");
    errInfo_.clear();
    running_ = false;
    StartResult result;
    // A scripted result is used up even when start is false: with one failure queued, a stop takes
    // it and the next start succeeds.
    if (!starts_.empty()) {
        result = starts_.front();
        starts_.pop_front();
    }
    if (!start)
        return false;
    if (!result.ok) {
        errInfo_ = result.errInfo;
        return false;
    }
    running_ = true;
    counts_.forgetCounts();
    takeReadings();
    return true;
}

void FakeDialUp::setUsePDH(bool use)
{
    record("setUsePDH(" + flag(use) + ")");
    usePdh_ = use;
}

void FakeDialUp::setSlotConnection(int slot, std::uint32_t handle)
{
    record("setSlotConnection(" + std::to_string(slot) + "," + std::to_string(handle) + ")");
    counts_.setHandle(slot, handle);
}

void FakeDialUp::refreshStatistics()
{
    record("refreshStatistics");
    takeReadings();
}

void FakeDialUp::takeReadings()
{
    if (!running_)
        return;
    // Slot 0 is given no reading of its own. A slot whose connection has left the list gets no new
    // one.
    for (int slot = 1; slot < SlotByteCounts::SlotCount; ++slot) {
        const std::uint32_t handle = counts_.handle(slot);
        if (const Connection* c = handle == 0 ? nullptr : find(handle))
            counts_.addReading(slot, c->tx, c->rx);
    }
}

void FakeDialUp::resetStatistics()
{
    record("resetStatistics");
    counts_.forgetCounts();
    takeReadings();
}

std::int64_t FakeDialUp::xmitCount(int slot) const
{
    record("xmitCount(" + std::to_string(slot) + ")");
    return counts_.xmit(slot);
}

std::int64_t FakeDialUp::recvCount(int slot) const
{
    record("recvCount(" + std::to_string(slot) + ")");
    return counts_.recv(slot);
}

} // namespace tevrin
