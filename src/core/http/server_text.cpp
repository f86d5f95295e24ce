/*
 * Turns raw server bytes into UTF-8 text. The input is checked as a whole first, then either
 * copied unchanged or converted byte by byte from Latin-1. One bad sequence therefore sends all of
 * the input down the Latin-1 path, valid multi-byte sequences included. No state is kept between
 * calls, so a character split across two calls fails the check in both.
 */
#include "core/http/server_text.h"

namespace tevrin {

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        // The range the second byte must fall in: it rules out overlong
        // forms, surrogates and code points past U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they could only encode values below 0x80, which are
        // overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // A stray continuation byte (80 to BF), C0, C1 or anything from F5 up cannot start a
            // sequence.
            return false;
        }
        // The count includes the lead byte: E2 82 at the end leaves 2 bytes with more = 2, so it
        // fails here before p[2] is read.
        if (end - p <= more)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += more + 1;
    }
    return true;
}

void appendLatin1AsUtf8(std::string& text, std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Latin-1 values equal their code points, so two bytes always suffice: E9 becomes C3
            // A9.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

std::string serverText(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    appendLatin1AsUtf8(text, bytes);
    return text;
}

} // namespace tevrin
