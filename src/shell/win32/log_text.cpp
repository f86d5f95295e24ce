#include "shell/win32/log_text.h"

#include "core/base/shown_text.h"

#include <windows.h>

namespace tevrin::win {

std::wstring wideFromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // Without MB_ERR_INVALID_CHARS a byte that is not UTF-8 becomes U+FFFD.
    const int size = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

std::string utf8FromWideText(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

LogText::Change LogText::add(std::string_view utf8)
{
    // However long the text, only its first part is read.
    const std::string_view read = utf8.substr(0, shown::prefixBytes(utf8, MaxReadChars));
    std::deque<std::wstring> added;
    shown::LineReader reader(read);
    while (!reader.atEnd())
        added.push_back(wideFromUtf8(shown::oneLine(shown::elided(reader.next(), MaxLineChars))));
    if (added.empty())
        added.emplace_back();

    Change change;
    for (const std::wstring& line : added) {
        change.inserted += line;
        change.inserted += L"\r\n";
    }
    if (lines_.empty())
        change.inserted.resize(change.inserted.size() - 2);
    chars_ += change.inserted.size();
    lines_.insert(lines_.begin(), added.begin(), added.end());

    // Past the cap the oldest lines, at the bottom, go, with the break before each.
    while (lines_.size() > MaxLines) {
        chars_ -= lines_.back().size() + 2;
        lines_.pop_back();
    }
    change.keptChars = chars_;
    return change;
}

void LogText::clear()
{
    lines_.clear();
    chars_ = 0;
}

std::wstring LogText::text() const
{
    std::wstring text;
    text.reserve(chars_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += lines_[i];
    }
    return text;
}

} // namespace tevrin::win
