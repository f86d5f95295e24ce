/*
 * Builds the HTTP client on the inherited loop, socket and lookup, with parseUrlOnWindows as its
 * parser.
 */
#include "platform/windows/net/windows_http_client.h"

#include "platform/windows/net/url_parser.h"

namespace tevrin {

WindowsHttpClient::WindowsHttpClient(int timeoutMs)
    : HttpClient(HttpPorts{loop, socket, lookup, parseUrlOnWindows}, timeoutMs)
{
}

} // namespace tevrin
