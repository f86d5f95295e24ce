#pragma once

// Finding the addresses of a server's name, as each edition gives it. A
// lookup may block for as long as the system's resolver likes, so it runs
// beside the UI thread, and its answer comes back through the event loop.

#include "core/ports/event_loop.h"
#include "core/ports/ip_address.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tevrin {

// The outcome of a name lookup: the addresses, or a Windows Sockets code.
struct LookupResult {
    int error = 0;
    std::vector<IpAddress> addresses;
};

// Looks a host name (UTF-8, in its ASCII form) up. It runs away from the UI
// thread and must be safe to call from any thread.
using Resolver = std::function<LookupResult(const std::string& host)>;

class HostLookup {
public:
    using Done = std::function<void(const LookupResult&)>;

    // A lookup under way: destroying it cancels it, so done never runs.
    class Pending {
    public:
        virtual ~Pending() = default;
    };

    virtual ~HostLookup() = default;

    // The address the text spells when it is a numeric IPv4 or IPv6 address
    // (an IPv6 one with an optional "%scope"); null for anything else. Never
    // a lookup.
    virtual IpAddress numericAddress(std::string_view text) const = 0;
    // The system's resolver.
    virtual Resolver systemResolver() const = 0;
    // Runs resolver(host) beside the loop; done runs later on the loop's
    // thread (posted to it), never inside this call, unless the Pending is
    // gone first. Nothing ever waits for a resolver that does not return.
    virtual std::unique_ptr<Pending> start(EventLoop& loop, Resolver resolver, std::string host,
                                           Done done) = 0;
};

} // namespace tevrin
