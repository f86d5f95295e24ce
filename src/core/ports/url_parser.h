#pragma once

// Turning the address a user typed into the parts a GET sends. Each edition
// gives its own, with its toolkit's idea of a URL (QUrl's here).

#include "core/http/http_request.h"

#include <functional>
#include <string_view>
#include <variant>

namespace tevrin {

enum class UrlFailure {
    NoServer, // not a URL, or one without a host
    NotHttp,  // a host, but a scheme other than http
};

// The URL text (UTF-8) as its encoded parts, or why it cannot be fetched.
using UrlParser = std::function<std::variant<RequestAddress, UrlFailure>(std::string_view url)>;

} // namespace tevrin
