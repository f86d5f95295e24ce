#pragma once

#include "child_process.h"
#include "net_fixture.h"

#include <QString>
#include <cstdint>
#include <signal.h>
#include <thread>

namespace tevrin::test {

// The link's interface folder goes away as soon as the child that stands in
// for its pppd ends, as the kernel removes a PPP interface when pppd exits.
class LinkOwnedByChild {
public:
    LinkOwnedByChild(NetFixture& net, const QString& name, std::uint32_t ifindex = 9)
        : net_(net), name_(name)
    {
        NetFixture::Link l;
        l.name = name;
        l.ifindex = ifindex;
        net.add(l);
        reaper_ = std::thread([this] {
            status_ = child_.wait();
            net_.remove(name_);
        });
    }
    ~LinkOwnedByChild() { endAndStatus(); }
    LinkOwnedByChild(const LinkOwnedByChild&) = delete;
    LinkOwnedByChild& operator=(const LinkOwnedByChild&) = delete;

    pid_t pid() const { return child_.pid(); }
    // The child's wait status; ends it first if it still runs.
    int endAndStatus()
    {
        if (!ended_) {
            child_.signal(SIGKILL);
            reaper_.join();
            ended_ = true;
        }
        return status_;
    }

private:
    NetFixture& net_;
    QString name_;
    SleepingChild child_;
    int status_ = 0;
    std::thread reaper_;
    bool ended_ = false;
};

} // namespace tevrin::test
