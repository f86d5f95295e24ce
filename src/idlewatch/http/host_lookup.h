#pragma once

#include "idlewatch/http/ip_address.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tevrin {

// The outcome of a name lookup: the addresses, or a Windows Sockets code.
struct LookupResult {
    int error = 0;
    QList<IpAddress> addresses;
};

// Looks a host name up. Runs on a thread of its own and may block for as long
// as it likes; it must be safe to call from any thread.
using Resolver = std::function<LookupResult(const QString& host)>;

// The system's resolver (getaddrinfo).
LookupResult systemResolve(const QString& host);

// One lookup running beside the event loop. A blocked resolver must never
// hold up the program, not even its exit, so the thread is detached: nothing
// ever waits for it. Its result is posted back to the receiver's thread,
// unless the lookup was cancelled (or destroyed) first, in which case the
// thread just ends whenever the resolver returns.
class PendingLookup {
public:
    using Done = std::function<void(const LookupResult&)>;

    // Starts resolving host; done runs later on receiver's thread.
    PendingLookup(QObject* receiver, const Resolver& resolver, const QString& host, Done done);
    ~PendingLookup();

    PendingLookup(const PendingLookup&) = delete;
    PendingLookup& operator=(const PendingLookup&) = delete;

    void cancel();

private:
    struct Channel;
    std::shared_ptr<Channel> channel_;
};

} // namespace tevrin
