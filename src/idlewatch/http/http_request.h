#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tevrin {

// The request target of a GET: the path and query as QUrl encodes them, "/"
// for an empty path. Never holds a blank or a control character.
QByteArray requestTarget(const QUrl& url);

// The Host header's value: the host, in brackets when it is an IPv6 address,
// and ":port" only when the port is not 80.
QString hostHeaderValue(const QUrl& url);

// The whole HTTP/1.0 GET for url, ready for the wire. A header whose value is
// empty is left out. The user name, password and fragment are never sent.
QByteArray buildRequest(const QUrl& url, const QString& accept, const QString& userAgent);

} // namespace tevrin
