#pragma once

#include <QString>
#include <cstdint>

namespace tevrin {

// Strict conversion of an edit box's text: leading blanks, an optional sign,
// then decimal digits, or hexadecimal digits after "$" or "0x"; nothing may
// follow and the value must fit in a signed 32-bit integer. Anything else,
// the empty text included, throws ConvertError naming the text.
std::int32_t strToInt(const QString& text);

} // namespace tevrin
