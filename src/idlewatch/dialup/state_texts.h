#pragma once

#include <QString>
#include <cstdint>

namespace tevrin {

// The text that goes with a connection state code: the state's name, "Unknown
// State (n)" for other codes up to 600, and errorText() above 600. Texts of
// known codes are static: getting one allocates nothing.
QString stateText(std::uint16_t code);

// Our own texts for the error codes above 600 (601: the link is gone).
QString errorText(int code);

// The text of a status query that failed with the given failure code.
QString failureText(int failureCode);

} // namespace tevrin
