#include "idlewatch/http/http_response.h"

#include "base/qt_utf8.h"
#include "core/http/server_text.h"

namespace tevrin {

QString decodeText(const char* data, qsizetype size)
{
    return toQString(serverText(std::string_view(data, static_cast<std::size_t>(size))));
}

} // namespace tevrin
