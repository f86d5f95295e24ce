/*
 * Builds the text of an HTTP/1.0 GET from the parts of an address. buildRequest() puts the target
 * from requestTarget() into the request line, adds the Host value from hostHeaderValue() and the
 * caller's two header values, and closes the block with a blank line. The functions share no
 * state, so each can be called alone and in any order.
 */
#include "core/http/http_request.h"

namespace tevrin {

namespace {

// The encoded parts are already safe; this only makes sure that no byte of
// the target can end the request line early, whatever the parts hold.
void appendEncodingUnsafeBytes(std::string& out, std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' passes through, so "%20" stays as it is and does not become "%2520". A raw byte 0xC3
        // becomes "%C3"; the unsigned cast above keeps the table index from going negative where
        // char is signed.
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

void appendHeader(std::string& request, std::string_view name, std::string_view value)
{
    if (value.empty())
        return;
    request += name;
    request += ": ";
    request += value;
    request += "\r\n";
}

} // namespace

std::string requestTarget(const RequestAddress& address)
{
    std::string target;
    target.reserve(address.path.size() + (address.query ? address.query->size() + 1 : 0) + 1);
    if (address.path.empty())
        target = "/";
    else
        appendEncodingUnsafeBytes(target, address.path);
    if (address.query) {
        target += '?';
        appendEncodingUnsafeBytes(target, *address.query);
    }
    return target;
}

std::string hostHeaderValue(const RequestAddress& address)
{
    std::string value;
    // A colon marks an IPv6 address, whose own colons would otherwise run into the port's: "::1"
    // with port 8080 gives "[::1]:8080".
    if (address.host.find(':') != std::string::npos)
        value = '[' + address.host + ']';
    else
        value = address.host;
    if (address.port != 80)
        value += ':' + std::to_string(address.port);
    return value;
}

std::string buildRequest(const RequestAddress& address, std::string_view accept,
                         std::string_view userAgent)
{
    std::string request = "GET " + requestTarget(address) + " HTTP/1.0\r\n";
    appendHeader(request, "Host", hostHeaderValue(address));
    appendHeader(request, "Accept", accept);
    appendHeader(request, "User-Agent", userAgent);
    request += "\r\n";
    return request;
}

} // namespace tevrin
