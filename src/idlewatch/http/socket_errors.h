#pragma once

namespace tevrin {

// The fetch reports socket failures in Windows Sockets codes (10061 for a
// refused connection and so on), whatever the platform's own numbers are.

// The code for an errno left by socket(), connect(), send() or recv().
int WinsockCodeFromErrno(int err);

// The code for a failed getaddrinfo(): its EAI_* result and, for EAI_SYSTEM,
// the errno it left.
int WinsockCodeFromLookup(int gaiError, int err);

// Whether a failed receive with this code is worth an OnError: a pending
// would-block, a closed descriptor and an abort or reset by the peer are
// routine ends of a connection, not errors.
bool IsReportedReceiveFailure(int code);

// The code used when received data cannot be kept (no buffer space).
inline constexpr int NoBufferSpaceCode = 10055;

} // namespace tevrin
