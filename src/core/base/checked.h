#pragma once

#include "core/base/errors.h"

#include <cstdint>
#include <limits>

namespace tevrin {

// Narrowing to 32 bits that throws RangeError when the value does not fit.
inline std::int32_t narrowToInt32(std::int64_t value)
{
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw RangeError();
    return static_cast<std::int32_t>(value);
}

// Signed 32-bit multiplication that throws OverflowError instead of wrapping.
// The product of two 32-bit values always fits in 64 bits.
inline std::int32_t checkedMul(std::int32_t a, std::int32_t b)
{
    const std::int64_t product = std::int64_t{a} * b;
    if (product < std::numeric_limits<std::int32_t>::min() ||
        product > std::numeric_limits<std::int32_t>::max())
        throw OverflowError();
    return static_cast<std::int32_t>(product);
}

} // namespace tevrin
