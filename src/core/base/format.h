#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tevrin {

// "%d": a decimal integer, minus sign when negative, no padding or grouping.
std::string formatD(std::int64_t value);

// "%f" of the exact quotient numerator / denominator: exactly two decimals,
// halves rounded away from zero, the locale's decimal separator (UTF-8; "."
// when it is empty), no grouping. Working on the quotient itself (not on a
// binary float) makes 128 / 1024 print as 0.13, where printf("%.2f", 0.125)
// would print 0.12. denominator must not be 0.
std::string formatF(std::int64_t numerator, std::int64_t denominator,
                    std::string_view decimalSeparator);

} // namespace tevrin
