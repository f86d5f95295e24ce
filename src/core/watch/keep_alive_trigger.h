#pragma once

namespace tevrin {

// What the status tick asks of the keep-alive.
class KeepAliveTrigger {
public:
    virtual ~KeepAliveTrigger() = default;
    virtual bool switchedOn() const = 0;
    // Starts a fetch unless one has a connection open; the tick discards
    // whatever it throws.
    virtual void startFetchFromTick() = 0;
};

} // namespace tevrin
