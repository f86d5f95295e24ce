#include "idlewatch/http/http_request.h"

#include "base/qt_utf8.h"

namespace tevrin {

RequestAddress requestAddress(const QUrl& url)
{
    RequestAddress address;
    address.host = toUtf8String(url.host(QUrl::FullyEncoded));
    address.port = url.port(80);
    address.path = toUtf8String(url.path(QUrl::FullyEncoded));
    if (url.hasQuery())
        address.query = toUtf8String(url.query(QUrl::FullyEncoded));
    return address;
}

} // namespace tevrin
