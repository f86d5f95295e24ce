#pragma once

#include <string>

namespace tevrin {

// A service that manages links and so must be the one to end them (such as
// NetworkManager): ending its pppd behind its back counts as a failure there,
// and a raw-IP modem link has no pppd at all. What the tick asks of it must
// cost nothing: answers come from what the owner last told, kept up to date
// in the background.
class LinkOwner {
public:
    enum class Claim {
        None,     // the owner does not list the link, or is not running
        Owned,    // one of its active connections; the owner ends it
        External, // listed, but it merely found it: whoever made it ends it
    };

    virtual ~LinkOwner() = default;

    // Whether the owner is running now.
    virtual bool present() const = 0;
    // Its name and version for the banner (UTF-8), e.g. "NetworkManager 1.42.4";
    // empty when it is not running.
    virtual std::string description() const = 0;

    virtual Claim claim(const char* interfaceName) const = 0;

    // Asks the owner to end its connection of the link; false when it refused
    // or did not answer within timeoutMs (blocking at most that long).
    virtual bool endLink(const char* interfaceName, int timeoutMs) = 0;
    // Whether the connection that endLink() asked to end is gone or
    // deactivated; blocks at most timeoutMs.
    virtual bool linkEnded(int timeoutMs) = 0;
};

} // namespace tevrin
