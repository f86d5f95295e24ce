/*
 * Cuts URL text into host, port, path and query and puts each into one normal spelling.
 * parseUrlText works from left to right: scheme, "//", authority, then what follows it. The host
 * goes to hostText, which sends bracketed text to the IPv6 code, then tries IPv4, and last treats
 * the text as a name, calling toAscii when it holds non-ASCII bytes. Path and query go through
 * recoded. The helpers share no changing state; those that can refuse input return an empty
 * optional or false, which parseUrlText turns into NoServer.
 */
#include "platform/windows/net/url_syntax.h"

#include "core/base/utf8.h"

#include <array>
#include <cstdint>

namespace tevrin {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit, so callers test the sign before they
// use the value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `at` must be an index inside text. Both digits have to be there: "%4" at the end of the text is
// not an escape.
bool isEscape(std::string_view text, std::size_t at)
{
    return text[at] == '%' && at + 2 < text.size() && hexValue(text[at + 1]) >= 0 &&
           hexValue(text[at + 2]) >= 0;
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void appendEscape(std::string& out, unsigned char byte)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    out += '%';
    out += Hex[byte >> 4];
    out += Hex[byte & 0xF];
}

// A path, query or zone as QUrl's fully encoded form writes it; `keep` says
// which ASCII characters besides the unreserved ones stay as they are.
template <class Keep> std::string recoded(std::string_view text, Keep keep)
{
    // One stray '%' changes how the whole text is read, so it has to be found before anything is
    // written. "%41%2f" gives "A%2F", but "%41%" gives "%2541%25", its first escape no longer
    // being taken as one.
    bool lonePercent = false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && !isEscape(text, i))
            lonePercent = true;
    std::string out;
    out.reserve(text.size());
    std::string utf8Char;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '%' && !lonePercent) {
            // The first pass has shown that two hex digits follow each '%' here, so both reads
            // stay inside the text.
            const auto byte =
                static_cast<unsigned char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            // Only unreserved characters are decoded. An escaped delimiter stays escaped even if
            // `keep` allows it bare: "%2F" in a path must not turn into a '/' that separates
            // segments.
            if (byte < 0x80 && isUnreserved(static_cast<char>(byte)))
                out += static_cast<char>(byte);
            else
                appendEscape(out, byte);
            i += 3;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // What is not well-formed UTF-8 is U+FFFD, as Qt decodes it.
            const utf8::Decoded decoded = utf8::decode(text, i);
            utf8Char.clear();
            utf8::append(utf8Char, decoded.codePoint);
            for (const char b : utf8Char)
                appendEscape(out, static_cast<unsigned char>(b));
            i += decoded.length;
            continue;
        }
        // A '%' gets here only when the text has a stray one, and must become "%25" whatever
        // `keep` says.
        if (c != '%' && (isUnreserved(c) || keep(c)))
            out += c;
        else
            appendEscape(out, byte);
        ++i;
    }
    return out;
}

// Every escape decoded; nothing when a '%' starts none.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (!isEscape(text, i))
            return std::nullopt;
        // The decoded byte is not looked at again, so "%2541" gives "%41" and not "A".
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return out;
}

