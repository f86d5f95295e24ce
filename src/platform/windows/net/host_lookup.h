#pragma once

#include "core/ports/host_lookup.h"

namespace tevrin {

// The system's resolver (GetAddrInfoW); its failure is the Windows Sockets
// code it answers, as it comes.
LookupResult systemResolve(const std::string& host);

// The name lookup port on Windows: numeric addresses at once, names by the
// resolver on a thread of their own. A resolver that never returns must
// hold up nothing, not even the program's exit, so the thread is detached
// and nothing waits for it; its answer is posted to the event loop unless
// the lookup was cancelled first.
class WindowsHostLookup final : public HostLookup {
public:
    IpAddress numericAddress(std::string_view text) const override;
    Resolver systemResolver() const override { return systemResolve; }
    std::unique_ptr<Pending> start(EventLoop& loop, Resolver resolver, std::string host,
                                   Done done) override;
};

} // namespace tevrin
