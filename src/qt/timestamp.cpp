/*
 * Splits a Qt date and time into the core's plain calendar fields, lets the core format them by
 * the locale's patterns, and returns the result as a QString.
 */
#include "qt/timestamp.h"

#include "core/base/timestamp.h"
#include "qt/qt_locale_formats.h"
#include "qt/qt_utf8.h"

#include <QDate>
#include <QTime>

namespace tevrin {

QString Timestamp(const QDateTime& localTime, const QLocale& locale)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    const LocalDateTime when{date.year(), date.month(),  date.day(),
                             time.hour(), time.minute(), time.second()};
    return toQString(timestamp(when, QtLocaleFormats(locale)));
}

QString Timestamp()
{
    return Timestamp(QDateTime::currentDateTime(), QLocale::system());
}

} // namespace tevrin
