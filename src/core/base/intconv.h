#pragma once

#include <cstdint>
#include <string_view>

namespace tevrin {

// Strict conversion of an edit box's text (UTF-8): leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$" or
// "0x"; nothing may follow and the value must fit in a signed 32-bit integer.
// Anything else, the empty text included, throws ConvertError naming the text.
std::int32_t strToInt(std::string_view text);

} // namespace tevrin
