/*
 * Supplies the Windows side of URL parsing: parseUrlOnWindows hands the text to parseUrlText
 * together with idnToAscii, which turns a non-ASCII host name into its ASCII form.
 */
#include "platform/windows/net/url_parser.h"

#include "platform/windows/net/url_syntax.h"
#include "platform/windows/utf16.h"

#include <climits>
#include <windows.h>

namespace tevrin {

namespace {

std::optional<std::string> idnToAscii(std::string_view utf8)
{
    const std::wstring name = win::toUtf16Lossy(utf8);
    if (name.empty() || name.size() > INT_MAX)
        return std::nullopt;
    // The length is passed explicitly, so IdnToAscii neither needs nor writes a terminating null.
    // The first call, with no buffer, only measures; the second must return the same length.
    const int size = static_cast<int>(name.size());
    const int length = ::IdnToAscii(0, name.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring ascii(static_cast<std::size_t>(length), L'\0');
    if (::IdnToAscii(0, name.data(), size, ascii.data(), length) != length)
        return std::nullopt;
    std::string out;
    out.reserve(ascii.size());
    for (const wchar_t c : ascii) {
        // Narrowing to char is only lossless for ASCII, so anything else refuses the name.
        if (c == L'\0' || c >= 0x80)
            return std::nullopt;
        out += static_cast<char>(c);
    }
    return out;
}

} // namespace

std::variant<RequestAddress, UrlFailure> parseUrlOnWindows(std::string_view text)
{
    return parseUrlText(text, idnToAscii);
}

} // namespace tevrin
