#pragma once

#include "base/errors.h"

#include <cstdint>
#include <limits>

namespace tevrin {

// Signed 32-bit multiplication that throws OverflowError instead of wrapping.
inline std::int32_t checkedMul(std::int32_t a, std::int32_t b)
{
    std::int32_t result;
    if (__builtin_mul_overflow(a, b, &result))
        throw OverflowError();
    return result;
}

// Narrowing to 32 bits that throws RangeError when the value does not fit.
inline std::int32_t narrowToInt32(std::int64_t value)
{
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw RangeError();
    return static_cast<std::int32_t>(value);
}

} // namespace tevrin