// One part of an IPv4 address as strtoul reads it with base 0 (0x hex, a
// leading 0 octal, else decimal), up to its end or a '.'.
std::optional<std::uint64_t> ip4Part(std::string_view text, std::size_t& at)
{
    int base = 10;
    std::size_t i = at;
    // As QUrl reads a part: blanks and a '+' may come first.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    // The 0 that marks octal is left in place as a digit, so a lone "0" still has one and gives 0.
    // "0x" counts as a prefix only before a hex digit; otherwise the part is read as octal and
    // fails at the 'x'.
    if (i < text.size() && text[i] == '0') {
        if (i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            i + 2 < text.size() && hexValue(text[i + 2]) >= 0) {
            base = 16;
            i += 2;
        } else {
            base = 8;
        }
    }
    const std::size_t first = i;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        // hexValue serves all three bases, with the comparison against base doing the rest: "010"
        // gives 8, while "08" is refused.
        const int digit = hexValue(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Testing after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit sum cannot overflow however long the part is.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // No digits at all, as between the dots of "1..2", is not a zero.
    if (i == first)
        return std::nullopt;
    // `at` moves only on success, and then stands on the '.' or at the end of the text, which is
    // how ip4Text tells the last part.
    at = i;
    return value;
}

// The dotted decimal form of an IPv4 address in any of inet_aton's forms
// (one to four parts, the last filling what the others leave).
std::optional<std::string> ip4Text(std::string_view text)
{
    std::uint32_t address = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        const std::optional<std::uint64_t> value = ip4Part(text, at);
        if (!value)
            return std::nullopt;
        const bool last = at == text.size();
        const int bitsLeft = 32 - 8 * part;
        if (!last && part == 3)
            return std::nullopt;
        // The last part fills all the bits still free, the others one byte each. For "127.1", part
        // 0 leaves address at 127; part 1 is last with bitsLeft 24, so address becomes 127 << 24 |
        // 1, which is 127.0.0.1.
        const std::uint64_t limit = last ? (std::uint64_t{1} << bitsLeft) - 1 : 0xFF;
        if (*value > limit)
            return std::nullopt;
        address = last ? static_cast<std::uint32_t>(
                             (bitsLeft == 32 ? 0 : (std::uint64_t{address} << bitsLeft)) | *value)
                       : (address << 8) | static_cast<std::uint32_t>(*value);
        if (last) {
            return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) +
                   '.' + std::to_string((address >> 8) & 0xFF) + '.' +
                   std::to_string(address & 0xFF);
        }
        ++at; // the '.'
        if (at == text.size())
            return std::nullopt;
    }
    return std::nullopt;
}

// Four decimal parts, no leading zeros: the IPv4 tail of an IPv6 address.
bool strictIp4(std::string_view text, std::array<unsigned char, 16>& bytes, std::size_t at)
{
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t first = i;
        unsigned value = 0;
        // At most three digits are taken. A fourth is left unread and fails the test for '.' or,
        // in the last part, the test for the end of the text.
        while (i < text.size() && isDigit(text[i]) && i - first < 3)
            value = value * 10 + static_cast<unsigned>(text[i++] - '0');
        if (i == first || value > 255 || (i - first > 1 && text[first] == '0'))
            return false;
        // Bytes are written as parts are read, so a refused text may leave some behind; callers
        // must drop the array then. The caller also makes sure that four bytes fit from `at`.
        bytes[at + static_cast<std::size_t>(part)] = static_cast<unsigned char>(value);
        if (part < 3) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    return i == text.size();
}

