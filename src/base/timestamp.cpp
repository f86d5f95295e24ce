/*
 * Builds the text of a local date and time from a locale's short patterns. Qt formats the date,
 * whose digits are then turned into ASCII; the time is put together by hand, since the short time
 * pattern is only scanned for its hour style, separator and marker place, and the seconds are
 * added here. The overload without arguments passes the current time and the system locale to the
 * other one.
 */
#include "base/timestamp.h"

namespace tevrin {

namespace {

struct TimeStyle {
    bool twelveHour = false;
    bool markerFirst = false;
    bool leadingZero = false;
    QString separator = QStringLiteral(":");
};

bool isPatternLetter(QChar c)
{
    return c.isLetter();
}

// Reads the hour style, the separator after the hour and the marker's place
// from the locale's short time pattern ("h:mm AP", "HH:mm", "AP h:mm", ...).
TimeStyle timeStyleOf(const QLocale& locale)
{
    TimeStyle style;
    const QString pattern = locale.timeFormat(QLocale::ShortFormat);
    qsizetype hourAt = -1;
    qsizetype markerAt = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Quoted text is literal, so an h or an a inside quotes must not count as a pattern
        // letter.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if ((c == QLatin1Char('h') || c == QLatin1Char('H')) && hourAt < 0) {
            hourAt = i;
            // A doubled letter asks for two digits: HH shows 7 as 07, a single h as 7.
            style.leadingZero = i + 1 < pattern.size() && pattern[i + 1] == c;
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            qsizetype k = j;
            // The separator runs up to the next letter or quote, ":" in "h:mm"; when nothing
            // stands there, the default colon is kept.
            while (k < pattern.size() && !isPatternLetter(pattern[k]) &&
                   pattern[k] != QLatin1Char('\''))
                ++k;
            if (k > j)
                style.separator = pattern.mid(j, k - j);
        } else if ((c == QLatin1Char('a') || c == QLatin1Char('A')) && markerAt < 0) {
            markerAt = i;
        }
    }
    // Without an hour letter the defaults apply, with a two-digit hour; markerFirst then stays
    // false, as no marker position is below -1.
    if (hourAt < 0) {
        style = TimeStyle{};
        style.leadingZero = true;
    }
    // Qt marks 12-hour patterns by the presence of an am/pm marker.
    style.twelveHour = markerAt >= 0;
    style.markerFirst = markerAt >= 0 && markerAt < hourAt;
    return style;
}

QString shortDatePattern(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral("M/d/yy");
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    return pattern.isEmpty() ? QStringLiteral("M/d/yy") : pattern;
}

// The figures beside the log are written with ASCII digits; so is the
// timestamp, in the locale's own patterns and separators (ar_EG and fa_IR
// would otherwise write Arabic-Indic or Persian ones).
QString asciiDigits(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Goes by whole code points, since a digit beyond U+FFFF takes two UTF-16 units and neither is
    // a digit by itself.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Number_DecimalDigit)
            out += QLatin1Char(static_cast<char>('0' + QChar::digitValue(c)));
        else
            out += QStringView(QChar::fromUcs4(c));
    }
    return out;
}

QString clockField(int value, bool twoDigits)
{
    return QStringLiteral("%1").arg(value, twoDigits ? 2 : 1, 10, QLatin1Char('0'));
}

} // namespace

QString Timestamp(const QDateTime& localTime, const QLocale& locale)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    QString out = asciiDigits(locale.toString(date, shortDatePattern(locale)));

    const int hour = time.hour();
    const int minute = time.minute();
    const int second = time.second();
    if (hour == 0 && minute == 0 && second == 0)
        return out;

    const TimeStyle style = timeStyleOf(locale);
    int shownHour = hour;
    QString marker;
    if (style.twelveHour) {
        // Hours 0 and 12 both show as 12, and 13 as 1: 13:05:09 under "h:mm AP" becomes 1:05:09
        // and the pm text.
        shownHour = hour % 12 == 0 ? 12 : hour % 12;
        marker = hour < 12 ? locale.amText() : locale.pmText();
        // Without a substitute for an empty marker, 1 and 13 o'clock would look the same.
        if (marker.isEmpty())
            marker = hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
    }

    QString clock = clockField(shownHour, style.leadingZero);
    clock += style.separator + clockField(minute, true);
    clock += style.separator + clockField(second, true);

    out += QLatin1Char(' ');
    if (!style.twelveHour)
        out += clock;
    else if (style.markerFirst)
        out += marker + QLatin1Char(' ') + clock;
    else
        out += clock + QLatin1Char(' ') + marker;
    return out;
}

QString Timestamp()
{
    return Timestamp(QDateTime::currentDateTime(), QLocale::system());
}

} // namespace tevrin
