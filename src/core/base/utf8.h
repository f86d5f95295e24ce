#pragma once

// The few UTF-8 steps the core's texts need, by hand: a code point read
// from or appended to a std::string, and the value of a decimal digit of any
// script.

#include <cstddef>
#include <string>
#include <string_view>

namespace tevrin::utf8 {

// The code point that begins at text[at], and how many bytes it takes.
// A byte that begins no well-formed sequence is taken alone, as U+FFFD.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
};
Decoded decode(std::string_view text, std::size_t at);

void append(std::string& out, char32_t codePoint);

// 0 to 9 for a decimal digit (Unicode's Nd: "7", Arabic-Indic "٧",
// Persian "۷", ...), -1 for anything else.
int decimalDigitValue(char32_t codePoint);

} // namespace tevrin::utf8
