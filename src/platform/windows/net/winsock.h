#pragma once

namespace tevrin {

// Windows Sockets 2.2 for as long as this lives (WSAStartup and
// WSACleanup, which count): every part that calls Winsock holds one, so no
// part depends on another having started it.
class WinsockSession {
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    // 0, or the code WSAStartup failed with; every later call then fails
    // with WSANOTINITIALISED, which the callers report as it comes.
    int error() const { return error_; }

private:
    int error_;
};

} // namespace tevrin