std::optional<std::array<unsigned char, 16>> ip6Bytes(std::string_view text)
{
    // The sides of "::" are read into separate arrays, because the place of the right side is
    // known only once its size is. Both start as zeros, which then stand for the groups left out.
    std::array<unsigned char, 16> bytes{};
    std::array<unsigned char, 16> tail{};
    std::size_t headSize = 0;
    std::size_t tailSize = 0;
    bool compressed = false;
    const std::size_t gap = text.find("::");
    std::string_view head = text;
    std::string_view rest;
    if (gap != std::string_view::npos) {
        compressed = true;
        head = text.substr(0, gap);
        rest = text.substr(gap + 2);
        if (rest.find("::") != std::string_view::npos)
            return std::nullopt;
    }
    // The groups of one side, into out; the last may be an IPv4 address.
    const auto groups = [](std::string_view side, std::array<unsigned char, 16>& out,
                           std::size_t& size) {
        // An empty side is valid next to "::", as in "::1". Empty text without "::" also passes
        // here, but fails the size test below.
        if (side.empty())
            return true;
        std::size_t at = 0;
        while (true) {
            const std::size_t end = std::min(side.find(':', at), side.size());
            const std::string_view group = side.substr(at, end - at);
            if (end == side.size() && group.find('.') != std::string_view::npos) {
                if (size + 4 > 16 || !strictIp4(group, out, size))
                    return false;
                size += 4;
                return true;
            }
            // An empty group means a stray ':' at the start or end of a side, as in "1:".
            if (group.empty() || group.size() > 4 || size + 2 > 16)
                return false;
            unsigned value = 0;
            for (const char c : group) {
                if (hexValue(c) < 0)
                    return false;
                value = value * 16 + static_cast<unsigned>(hexValue(c));
            }
            out[size++] = static_cast<unsigned char>(value >> 8);
            out[size++] = static_cast<unsigned char>(value & 0xFF);
            if (end == side.size())
                return true;
            at = end + 1;
        }
    };
    if (!groups(head, bytes, headSize))
        return std::nullopt;
    // An IPv4 tail only at the very end.
    if (compressed && headSize > 0 && head.find('.') != std::string_view::npos)
        return std::nullopt;
    if (!groups(rest, tail, tailSize))
        return std::nullopt;
    // With "::" at most 14 bytes may be spelled out, so that it stands for at least one group;
    // without it all 16 must be.
    if (compressed ? headSize + tailSize > 14 : headSize != 16)
        return std::nullopt;
    // The right side is moved to the end: "1::2" has two bytes on each side, so the 2 lands in
    // bytes 14 and 15.
    for (std::size_t i = 0; i < tailSize; ++i)
        bytes[16 - tailSize + i] = tail[i];
    return bytes;
}

// The canonical text: lower-case hex, the longest run of two or more zero
// groups as "::", and the last 32 bits dotted for a mapped or compatible
// IPv4 address.
std::string ip6Text(const std::array<unsigned char, 16>& bytes)
{
    bool embeddedIp4 = false;
    bool leadingZero = true;
    for (std::size_t i = 0; i < 10; ++i)
        leadingZero = leadingZero && bytes[i] == 0;
    if (leadingZero) {
        if (bytes[10] == 0xFF && bytes[11] == 0xFF) {
            embeddedIp4 = true;
        } else if (bytes[10] == 0 && bytes[11] == 0) {
            // Ten zero bytes and then FF FF make a mapped address; twelve zero bytes make a
            // compatible one, unless only the last byte is set. So "::1" stays hexadecimal.
            if (bytes[12] != 0 || bytes[13] != 0 || bytes[14] != 0)
                embeddedIp4 = true;
            else if (bytes[15] == 0)
                return "::";
        }
    }
    const int words = embeddedIp4 ? 6 : 8;
    const auto word = [&](int i) { return bytes[2 * i] << 8 | bytes[2 * i + 1]; };
    int bestStart = -1;
    // Starting at 1 keeps a single zero group written as "0". The strict comparison below lets the
    // first of two equally long runs win.
    int bestLength = 1;
    for (int i = 0; i < words;) {
        if (word(i) != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < words && word(j) == 0)
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < words; ++i) {
        if (i == bestStart) {
            out += "::";
            // The loop's own ++i takes the last step of the run.
            i += bestLength - 1;
            continue;
        }
        if (!out.empty() && out.back() != ':')
            out += ':';
        const int value = word(i);
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (value >> shift) & 0xF;
            // Leading zeros are skipped, but the last digit is written in any case, so 0x0db8
            // gives "db8" and 0 gives "0".
            if (digit != 0 || started || shift == 0) {
                out += Hex[digit];
                started = true;
            }
        }
    }
    if (embeddedIp4) {
        if (!out.empty() && out.back() != ':')
            out += ':';
        out += std::to_string(bytes[12]) + '.' + std::to_string(bytes[13]) + '.' +
               std::to_string(bytes[14]) + '.' + std::to_string(bytes[15]);
    }
    return out;
}

