#pragma once

#include "core/ports/host_lookup.h"

#include <memory>
#include <string>

namespace tevrin {

// What HostLookup::start asks, on a thread of the standard library: runs
// resolver(host) on a detached thread (a blocked resolver must never hold up
// the program, not even its exit, so nothing ever waits for it) and posts
// its answer to the loop, unless the lookup was cancelled first, in which
// case the thread just ends whenever the resolver returns. A resolver that
// throws answers 11003; a thread that cannot be had, 10055.
std::unique_ptr<HostLookup::Pending> startLookupThread(EventLoop& loop, Resolver resolver,
                                                       std::string host, HostLookup::Done done);

} // namespace tevrin
