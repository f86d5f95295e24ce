#pragma once

#include "core/ports/url_parser.h"

namespace tevrin {

// The URL parser port on Windows: the URL read as QUrl reads it on Linux
// (url_syntax.h), a host that is not ASCII turned into its ASCII form by
// IdnToAscii. The same text gives the same request in both editions.
std::variant<RequestAddress, UrlFailure> parseUrlOnWindows(std::string_view text);

} // namespace tevrin