// The inside of "[...]": an IPv6 address with an optional zone, or an
// IPvFuture literal.
std::optional<std::string> bracketedHost(std::string_view inside)
{
    if (!inside.empty() && inside[0] == 'v') {
        const std::size_t dot = inside.find('.');
        // The dot must come after at least one hex digit and before at least one more character,
        // as in "v1.a".
        if (dot == std::string_view::npos || dot < 2 || dot + 1 == inside.size())
            return std::nullopt;
        for (std::size_t i = 1; i < dot; ++i)
            if (hexValue(inside[i]) < 0)
                return std::nullopt;
        for (std::size_t i = dot + 1; i < inside.size(); ++i)
            if (!isUnreserved(inside[i]) && !isSubDelimiter(inside[i]) && inside[i] != ':')
                return std::nullopt;
        return std::string(inside);
    }
    // The zone follows a '%', itself encoded ("%25") or not.
    const std::size_t percent = inside.find('%');
    const std::optional<std::array<unsigned char, 16>> bytes = ip6Bytes(inside.substr(0, percent));
    if (!bytes)
        return std::nullopt;
    std::string host = ip6Text(*bytes);
    if (percent != std::string_view::npos) {
        std::string_view zone = inside.substr(percent + 1);
        // Both "fe80::1%eth0" and "fe80::1%25eth0" give "fe80::1%25eth0". A '%' or "%25" with
        // nothing behind it is refused.
        if (zone.substr(0, 2) == "25")
            zone.remove_prefix(2);
        if (zone.empty())
            return std::nullopt;
        host += "%25";
        host += recoded(zone, [](char c) { return isSubDelimiter(c) || c == ':'; });
    }
    return host;
}

bool wellFormed(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded decoded = utf8::decode(text, i);
        // The decoder gives U+FFFD for malformed bytes, but also for a U+FFFD really present in
        // the text; comparing with its three-byte encoding tells them apart.
        if (decoded.codePoint == 0xFFFD && text.substr(i, 3) != "\xEF\xBF\xBD")
            return false;
        i += decoded.length;
    }
    return true;
}

// A name's labels as the URL may hold them: letters, digits, '-' and '_'.
bool validName(std::string_view name)
{
    std::size_t at = 0;
    while (at < name.size()) {
        const std::size_t end = std::min(name.find('.', at), name.size());
        const std::string_view label = name.substr(at, end - at);
        // A final dot is accepted, because `at` then equals the size and the loop ends before an
        // empty label is seen: "a.b." passes, "a..b" and "." do not.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (const char c : label)
            if (!isAlpha(c) && !isDigit(c) && c != '-' && c != '_')
                return false;
        at = end + 1;
    }
    return !name.empty();
}

// The host comes back without its brackets: "[::1]" gives "::1".
std::optional<std::string> hostText(std::string_view encoded, const ToAsciiHost& toAscii)
{
    if (!encoded.empty() && encoded.front() == '[') {
        if (encoded.size() < 3 || encoded.back() != ']')
            return std::nullopt;
        return bracketedHost(encoded.substr(1, encoded.size() - 2));
    }
    // Text that is not UTF-8 holds U+FFFD for it, which no host name may.
    const std::optional<std::string> decoded = percentDecoded(encoded);
    // Both forms are checked, since decoding can join a raw byte and an escape into one character:
    // a raw C3 byte followed by "%A9" is valid only once decoded, and is refused.
    if (!decoded || decoded->empty() || !wellFormed(encoded) || !wellFormed(*decoded))
        return std::nullopt;
    // IPv4 goes before names, because "0x7f.1" would also pass as a name. Failing here is no
    // error: the text is then tried as a name.
    if (std::optional<std::string> ip4 = ip4Text(*decoded))
        return ip4;
    bool ascii = true;
    for (const char c : *decoded)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string name;
    if (ascii) {
        name = *decoded;
    } else {
        std::optional<std::string> converted = toAscii(*decoded);
        if (!converted)
            return std::nullopt;
        name = std::move(*converted);
    }
    for (char& c : name)
        c = lower(c);
    // The result of toAscii is held to the same label rules as a name typed in ASCII.
    if (!validName(name))
        return std::nullopt;
    return name;
}

