#pragma once

#include "core/ports/host_lookup.h"

namespace tevrin {

// The system's resolver (getaddrinfo).
LookupResult systemResolve(const std::string& host);

// The name lookup port on Linux: numeric addresses by getaddrinfo's numeric
// form, names on a thread of their own. A blocked resolver must never hold
// up the program, not even its exit, so the thread is detached: nothing ever
// waits for it. Its answer is posted to the event loop, unless the lookup
// was cancelled first, in which case the thread just ends whenever the
// resolver returns.
class ThreadHostLookup final : public HostLookup {
public:
    IpAddress numericAddress(std::string_view text) const override;
    Resolver systemResolver() const override { return systemResolve; }
    std::unique_ptr<Pending> start(EventLoop& loop, Resolver resolver, std::string host,
                                   Done done) override;
};

} // namespace tevrin
