#pragma once

#include "core/dialup/dialup.h"
#include "core/dialup/link_owner.h"
#include "platform/linux/dialup/linux_dialup_config.h"
#include "platform/linux/dialup/net_link_table.h"
#include "platform/linux/dialup/pppd_owner.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tevrin {

// The connection role on Linux, where a dial-up connection is a PPP link or a
// mobile broadband link (see linkKind()) in ifindex order, and a link's handle
// is its ifindex. Hanging up goes through the link's owner when one manages it
// (NetworkManager), else asks the link's pppd to end. Refreshing the list and
// reading a status allocate nothing once warmed up.
class LinuxDialUpConnection final : public DialUpConnection {
public:
    // `owner` may be null (no service manages links here); it must outlive
    // this object. `links` is the table shared with the statistics role
    // (sharedLinkTable()); null: a table of its own.
    explicit LinuxDialUpConnection(const LinuxDialUpConfig& config = {}, LinkOwner* owner = nullptr,
                                   std::shared_ptr<NetLinkTable> links = nullptr);

    // pppd is found in one of the search folders, or the owner is running.
    bool rasInstalled() override;
    // What was found, e.g. "pppd 2.4.9, NetworkManager 1.42.4" ("pppd" alone
    // when its version can't be learnt); pppd is probed once.
    std::string DUNInfo() override;
    // The kernel, e.g. "Linux 6.1.0-18-amd64".
    std::string DUNVersion() override;

    void refreshConnections() override;
    std::uint32_t currentHandle() const override { return current_; }

    // 8192 while the link is up with carrier, 8193 while it is listed but not,
    // 601 when it is not there (or handle 0) or its state can't be read.
    void readStatus(std::uint32_t handle) override;
    std::uint16_t stateCode() const override { return code_; }
    const std::string& stateText() const override { return text_; }

    // Asks the owner to end a link it owns, or sends SIGTERM to the link's
    // pppd, then polls as the interface says; an owner's link also counts as
    // ended once the owner says so. A mobile broadband link with neither is
    // left alone. No state reports are made: nothing listens to them.
    void hangUp(std::uint32_t handle, int timeoutMs, bool reportStates) override;

    const std::string& hangUpFailure() const override { return hangUpFailure_; }
    enum class HangUpWay { None, Owner, Pppd };
    // Which way the latest hang-up went, and what it did about a pppd.
    HangUpWay lastHangUpWay() const { return hangUpWay_; }
    PppdOwner::Outcome lastHangUpOutcome() const { return hangUpOutcome_; }

private:
    void probePppd();
    void setGone();
    void setFailure(int err);
    HangUpWay startHangUp(std::uint32_t handle, int timeoutMs, const char* name,
                          PppdOwner::Verdict& verdict);
    static QString describeFailure(const char* link, const PppdOwner::Verdict& verdict,
                                   const std::vector<std::string>& pidFileDirs);
    QString describeStillUp(const char* link, int timeoutMs,
                            const PppdOwner::Verdict& verdict) const;

    QStringList pppdSearchDirs_;
    int versionTimeoutMs_;
    MonotonicClock clock_;
    Sleep sleep_;
    std::shared_ptr<NetLinkTable> links_;
    PppdOwner owner_;
    LinkOwner* linkOwner_;

    bool probed_ = false;
    // pppd's place and version, learnt on a thread of its own from the
    // start (reading its file takes a while), taken by the first ask.
    struct PppdFound {
        QString path;
        QString version;
    };
    std::future<PppdFound> pppdProbe_;
    QString pppdPath_;
    QString pppdVersion_;

    std::uint32_t current_ = 0;
    bool justTakenIn_ = false;
    std::uint16_t code_ = StateNoConnection;
    std::string text_;
    PppdOwner::Outcome hangUpOutcome_ = PppdOwner::Outcome::NoPidFile;
    HangUpWay hangUpWay_ = HangUpWay::None;
    std::string hangUpFailure_;
};

} // namespace tevrin
