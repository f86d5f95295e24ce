/*
 * Hands the shared HTTP client the ports that its base holds.
 */
#include "platform/linux/net/linux_http_client.h"

#include "qt/http_request.h"

namespace tevrin {

LinuxHttpClient::LinuxHttpClient(int timeoutMs)
    : HttpClient(HttpPorts{loop, socket, lookup, parseUrlWithQt}, timeoutMs)
{
}

} // namespace tevrin
