#pragma once

#include "idlewatch/dialup/dialup.h"
#include "idlewatch/dialup/linux_dialup_config.h"
#include "idlewatch/dialup/net_link_table.h"
#include "idlewatch/dialup/pppd_owner.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace tevrin {

// The connection role on Linux, where a dial-up connection is a PPP link made
// by pppd: the links are the interfaces of link type 512 in ifindex order, a
// link's handle is its ifindex, and hanging up is asking its pppd to end.
// Refreshing the list and reading a status allocate nothing once warmed up.
class LinuxDialUpConnection final : public DialUpConnection {
public:
    explicit LinuxDialUpConnection(const LinuxDialUpConfig& config = {});

    // pppd is found in one of the search folders.
    bool rasInstalled() override;
    // "pppd 2.4.9" (just "pppd" when its version can't be learnt); pppd is
    // asked once.
    QString DUNInfo() override;
    // The kernel, e.g. "Linux 6.1.0-18-amd64".
    QString DUNVersion() override;

    void refreshConnections() override;
    std::uint32_t currentHandle() const override { return current_; }

    // 8192 while the link is up with carrier, 8193 while it is listed but not,
    // 601 when it is not there (or handle 0) or its state can't be read.
    void readStatus(std::uint32_t handle) override;
    std::uint16_t stateCode() const override { return code_; }
    QString stateText() const override { return text_; }

    // Sends SIGTERM to the link's pppd, then polls as the interface says. No
    // state reports are made: nothing listens to them.
    void hangUp(std::uint32_t handle, int timeoutMs, bool reportStates) override;
    QString hangUpFailure() const override { return hangUpFailure_; }
    // What the latest hang-up did about the link's pppd.
    PppdOwner::Outcome lastHangUpOutcome() const { return hangUpOutcome_; }

private:
    void probePppd();
    void setGone();
    void setFailure(int err);
    static QString describeFailure(const char* link, const PppdOwner::Verdict& verdict,
                                   const std::vector<std::string>& pidFileDirs);

    QStringList pppdSearchDirs_;
    int versionTimeoutMs_;
    NetLinkTable links_;
    PppdOwner owner_;

    bool probed_ = false;
    QString pppdVersion_;

    std::uint32_t current_ = 0;
    std::uint16_t code_ = StateNoConnection;
    QString text_;
    PppdOwner::Outcome hangUpOutcome_ = PppdOwner::Outcome::NoPidFile;
    QString hangUpFailure_;
};

} // namespace tevrin
