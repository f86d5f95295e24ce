/*
 * Starts Winsock 2.2 and calls WSACleanup only after a successful start, because the two must pair
 * up.
 */
#include "platform/windows/net/winsock.h"

#include <winsock2.h>

namespace tevrin {

WinsockSession::WinsockSession()
{
    WSADATA data;
    error_ = ::WSAStartup(MAKEWORD(2, 2), &data);
}

WinsockSession::~WinsockSession()
{
    if (error_ == 0)
        ::WSACleanup();
}

} // namespace tevrin
