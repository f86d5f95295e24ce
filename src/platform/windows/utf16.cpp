#include "platform/windows/utf16.h"

#include "core/base/utf8.h"

#include <climits>
#include <windows.h>

namespace tevrin::win {

std::optional<std::wstring> toUtf16(std::string_view text)
{
    if (text.empty())
        return std::wstring();
    if (text.size() > INT_MAX)
        return std::nullopt;
    const int inLength = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inLength, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), inLength, out.data(),
                            length) != length)
        return std::nullopt;
    return out;
}

std::wstring toUtf16Lossy(std::string_view text)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int inLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, out.data(), length);
    return out;
}

std::string toUtf8(std::wstring_view text)
{
    // By hand rather than by WideCharToMultiByte, whose treatment of a lone
    // surrogate differs between systems.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
            text[i + 1] <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            c = 0xfffd;
        }
        utf8::append(out, c);
    }
    return out;
}

bool hasControl(std::wstring_view text)
{
    for (wchar_t c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace tevrin::win
