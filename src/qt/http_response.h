#pragma once

#include "core/http/http_response.h"

#include <QString>

namespace tevrin {

// Text of bytes from the server: UTF-8 where it is valid, else Latin-1.
QString decodeText(const char* data, qsizetype size);

} // namespace tevrin
