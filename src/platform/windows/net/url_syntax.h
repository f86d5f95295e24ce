#pragma once

#include "core/ports/url_parser.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tevrin {

// The host's ASCII form (punycode for what is not ASCII) of a name given in
// UTF-8, or nothing when it has none. The system's IDN conversion.
using ToAsciiHost = std::function<std::optional<std::string>(std::string_view utf8)>;

// The URL text as QUrl reads it in tolerant mode and gives it fully encoded,
// so that the same text makes the same request in every edition:
// - a scheme ([A-Za-z][A-Za-z0-9+.-]* before the first ':'), lower-cased,
//   then "//" and the authority; no scheme or no authority is no host;
// - the user information (up to the first '@') dropped; the port digits,
//   at most 65535, none meaning 80;
// - the host percent-decoded, then a bracketed IPv6 address (with a zone)
//   in its canonical form, an IPv4 address in every form inet_aton reads as
//   dotted decimal, or a name: lower-cased, toAscii for anything not ASCII,
//   labels of letters, digits, '-' and '_', none empty but a last one, none
//   longer than 63, none starting or ending in '-';
// - the path and the query recoded: every byte outside the unreserved, the
//   sub-delimiters, ":@/[]" (and '?' in the query) percent-encoded, escapes
//   of unreserved characters decoded and the rest in upper-case hex, and a
//   '%' that starts no escape making every '%' of that part "%25";
// - the fragment dropped.
// An invalid host or port is NoServer even when the scheme is not http.
std::variant<RequestAddress, UrlFailure> parseUrlText(std::string_view text,
                                                      const ToAsciiHost& toAscii);

} // namespace tevrin
