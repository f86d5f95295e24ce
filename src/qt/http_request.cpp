#include "qt/http_request.h"

#include "qt/qt_utf8.h"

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

namespace tevrin {

std::variant<RequestAddress, UrlFailure> parseUrlWithQt(std::string_view text)
{
    const QUrl url(toQString(text), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return UrlFailure::NoServer;
    if (url.scheme() != QLatin1String("http"))
        return UrlFailure::NotHttp;
    return requestAddress(url);
}

} // namespace tevrin
