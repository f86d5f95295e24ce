#include "core/base/shown_text.h"

#include "core/base/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tevrin::shown {

namespace {

constexpr std::string_view Ellipsis = "\u2026";

std::size_t unitsOf(char32_t c)
{
    return c >= 0x10000 ? 2 : 1;
}

char32_t shownAs(char32_t c)
{
    if (c < 0x20)
        return c == U'\t' ? c : 0x2400 + c;
    if (c == 0x7F)
        return 0x2421;
    if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1)
        return 0xFFFD;
    return c;
}

// Characters that change no glyph of their own but the order or the look of
// those around them: written as their code. ZWJ in an emoji sequence and a
// leading byte-order mark are meant, but from outside they are not told
// apart from the same character put there to mislead.
bool shownByCode(char32_t c)
{
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

constexpr std::size_t CodeUnits = 8; // "<U+202E>"

// Appends c as shown; gives the units appended.
std::size_t appendShown(std::string& out, char32_t c, bool codes)
{
    if (!codes || !shownByCode(c)) {
        const char32_t shown = shownAs(c);
        utf8::append(out, shown);
        return unitsOf(shown);
    }
    static constexpr char Hex[] = "0123456789ABCDEF";
    const char code[CodeUnits] = {
        '<', 'U', '+', Hex[c >> 12 & 15], Hex[c >> 8 & 15], Hex[c >> 4 & 15], Hex[c & 15], '>'};
    out.append(code, CodeUnits);
    return CodeUnits;
}

// Printable ASCII, copied as it is: a loop that needs no branch per byte.
bool printableAscii(std::string_view text)
{
    bool printable = true;
    for (const char c : text)
        printable &= static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x20) < 0x5F;
    return printable;
}

std::string shownLine(std::string_view text, bool codes)
{
    if (printableAscii(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded d = utf8::decode(text, at);
        appendShown(out, d.codePoint, codes);
        at += d.length;
    }
    return out;
}

// Appends line as by outsideLine, cut as by elided to maxUnits (at least 1),
// never inside a code or a character; gives the units appended. Reads no
// further than the cut.
std::size_t appendOutsideLineElided(std::string& out, std::string_view line, std::size_t maxUnits)
{
    const std::size_t start = out.size();
    std::size_t shownUnits = 0;
    // The longest whole beginning of what is shown that leaves room for the ellipsis.
    std::size_t fitsBytes = start;
    std::size_t fitsUnits = 0;
    for (std::size_t at = 0; at < line.size();) {
        // Runs of printable ASCII, one unit a byte.
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            if (shownUnits < maxUnits) {
                fitsBytes = out.size();
                fitsUnits = shownUnits;
            }
            out += line[at];
            ++at;
            ++shownUnits;
        } else {
            const utf8::Decoded d = utf8::decode(line, at);
            if (shownUnits < maxUnits) {
                fitsBytes = out.size();
                fitsUnits = shownUnits;
            }
            shownUnits += appendShown(out, d.codePoint, true);
            at += d.length;
        }
        if (shownUnits > maxUnits) {
            out.resize(fitsBytes);
            out += Ellipsis;
            return fitsUnits + 1;
        }
    }
    return shownUnits;
}

} // namespace

std::size_t units(std::string_view text)
{
    std::size_t n = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Every lead byte counts one; a four-byte sequence's counts two.
        n += static_cast<std::size_t>((byte & 0xC0) != 0x80) +
             static_cast<std::size_t>(byte >= 0xF0);
    }
    return n;
}

std::size_t prefixBytes(std::string_view text, std::size_t maxUnits)
{
    std::size_t n = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of ASCII, eight bytes at a time: the log's long lines are.
        if (text.size() - at >= 8 && maxUnits - n >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += 8;
                n += 8;
                continue;
            }
        }
        const utf8::Decoded d = static_cast<unsigned char>(text[at]) < 0x80
                                    ? utf8::Decoded{static_cast<unsigned char>(text[at]), 1}
                                    : utf8::decode(text, at);
        if (n + unitsOf(d.codePoint) > maxUnits)
            break;
        n += unitsOf(d.codePoint);
        at += d.length;
    }
    return at;
}

std::string oneLine(std::string_view text)
{
    return shownLine(text, false);
}

std::string outsideLine(std::string_view text)
{
    return shownLine(text, true);
}

std::string elided(std::string_view text, std::size_t maxUnits)
{
    // No text has more units than bytes.
    if (text.size() <= maxUnits)
        return std::string(text);
    if (prefixBytes(text, maxUnits) == text.size())
        return std::string(text);
    std::string out(text.substr(0, prefixBytes(text, maxUnits - 1)));
    out += Ellipsis;
    return out;
}

std::string_view LineReader::next()
{
    const auto following = [this](char c, std::size_t from) {
        const std::size_t at = text_.find(c, from);
        return at == std::string_view::npos ? text_.size() : at;
    };
    if (!searched_ || nextLf_ < pos_)
        nextLf_ = following('\n', pos_);
    if (!searched_ || nextCr_ < pos_)
        nextCr_ = following('\r', pos_);
    searched_ = true;
    const std::size_t end = std::min(nextLf_, nextCr_);
    std::size_t after = end;
    if (after < text_.size())
        after += text_.substr(after).starts_with("\r\n") ? 2 : 1;
    const std::string_view line = text_.substr(pos_, end - pos_);
    lineEnd_ = text_.substr(end, after - end);
    // Only a line end at the very end leaves an empty last line to come.
    pendingEmpty_ = after == text_.size() && !lineEnd_.empty();
    pos_ = after;
    return line;
}

std::string boundedLines(std::string_view text, std::size_t maxLineUnits, std::size_t maxUnits)
{
    // Lines are looked for only this far, so that the cost stays the same
    // for a text of a few long lines, however long they are.
    text = text.substr(0, prefixBytes(text, ReadFactor * maxUnits));
    std::string out;
    out.reserve(std::min(text.size(), maxUnits));
    std::size_t outUnits = 0;
    LineReader lines(text);
    while (!lines.atEnd() && outUnits < maxUnits) {
        outUnits += appendOutsideLineElided(out, lines.next(), maxLineUnits);
        out += lines.lineEnd();
        outUnits += lines.lineEnd().size();
    }
    if (outUnits > maxUnits)
        out.resize(prefixBytes(out, maxUnits));
    return out;
}

} // namespace tevrin::shown
