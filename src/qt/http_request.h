#pragma once

#include "core/http/http_request.h"
#include "core/ports/url_parser.h"

#include <QUrl>

namespace tevrin {

// The parts of url a GET sends, as QUrl encodes them fully: the host in
// its ASCII form (punycode for an IDN host), the path and the query
// percent-encoded. The user name, password and fragment are left out.
RequestAddress requestAddress(const QUrl& url);

// The URL parser port on QUrl (tolerant mode): no host, or no valid URL at
// all, is NoServer; a scheme other than http is NotHttp.
std::variant<RequestAddress, UrlFailure> parseUrlWithQt(std::string_view text);

} // namespace tevrin
