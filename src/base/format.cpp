/*
 * Turns integers into decimal text, with formatF staying in integer arithmetic until the digits
 * are written.
 */
#include "base/format.h"

#include <cstdlib>

namespace tevrin {

namespace {
__extension__ typedef __int128 Int128;
}

QString formatD(std::int64_t value)
{
    return QString::number(value);
}

QString formatF(std::int64_t numerator, std::int64_t denominator, const QLocale& locale)
{
    // 128 bits hold both num * 100 and the negated 64-bit minimum.
    Int128 num = numerator;
    Int128 den = denominator;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    if (negative)
        num = -num;

    // hundredths = round-half-away(num * 100 / den), exactly.
    const Int128 scaled = num * 100;
    Int128 hundredths = scaled / den;
    // For 128 / 1024, 12800 / 1024 gives 12 with 512 left; doubled, that reaches 1024, so 13.
    if ((scaled % den) * 2 >= den)
        ++hundredths;

    const auto whole = static_cast<unsigned long long>(hundredths / 100);
    const auto frac = static_cast<int>(hundredths % 100);
    QString out;
    // No sign on a rounded zero: -1 / 1000 gives 0.00.
    if (negative && hundredths != 0)
        out += QLatin1Char('-');
    out += QString::number(whole);
    const QString point = locale.decimalPoint();
    out += point.isEmpty() ? QStringLiteral(".") : point;
    out += QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace tevrin
