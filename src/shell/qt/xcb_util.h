#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace tevrin {

// The little the tray's X11 code needs of xcb beside Qt.

struct FreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeXcbReply>;

// Qt's own connection when the platform is xcb; null elsewhere (Qt 6.4 hands
// out its X11 interface on every platform, offscreen too).
xcb_connection_t* qtXcbConnection();

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

// The first value of a 32-bit property of one item (a CARDINAL, a WINDOW).
std::optional<std::uint32_t> cardinalProperty(xcb_connection_t* connection, xcb_window_t window,
                                              xcb_atom_t property, xcb_atom_t type);

} // namespace tevrin
