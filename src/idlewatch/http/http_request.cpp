/*
 * Turns a parsed URL into the bytes of a GET request. buildRequest() joins the request line, whose
 * target comes from requestTarget(), to the headers and the closing blank line. The functions keep
 * no state, so the result depends on the arguments alone.
 */
#include "idlewatch/http/http_request.h"

namespace tevrin {

namespace {

// QUrl's fully encoded form is already safe; this only makes sure that no
// byte of the target can end the request line early, whatever QUrl gives.
QByteArray encodeUnsafeBytes(const QByteArray& text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and give a negative index
        // into Hex.
        const auto byte = static_cast<unsigned char>(c);
        // A blank becomes "%20" and 0xC3 becomes "%C3". A percent sign passes through, so existing
        // escapes are not encoded twice.
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

void appendHeader(QByteArray& request, const char* name, const QString& value)
{
    if (value.isEmpty())
        return;
    request += name;
    request += ": ";
    request += value.toUtf8();
    request += "\r\n";
}

} // namespace

QByteArray requestTarget(const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    // True for a bare "?" as well, which is then kept.
    if (url.hasQuery()) {
        target += '?';
        target += url.query(QUrl::FullyEncoded).toUtf8();
    }
    return encodeUnsafeBytes(target);
}

QString hostHeaderValue(const QUrl& url)
{
    QString value = url.host(QUrl::FullyEncoded);
    // A colon in the host marks an IPv6 address: "::1" with port 8080 gives "[::1]:8080".
    if (value.contains(QLatin1Char(':')))
        value = QLatin1Char('[') + value + QLatin1Char(']');
    const int port = url.port(80);
    if (port != 80)
        value += QLatin1Char(':') + QString::number(port);
    return value;
}

QByteArray buildRequest(const QUrl& url, const QString& accept, const QString& userAgent)
{
    QByteArray request = "GET " + requestTarget(url) + " HTTP/1.0\r\n";
    appendHeader(request, "Host", hostHeaderValue(url));
    appendHeader(request, "Accept", accept);
    appendHeader(request, "User-Agent", userAgent);
    request += "\r\n";
    return request;
}

} // namespace tevrin
