#pragma once

namespace tevrin {

// What the tray's status icon shows of the keep-alive; the tray picks the
// picture for each.
enum class KeepAliveState {
    Off,      // the switch is off
    On,       // on, no fetch running
    Fetching, // a fetch is under way
    Error,    // the last event was an error
};

} // namespace tevrin
