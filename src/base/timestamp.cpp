/*
 * Builds the date and time text from a locale's own format patterns. The two-argument Timestamp
 * writes the date first and returns early at midnight; otherwise timeStyleOf scans the short time
 * pattern into a TimeStyle, and clockField writes hour, minute and second under that style. The
 * pattern is only searched for its style, not handed to QLocale for formatting, so seconds appear
 * whether or not the pattern has them. Nothing is kept between calls: the pattern is scanned anew
 * for each text that has a time.
 */
#include "base/timestamp.h"

namespace tevrin {

namespace {

// The defaults are a 24-hour clock without a leading zero and with a colon; they hold for whatever
// the pattern does not settle.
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
        // Quoted text is literal, so an h or a inside it must not count as a field. A doubled
        // quote flips the flag twice and so changes nothing.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if ((c == QLatin1Char('h') || c == QLatin1Char('H')) && hourAt < 0) {
            hourAt = i;
            style.leadingZero = i + 1 < pattern.size() && pattern[i + 1] == c;
            // For "HH:mm" j stops at 2 and k at 3, which gives ":"; with nothing between the hour
            // and the next letter or quote, the default separator stays.
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            qsizetype k = j;
            while (k < pattern.size() && !isPatternLetter(pattern[k]) &&
                   pattern[k] != QLatin1Char('\''))
                ++k;
            if (k > j)
                style.separator = pattern.mid(j, k - j);
        } else if ((c == QLatin1Char('a') || c == QLatin1Char('A')) && markerAt < 0) {
            markerAt = i;
        }
    }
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

// A clock field in the locale's own digits, so the time matches the date that
// QLocale wrote (Arabic-Indic digits in ar_EG, for one).
QString clockField(const QLocale& locale, int value, bool twoDigits)
{
    QString field = locale.toString(value);
    if (twoDigits && value < 10)
        field.prepend(locale.zeroDigit());
    return field;
}

} // namespace

QString Timestamp(const QDateTime& localTime, const QLocale& locale)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    QString out = locale.toString(date, shortDatePattern(locale));

    const int hour = time.hour();
    const int minute = time.minute();
    const int second = time.second();
    // Milliseconds are not looked at: 00:00:00.500 also gives the date alone.
    if (hour == 0 && minute == 0 && second == 0)
        return out;

    const TimeStyle style = timeStyleOf(locale);
    int shownHour = hour;
    QString marker;
    if (style.twelveHour) {
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        shownHour = hour % 12 == 0 ? 12 : hour % 12;
        marker = hour < 12 ? locale.amText() : locale.pmText();
        if (marker.isEmpty())
            marker = hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
    }

    QString clock = clockField(locale, shownHour, style.leadingZero);
    clock += style.separator + clockField(locale, minute, true);
    clock += style.separator + clockField(locale, second, true);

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
