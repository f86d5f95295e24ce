/*
 * Converts between UTF-8 bytes and code points, one character at a time, and finds the value of
 * decimal digits in many scripts. A caller walks a text by calling decode and stepping on by the
 * length it returns; the code point can then go to decimalDigitValue or back to bytes through
 * append. Nothing here throws on malformed bytes.
 */
#include "core/base/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tevrin::utf8 {

namespace {

// The zero of every run of ten decimal digits (Unicode 14, as Qt 6.4 knows
// them); each run holds 0 to 9 in order.
constexpr std::array<char32_t, 66> DigitZeros = {
    0x00030, 0x00660, 0x006F0, 0x007C0, 0x00966, 0x009E6, 0x00A66, 0x00AE6, 0x00B66, 0x00BE6,
    0x00C66, 0x00CE6, 0x00D66, 0x00DE6, 0x00E50, 0x00ED0, 0x00F20, 0x01040, 0x01090, 0x017E0,
    0x01810, 0x01946, 0x019D0, 0x01A80, 0x01A90, 0x01B50, 0x01BB0, 0x01C40, 0x01C50, 0x0A620,
    0x0A8D0, 0x0A900, 0x0A9D0, 0x0A9F0, 0x0AA50, 0x0ABF0, 0x0FF10, 0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2,
    0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

bool continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

// Reads the character that starts at byte at, which must be below text.size(). Malformed input
// gives U+FFFD with length 1, so the caller still moves on and tries the very next byte as a new
// start.
Decoded decode(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return {0xFFFD, 1};
    }
    if (text.size() - at < length)
        return {0xFFFD, 1};
    // Each further byte adds six low bits: E2 80 A6 takes value from 0x2 to 0x80 to 0x2026.
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!continuation(byte))
            return {0xFFFD, 1};
        value = (value << 6) | (byte & 0x3F);
    }
    // least refuses sequences longer than the value needs, such as C0 80 for zero; surrogates and
    // values past U+10FFFF are no characters either.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {0xFFFD, 1};
    return {value, length};
}

// The branches split at the same bounds that decode keeps in least, so a character is written in
// its shortest form and decode accepts it.
void append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int decimalDigitValue(char32_t c)
{
    // The entry before next is the last zero not above c, which relies on the table being
    // ascending. U+0665 finds 0x0660 and gives 5; "A" finds 0x30, is 17 past it and gives -1.
    const auto next = std::upper_bound(DigitZeros.begin(), DigitZeros.end(), c);
    if (next == DigitZeros.begin())
        return -1;
    const char32_t offset = c - *(next - 1);
    return offset < 10 ? static_cast<int>(offset) : -1;
}

} // namespace tevrin::utf8
