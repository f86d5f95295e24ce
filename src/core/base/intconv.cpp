/*
 * Parses an integer in one pass over the text: blanks, sign, base prefix, then digits gathered
 * into a 64-bit magnitude, with the sign applied last. Each refusal throws with the whole text,
 * not just the part that failed.
 */
#include "core/base/intconv.h"

#include "core/base/errors.h"

#include <cstddef>

namespace tevrin {

std::int32_t strToInt(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && text[i + 1] == 'x') {
        base = 16;
        i += 2;
    }

    // Blanks, a sign or a prefix with no digit after them, such as "-" or "$", end here.
    if (i == n)
        throw ConvertError(text);

    // Accumulate the magnitude in 64 bits; stop as soon as it cannot fit.
    // Only ASCII digits count: every byte of a non-ASCII character is refused.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            throw ConvertError(text);
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            throw ConvertError(text);
    }

    if (negative)
        magnitude = -magnitude;
    // The loop lets a magnitude of 2^31 through for either sign: -2147483648 is kept, 2147483648
    // is refused here.
    if (magnitude > INT32_MAX || magnitude < INT32_MIN)
        throw ConvertError(text);
    return static_cast<std::int32_t>(magnitude);
}

} // namespace tevrin
