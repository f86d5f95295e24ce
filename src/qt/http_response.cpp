#include "qt/http_response.h"

#include "core/http/server_text.h"
#include "qt/qt_utf8.h"

namespace tevrin {

QString decodeText(const char* data, qsizetype size)
{
    return toQString(serverText(std::string_view(data, static_cast<std::size_t>(size))));
}

} // namespace tevrin
