#pragma once

#include "core/http/http_request.h"

#include <QUrl>

namespace tevrin {

// The parts of url a GET sends, as QUrl encodes them fully: the host in
// its ASCII form (punycode for an IDN host), the path and the query
// percent-encoded. The user name, password and fragment are left out.
RequestAddress requestAddress(const QUrl& url);

} // namespace tevrin
