#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tevrin {

// The text that goes with a connection state code: the state's name, "Unknown
// State (n)" for other codes up to 600, and errorText() above 600.
std::string stateText(std::uint16_t code);

// The same text written into `out`, reusing its storage: the tick reads a
// state every second, and once `out` has held the longest text it is given,
// a known code's text costs no allocation.
void assignStateText(std::string& out, std::uint16_t code);

// Our own texts for the error codes above 600 (601: the link is gone).
std::string errorText(int code);

// The text of a status query that failed with the given failure code.
std::string failureText(int failureCode);

} // namespace tevrin
