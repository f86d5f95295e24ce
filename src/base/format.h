#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

namespace tevrin {

// "%d": a decimal integer, minus sign when negative, no padding or grouping.
QString formatD(std::int64_t value);

// "%f" of the exact quotient numerator / denominator: exactly two decimals,
// halves rounded away from zero, the locale's decimal separator, no grouping.
// Working on the quotient itself (not on a binary float) makes 128 / 1024
// print as 0.13, where printf("%.2f", 0.125) would print 0.12.
// denominator must not be 0.
QString formatF(std::int64_t numerator, std::int64_t denominator, const QLocale& locale);

} // namespace tevrin
