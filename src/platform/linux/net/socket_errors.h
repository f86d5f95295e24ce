#pragma once

#include "core/http/socket_errors.h"

namespace tevrin {

// The Windows Sockets code for an errno left by socket(), connect(), send()
// or recv().
int winsockCodeFromErrno(int err);

// The code for a failed getaddrinfo(): its EAI_* result and, for EAI_SYSTEM,
// the errno it left.
int winsockCodeFromLookup(int gaiError, int err);

} // namespace tevrin
