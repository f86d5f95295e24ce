#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tevrin {

// The log's timestamp (see core/base/timestamp.h) of a local time in a
// locale, as Qt's text.
QString Timestamp(const QDateTime& localTime, const QLocale& locale);

// Timestamp of the current local time in the user's locale.
QString Timestamp();

} // namespace tevrin
