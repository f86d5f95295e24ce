#include "core/base/format.h"

#include <charconv>
#include <limits>

namespace tevrin {

namespace {

// |value| without overflow, the most negative value included.
std::uint64_t magnitudeOf(std::int64_t value)
{
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                     : static_cast<std::uint64_t>(value);
}

// The next decimal digit of remainder / divisor (remainder < divisor), and
// the remainder after it: 10 * remainder would overflow for a divisor near
// 2^63, so the ten additions are made modulo divisor, counting the wraps.
unsigned nextDigit(std::uint64_t& remainder, std::uint64_t divisor)
{
    unsigned digit = 0;
    std::uint64_t sum = 0;
    for (int i = 0; i < 10; ++i) {
        const std::uint64_t room = divisor - sum;
        if (remainder >= room) {
            sum = remainder - room;
            ++digit;
        } else {
            sum += remainder;
        }
    }
    remainder = sum;
    return digit;
}

void appendNumber(std::string& out, std::uint64_t value)
{
    char digits[std::numeric_limits<std::uint64_t>::digits10 + 1];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

std::string formatD(std::int64_t value)
{
    return std::to_string(value);
}

std::string formatF(std::int64_t numerator, std::int64_t denominator,
                    std::string_view decimalSeparator)
{
    const bool negative = (numerator < 0) != (denominator < 0);
    const std::uint64_t num = magnitudeOf(numerator);
    const std::uint64_t den = magnitudeOf(denominator);

    // hundredths = round-half-away(num * 100 / den), exactly, in 64 bits.
    std::uint64_t whole = num / den;
    std::uint64_t remainder = num % den;
    unsigned frac;
    if (den <= std::numeric_limits<std::uint64_t>::max() / 100) {
        const std::uint64_t scaled = remainder * 100;
        frac = static_cast<unsigned>(scaled / den);
        remainder = scaled % den;
    } else {
        frac = nextDigit(remainder, den) * 10;
        frac += nextDigit(remainder, den);
    }
    // remainder >= den - remainder: the rest is half a hundredth or more.
    if (remainder >= den - remainder && ++frac == 100) {
        frac = 0;
        ++whole;
    }

    std::string out;
    out.reserve(24 + decimalSeparator.size());
    if (negative && (whole != 0 || frac != 0))
        out += '-';
    appendNumber(out, whole);
    if (decimalSeparator.empty())
        out += '.';
    else
        out += decimalSeparator;
    out += static_cast<char>('0' + frac / 10);
    out += static_cast<char>('0' + frac % 10);
    return out;
}

} // namespace tevrin
