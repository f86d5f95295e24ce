#pragma once

// The settings' defaults and the main window's boxes' texts before the
// settings load, each written once: the settings read them, the window's
// boxes start with them and the traffic window starts from them.

#include <cstdint>
#include <string_view>

namespace tevrin {

namespace defaults_detail {
// A default's text as the number the traffic window keeps.
constexpr std::int32_t decimalValue(std::string_view text)
{
    std::int32_t value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}
} // namespace defaults_detail

// The default keep-alive page: the documentation domain reserved for examples.
inline constexpr char DefaultWebPage[] = "http://example.com/";

// The expected data in the window, in Kb, when none is stored.
inline constexpr char DefaultByteCheck[] = "80";
// The byte-check box's text before the settings load; it differs from the
// default, and never survives start-up.
inline constexpr char InitialByteCheckText[] = "150";
// The window length in seconds when none is stored, and the length a 0 in
// the box stands for; the interval box starts with it too.
inline constexpr char DefaultInterval[] = "300";
// The minutes before the automatic hang-up when none is stored; the hang-up
// box starts with it too.
inline constexpr char DefaultHangUp[] = "298";

inline constexpr std::int32_t DefaultByteCheckKb = defaults_detail::decimalValue(DefaultByteCheck);
inline constexpr std::int32_t DefaultIntervalSeconds =
    defaults_detail::decimalValue(DefaultInterval);

} // namespace tevrin
