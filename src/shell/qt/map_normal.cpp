#include "shell/qt/map_normal.h"

#include "shell/qt/xcb_util.h"

#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tevrin {
namespace {

// ICCCM 4.1.2.4: WM_HINTS is nine 32-bit fields; StateHint marks the third.
constexpr std::size_t HintFields = 9;
constexpr std::uint32_t StateHint = 1U << 1;
constexpr std::uint32_t NormalState = 1;

} // namespace

void mapNormal(QWindow* window)
{
    if (window == nullptr || window->isVisible())
        return;
    xcb_connection_t* connection = qtXcbConnection();
    if (connection == nullptr)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());

    // The other fields (input focus, icon, group) stay as Qt set them.
    std::array<std::uint32_t, HintFields> hints{};
    const XcbReply<xcb_get_property_reply_t> current(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, HintFields),
        nullptr));
    if (current && current->type == XCB_ATOM_WM_HINTS && current->format == 32) {
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(current.get()));
        std::memcpy(hints.data(), xcb_get_property_value(current.get()),
                    std::min(length, sizeof hints));
    }
    if ((hints[0] & StateHint) != 0 && hints[2] == NormalState)
        return;
    hints[0] |= StateHint;
    hints[2] = NormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, HintFields, hints.data());
    xcb_flush(connection);
}

} // namespace tevrin
