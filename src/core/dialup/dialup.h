#pragma once

#include <cstdint>
#include <string>

namespace tevrin {

// Connection state codes, as the status tick sees them.
enum : std::uint16_t {
    StateConnected = 8192,
    StateDisconnected = 8193,
    StateNoConnection = 601,
};

// The dial-up connection role: which connection is active and its state.
// Texts are UTF-8. The texts a getter answers by reference stay valid until
// the next call that changes them.
class DialUpConnection {
public:
    virtual ~DialUpConnection() = default;

    // True when dial-up networking can be used at all.
    virtual bool rasInstalled() = 0;
    // Description of the installed dial-up software and its version text.
    virtual std::string DUNInfo() = 0;
    virtual std::string DUNVersion() = 0;

    // Re-reads the list of active connections; afterwards currentHandle() is
    // the first one's handle, or 0 when there is none or the list can't be read.
    virtual void refreshConnections() = 0;
    virtual std::uint32_t currentHandle() const = 0;

    // Reads the state of a connection; a failure is reported through the
    // code (601) and the text, never as an exception.
    virtual void readStatus(std::uint32_t handle) = 0;
    virtual std::uint16_t stateCode() const = 0;
    virtual const std::string& stateText() const = 0;

    // Tells the connection to hang up, then polls its state every 50 ms until
    // it reads 8193 or 601 or more than timeoutMs have passed. Blocks.
    virtual void hangUp(std::uint32_t handle, int timeoutMs, bool reportStates) = 0;
    // What the latest hang-up could not do, in a few plain words: why the line
    // is still up ("no process shown to own ppp0 (...)"), or that the link's
    // owner would not end it. Empty when it went as it should, or when there
    // was no line to hang up.
    virtual const std::string& hangUpFailure() const = 0;
};

// The dial-up statistics role: byte counts of the watched connection.
class DialUpStatistics {
public:
    virtual ~DialUpStatistics() = default;

    // Empties errInfo(); true when byte counts can be read. On success a first
    // reading has been taken and the counters cleared.
    virtual bool startStatistics(bool start, bool locateAdapters) = 0;
    virtual const std::string& errInfo() const = 0;
    // Selects the alternative statistics source for later starts.
    virtual void setUsePDH(bool use) = 0;

    // Slot 1 watches this connection from the next refresh on.
    virtual void setSlotConnection(int slot, std::uint32_t handle) = 0;
    virtual void refreshStatistics() = 0;
    // Forgets all counts and takes a fresh reading.
    virtual void resetStatistics() = 0;

    // Totals of the watched traffic (slot 0), growing during a session.
    virtual std::int64_t xmitCount(int slot) const = 0;
    virtual std::int64_t recvCount(int slot) const = 0;
};

} // namespace tevrin
