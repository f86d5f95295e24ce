#include "core/base/timestamp.h"

#include "core/base/utf8.h"

#include <cstddef>
#include <string_view>

namespace tevrin {

namespace {

struct TimeStyle {
    bool twelveHour = false;
    bool markerFirst = false;
    bool leadingZero = false;
    std::string separator = ":";
};

// A pattern's letters end the separator after the hour. Every non-ASCII
// character counts as one: no locale puts a non-ASCII mark between the hour
// and the minutes, and the letters of other scripts ("時", Tibetan's) must
// end it.
bool isPatternLetter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Reads the hour style, the separator after the hour and the marker's place
// from the locale's short time pattern ("h:mm AP", "HH:mm", "AP h:mm", ...).
TimeStyle timeStyleOf(std::string_view pattern)
{
    TimeStyle style;
    std::size_t hourAt = std::string_view::npos;
    std::size_t markerAt = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if ((c == 'h' || c == 'H') && hourAt == std::string_view::npos) {
            hourAt = i;
            style.leadingZero = i + 1 < pattern.size() && pattern[i + 1] == c;
            std::size_t j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            std::size_t k = j;
            while (k < pattern.size() && !isPatternLetter(pattern[k]) && pattern[k] != '\'')
                ++k;
            if (k > j)
                style.separator = std::string(pattern.substr(j, k - j));
        } else if ((c == 'a' || c == 'A') && markerAt == std::string_view::npos) {
            markerAt = i;
        }
    }
    if (hourAt == std::string_view::npos) {
        style = TimeStyle{};
        style.leadingZero = true;
    }
    // A pattern is on the 12-hour clock when it has a morning/afternoon marker.
    style.twelveHour = markerAt != std::string_view::npos;
    style.markerFirst = style.twelveHour && hourAt != std::string_view::npos && markerAt < hourAt;
    return style;
}

// The figures beside the log are written with ASCII digits; so is the
// timestamp, in the locale's own patterns and separators (ar_EG and fa_IR
// would otherwise write Arabic-Indic or Persian ones).
std::string asciiDigits(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded d = utf8::decode(text, at);
        const int digit = utf8::decimalDigitValue(d.codePoint);
        if (digit >= 0)
            out += static_cast<char>('0' + digit);
        else
            out.append(text.substr(at, d.length));
        at += d.length;
    }
    return out;
}

void appendClockField(std::string& out, int value, bool twoDigits)
{
    if (twoDigits || value >= 10)
        out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

} // namespace

std::string timestamp(const LocalDateTime& when, const LocaleFormats& locale)
{
    std::string out = asciiDigits(locale.shortDate(when.year, when.month, when.day));
    if (when.hour == 0 && when.minute == 0 && when.second == 0)
        return out;

    const TimeStyle style = timeStyleOf(locale.shortTimePattern());
    int shownHour = when.hour;
    std::string marker;
    if (style.twelveHour) {
        shownHour = when.hour % 12 == 0 ? 12 : when.hour % 12;
        marker = when.hour < 12 ? locale.amText() : locale.pmText();
        if (marker.empty())
            marker = when.hour < 12 ? "am" : "pm";
    }

    std::string clock;
    appendClockField(clock, shownHour, style.leadingZero);
    clock += style.separator;
    appendClockField(clock, when.minute, true);
    clock += style.separator;
    appendClockField(clock, when.second, true);

    out += ' ';
    if (!style.twelveHour)
        out += clock;
    else if (style.markerFirst)
        out += marker + ' ' + clock;
    else
        out += clock + ' ' + marker;
    return out;
}

} // namespace tevrin
