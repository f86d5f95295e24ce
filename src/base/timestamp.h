#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tevrin {

// The date and time that begins every timestamped log line: the locale's
// short date, then (unless the time is exactly 00:00:00) a blank and the time
// to the second, with the locale's hour style, time separator and, on a
// 12-hour clock, its morning/afternoon marker before or after the time. The
// digits are ASCII whatever digits the locale writes.
QString Timestamp(const QDateTime& localTime, const QLocale& locale);

// Timestamp of the current local time in the user's locale.
QString Timestamp();

} // namespace tevrin
