/*
 * Reads the user's number, date and time formats from Windows as UTF-8. Each call asks Windows
 * again, and short times also pass through corePatternOf().
 */
#include "shell/win32/windows_locale.h"

#include "platform/windows/utf16.h"

#include <windows.h>

namespace tevrin::win {

namespace {

std::string localeText(LCTYPE type, const char* fallback)
{
    wchar_t text[128];
    const int got = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 128);
    // The count includes the terminator: 0 is a failure and 1 an empty text, and both take the
    // fallback. A "," gives 2.
    if (got <= 1)
        return fallback;
    return toUtf8(std::wstring_view(text, static_cast<std::size_t>(got - 1)));
}

} // namespace

std::string WindowsLocaleFormats::decimalSeparator() const
{
    return localeText(LOCALE_SDECIMAL, ".");
}

std::string WindowsLocaleFormats::shortDate(int year, int month, int day) const
{
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    wchar_t text[128];
    const int got = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, text, 128);
    // Windows refuses an impossible date, such as month 13, which then goes to the C locale's
    // format.
    if (got <= 1)
        return CLocaleFormats().shortDate(year, month, day);
    return toUtf8(std::wstring_view(text, static_cast<std::size_t>(got - 1)));
}

std::string WindowsLocaleFormats::shortTimePattern() const
{
    return corePatternOf(localeText(LOCALE_STIMEFORMAT, "HH:mm"));
}

std::string WindowsLocaleFormats::amText() const
{
    return localeText(LOCALE_S1159, "AM");
}

std::string WindowsLocaleFormats::pmText() const
{
    return localeText(LOCALE_S2359, "PM");
}

std::string corePatternOf(std::string_view pattern)
{
    std::string out;
    bool quoted = false;
    // Going byte by byte is enough, as no byte of a longer UTF-8 character equals a quote or "t".
    // "h:mm tt" becomes "h:mm a".
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && c == 't') {
            while (i + 1 < pattern.size() && pattern[i + 1] == 't')
                ++i;
            out += 'a';
            continue;
        }
        out += c;
    }
    return out;
}

const LocaleFormats& userLocaleFormats()
{
    // Made at the first call and kept until the program ends, so callers may hold the reference.
    static const WindowsLocaleFormats formats;
    return formats;
}

} // namespace tevrin::win
