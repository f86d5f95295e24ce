/*
 * Parses text into a 32-bit integer in one pass from the left: blanks, sign, base prefix, digits.
 * Each stage only moves i forward, and the sign is applied after the digits.
 */
#include "base/intconv.h"

#include "base/errors.h"

namespace tevrin {

std::int32_t strToInt(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }

    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') && text[i + 1] == QLatin1Char('x')) {
        base = 16;
        i += 2;
    }

    // Catches text that ends before its first digit, such as a lone "-", "$" or "0x".
    if (i == n)
        throw ConvertError(text);

    // Accumulate the magnitude in 64 bits; stop as soon as it cannot fit.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            throw ConvertError(text);
        magnitude = magnitude * base + digit;
        // The limit is 2147483648, one above INT32_MAX, so that -2147483648 gets through; the same
        // digits without a minus fail the range test below. Stopping here keeps the next
        // multiplication far inside 64 bits.
        if (magnitude > limit)
            throw ConvertError(text);
    }

    if (negative)
        magnitude = -magnitude;
    if (magnitude > INT32_MAX || magnitude < INT32_MIN)
        throw ConvertError(text);
    return static_cast<std::int32_t>(magnitude);
}

} // namespace tevrin
