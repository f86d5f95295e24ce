#pragma once

// How the user's locale writes numbers, dates and times, as the shell reads
// it from the system (QLocale here). The core formats its figures and the
// log's timestamp with it. Every text is UTF-8.

#include <string>

namespace tevrin {

class LocaleFormats {
public:
    virtual ~LocaleFormats() = default;

    // The decimal separator ("." in the C locale, "," in German). It may be
    // more than one character, or empty when the locale gives none.
    virtual std::string decimalSeparator() const = 0;

    // The locale's short date of a day (month and day from 1), in the
    // locale's own digits; the core makes them ASCII.
    virtual std::string shortDate(int year, int month, int day) const = 0;

    // The locale's short time pattern: "h"/"H" the hour on a 12/24-hour
    // clock ("hh"/"HH" with a leading zero), "m" the minutes, "a"/"A" the
    // morning/afternoon marker, text between single quotes taken as it is.
    virtual std::string shortTimePattern() const = 0;

    // The morning and afternoon markers; empty when the locale has none.
    virtual std::string amText() const = 0;
    virtual std::string pmText() const = 0;
};

// The C locale's: a plain ".", the m/d/yy date and the 24-hour clock.
class CLocaleFormats final : public LocaleFormats {
public:
    std::string decimalSeparator() const override { return "."; }
    std::string shortDate(int year, int month, int day) const override
    {
        const int yy = (year % 100 + 100) % 100;
        return std::to_string(month) + '/' + std::to_string(day) + '/' +
               static_cast<char>('0' + yy / 10) + static_cast<char>('0' + yy % 10);
    }
    std::string shortTimePattern() const override { return "HH:mm"; }
    std::string amText() const override { return "AM"; }
    std::string pmText() const override { return "PM"; }
};

} // namespace tevrin
