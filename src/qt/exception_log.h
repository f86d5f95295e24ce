#pragma once

#include <exception>

namespace tevrin {

// The exception hook's last resort here: the failure's message as a warning
// in the log category "tevrin.exception".
void logException(const std::exception& e);

} // namespace tevrin
