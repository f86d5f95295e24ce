#pragma once

#include "core/ports/locale_formats.h"

#include <string>

namespace tevrin {

// A local wall-clock time as the platform reads it (month and day from 1,
// hour 0 to 23). The shell hands it in with each line it stamps.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The date and time that begins every timestamped log line, UTF-8: the
// locale's short date, then (unless the time is exactly 00:00:00) a blank and
// the time to the second, with the locale's hour style, time separator and,
// on a 12-hour clock, its morning/afternoon marker before or after the time.
// The digits are ASCII whatever digits the locale writes.
std::string timestamp(const LocalDateTime& when, const LocaleFormats& locale);

} // namespace tevrin