// The port's digits, or nothing when they are not a port.
std::optional<int> portNumber(std::string_view digits)
{
    // Covers both a missing port and a bare colon, as in "host:".
    if (digits.empty())
        return 80;
    int value = 0;
    for (const char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked at each digit, so a long run of digits cannot overflow the int, while leading
        // zeros do no harm: "00080" is 80.
        if (value > 65535)
            return std::nullopt;
    }
    return value;
}

} // namespace

std::variant<RequestAddress, UrlFailure> parseUrlText(std::string_view text,
                                                      const ToAsciiHost& toAscii)
{
    std::string scheme;
    std::size_t at = 0;
    if (!text.empty() && isAlpha(text[0])) {
        std::size_t i = 1;
        while (i < text.size() && (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '+' ||
                                   text[i] == '-' || text[i] == '.'))
            ++i;
        // Without the ':' what was scanned is no scheme, and `at` stays at 0. In "localhost:80/x"
        // the scan takes "localhost" as the scheme, and the missing "//" then gives NoServer.
        if (i < text.size() && text[i] == ':') {
            for (std::size_t j = 0; j < i; ++j)
                scheme += lower(text[j]);
            at = i + 1;
        }
    }
    if (text.substr(at, 2) != "//")
        return UrlFailure::NoServer;
    at += 2;
    // Fixing the end first keeps an '@' or ':' in the path or query from being taken for user
    // information or a port.
    const std::size_t authorityEnd = std::min(text.find_first_of("/?#", at), text.size());
    std::string_view authority = text.substr(at, authorityEnd - at);
    if (const std::size_t user = authority.find('@'); user != std::string_view::npos)
        authority.remove_prefix(user + 1);

    // The port follows the first ':', or the ':' after an IPv6 address's bracket.
    std::string_view host = authority;
    std::string_view port;
    const bool bracketed = !authority.empty() && authority.front() == '[';
    const std::size_t colon = bracketed ? authority.find("]:") : authority.find(':');
    if (colon != std::string_view::npos) {
        // `colon` is the index of the ']' in the bracketed case, so one is added to keep the
        // bracket in the host. In "[::1]:8080" it is 4, hostEnd is 5 and the port starts at 6.
        const std::size_t hostEnd = bracketed ? colon + 1 : colon;
        host = authority.substr(0, hostEnd);
        port = authority.substr(hostEnd + 1);
    }
    if (host.empty())
        return UrlFailure::NoServer;
    const std::optional<int> portValue = portNumber(port);
    const std::optional<std::string> hostValue = hostText(host, toAscii);
    if (!portValue || !hostValue)
        return UrlFailure::NoServer;
    if (scheme != "http")
        return UrlFailure::NotHttp;

    RequestAddress address;
    address.host = *hostValue;
    address.port = *portValue;
    // The fragment is cut off before the '?' is looked for, so "/p#x?y" has the path "/p" and no
    // query.
    const std::size_t fragment = std::min(text.find('#', authorityEnd), text.size());
    const std::string_view rest = text.substr(authorityEnd, fragment - authorityEnd);
    const std::size_t question = rest.find('?');
    address.path = recoded(rest.substr(0, question), [](char c) {
        return isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '[' || c == ']';
    });
    // Only the first '?' divides; later ones belong to the query and stay as they are.
    if (question != std::string_view::npos)
        address.query = recoded(rest.substr(question + 1), [](char c) {
            return isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?' || c == '[' ||
                   c == ']';
        });
    return address;
}

} // namespace tevrin
